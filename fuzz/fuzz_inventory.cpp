// SPDX-License-Identifier: Apache-2.0
// The software inventory scan of the initialisation on arbitrary file bytes: the input is
// "c:\Software.txt" of a headless panel whose drive C is a temporary directory.
//
// Checks beyond "no crash": the service-pack caption is the one the line rules give for the
// same lines, and every report is the missing-symbol one or the "no )" one of a service-pack
// line, never more of the latter than there are such lines.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "platform/ValuesFile.h"

namespace {

using namespace ver2;

constexpr std::size_t kMaxLine = 64 * 1024;  // the files service skips longer lines

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_inventory: %s %s\n", what, detail.c_str());
    std::abort();
}

struct Setup {
    std::string dir;
    Setup() {
        char pattern[] = "/tmp/ver2-fuzz-inventory-XXXXXX";
        if (!mkdtemp(pattern)) fail("no temporary directory");
        dir = pattern;
        // Drive C is ours; the installer's directory exists but holds no index file.
        setenv("VER2_DRIVE_C", dir.c_str(), 1);
        setenv("SERVICEPACKDIR", (dir + "/sp").c_str(), 1);
        setenv(values::kDirectoryVariable, dir.c_str(), 1);
    }
};

void writeFile(const std::string& path, const uint8_t* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot write the input file");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fail("cannot write the input file");
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

bool isServicePackLine(std::string_view line) {
    return line.find("Service Pack") != std::string_view::npos &&
           line.find("Service Pack XP") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Setup s;
    writeFile(s.dir + "/Software.txt", data, size);

    // One panel for the whole run, as a host keeps it: every initialisation scans anew.
    static HeadlessBackend backend;
    static Ver2 panel(backend.platform());
    backend.messageBox.reports.clear();
    panel.setVerzeichnis(s.dir + "/");
    panel.setBildInit(true);

    // The caption the line rules give, line by line in the code page's UTF-8.
    std::string servicePack = "0.0";
    int servicePackLines = 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        // A line ends at LF, CR LF or CR; one beyond the cap is skipped whole.
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string raw(text.substr(0, end));
        text.remove_prefix(std::min(text.size(), end + (text.substr(end, 2) == "\r\n" ? 2 : 1)));
        if (raw.size() > kMaxLine) continue;
        const std::string line = backend.services.codePage.toUtf8(raw);
        if (!isServicePackLine(line)) continue;
        const std::size_t marker = line.find("Version: ");
        if (marker == std::string::npos) continue;
        ++servicePackLines;
        const std::string rest = line.substr(marker + 9);
        const std::size_t close = rest.rfind(')');
        if (close != std::string::npos) servicePack = rest.substr(0, close);
    }
    const std::string caption = panel.elements().VersionText(2).getCaption();
    if (caption != "Service Pack " + servicePack) fail("caption differs:", caption);

    int noParen = 0;
    for (const std::string& r : backend.messageBox.reports) {
        if (r.rfind("Number:53 ", 0) == 0 && r.find("EFunction:V2 BildInit Let") != r.npos)
            continue;  // the four symbol pictures are not there
        if (r ==
            "Number:5 Description:Invalid procedure call or argument ESource:Ver2"
            "EFunction:V2 BildInit Let") {
            ++noParen;
            continue;
        }
        fail("unexpected report:", r);
    }
    if (noParen > servicePackLines) fail("more reports than service-pack lines");
    return 0;
}
