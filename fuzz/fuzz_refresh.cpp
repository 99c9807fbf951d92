// SPDX-License-Identifier: Apache-2.0
// A whole refresh of a headless panel on an arbitrary values file. The panel is initialised
// once (all pictures present); every input is written as the values file and refreshed twice.
//
// Checks beyond "no crash": the panel holds what a fresh profile reader reads from the file,
// every report is one the 16-bit and array bounds call for, and the second refresh, which finds
// nothing new, writes nothing to the screen.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "composition/headless/HeadlessBackend.h"
#include "panel/Ver2.h"
#include "platform/ValuesFile.h"

namespace {

using namespace ver2;

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_refresh: %s\n", what.c_str());
    std::abort();
}

const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
    43);

void writeFile(const std::string& path, const char* data, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail("cannot write " + path);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) fail("cannot write " + path);
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

struct Setup {
    std::string dir, values;
    Setup() {
        char pattern[] = "/tmp/ver2-fuzz-refresh-XXXXXX";
        if (!mkdtemp(pattern)) fail("no temporary directory");
        dir = pattern;
        values = dir + "/" + values::kFileName;
        std::filesystem::create_directories(dir + "/Kastrel");
        for (const char* item : {"Cab", "Fan", "Volt", "Batt", "HD", "Temp", "Accu"}) {
            for (const char* grey : {"", "Gr"}) {
                const std::string name = dir + "/Kastrel/KastrelVer2_" + item + grey + "_1280.gif";
                writeFile(name, kGif.data(), kGif.size());
            }
        }
        for (int n = 1; n <= 4; ++n) {
            const std::string name =
                dir + "/Kastrel/KastrelVer2_Mess" + std::to_string(n) + "_1280.gif";
            writeFile(name, kGif.data(), kGif.size());
        }
        setenv(values::kDirectoryVariable, dir.c_str(), 1);
        setenv("VER2_DRIVE_C", dir.c_str(), 1);
    }
};

int16_t low16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}

std::string tagOf(const std::string& report) {
    const std::size_t at = report.find("EFunction:");
    if (at == std::string::npos) fail("report without a routine: " + report);
    return report.substr(at + 10);
}

int numberOf(const std::string& report) {
    if (report.rfind("Number:", 0) != 0) fail("report without a number: " + report);
    return std::atoi(report.c_str() + 7);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Setup s;
    static HeadlessBackend backend;
    static Ver2 panel(backend.platform());
    static bool initialised = [] {
        panel.setVerzeichnis(s.dir + "/");
        panel.setBildInit(true);
        panel.setBildShow(true);
        backend.messageBox.reports.clear();
        return true;
    }();
    (void)initialised;

    writeFile(s.values, reinterpret_cast<const char*>(data), size);

    // What the file says, through a reader with no cache.
    ProfileReader fresh(backend.services.codePage);
    const std::string file = panel.fields().WerteDatei;
    auto integer = [&](const char* key) {
        return low16(fresh.getInt(values::kSection, key, -1, file));
    };
    // Counts far beyond the 1000 entries only repeat the same two reports per message and
    // would slow the search a hundredfold; the hostile-file tests run the largest count.
    if (integer(values::kMessageCount) > 1100) return -1;

    panel.setTemp(1);
    panel.setDatenLesen(true);
    const Ver2Fields& f = panel.fields();
    const char* keys[] = {values::kFans,     values::kVoltage,     values::kCmosBattery,
                          values::kHardDisk, values::kTemperature, values::kUpsWorking,
                          values::kUpsCharge};
    for (int i = 2; i <= 8; ++i)
        if (f.DiagStatus[i] != integer(keys[i - 2])) fail(std::string("status of ") + keys[i - 2]);
    int16_t count = integer(values::kMessageCount);
    if (count < 0) count = 0;
    if (f.MeldungAnzahl != count) fail("message count");
    bool symbolBeyond4 = false;  // the panel has symbol pictures 0 to 4 only
    for (int n = 1; n <= std::min<int>(count, 1000); ++n) {
        const std::string raw =
            fresh.getString(values::kSection, values::messageKey(n), "", 255, file);
        const int16_t symbol = !raw.empty() && raw[0] >= '0' && raw[0] <= '9' ? raw[0] - '0' : 0;
        if (f.MeldungSymbol[n] != symbol) fail("symbol of message " + std::to_string(n));
        symbolBeyond4 = symbolBeyond4 || symbol > 4;
        if (raw.size() > 1 && f.MeldungText[n].size() >= raw.size())
            fail("text of message " + std::to_string(n) + " keeps its symbol");
    }

    // The reports the bounds call for, and no other.
    std::map<std::pair<int, std::string>, int> seen;
    const std::vector<std::string> reports = backend.messageBox.take();
    for (const std::string& r : reports) ++seen[{numberOf(r), tagOf(r)}];
    const int beyond = std::max(0, count - 1000);
    const float bar = static_cast<float>(f.DiagStatus[8]) * f.BalkenBreite / 100.0f;
    const bool barOverflows = std::floor(bar) > 32767 || std::floor(bar) < -32768;
    for (const auto& [what, n] : seen) {
        const auto& [number, tag] = what;
        bool expected = false;
        if (tag == "V2 WerteLesen # 71" && number == err::SubscriptOutOfRange)
            expected = n == 2 * beyond;
        else if (tag == "V2 WerteLesen # 71" && number == err::Overflow)
            expected = count == 32767 && n == 1;  // the loop counter cannot pass 32767
        else if (tag == "V2 WerteLesen # 9" && number == err::Overflow)
            expected = barOverflows && n == 1;
        else if (tag == "V2 TexteAnzeigen")
            expected = (beyond > 0 || symbolBeyond4) && number == err::SubscriptOutOfRange;
        if (!expected)
            fail("unexpected report: " + std::to_string(number) + " " + tag + " x" +
                 std::to_string(n) + " (count " + std::to_string(count) + ")");
    }
    if (beyond > 0 && seen[{err::SubscriptOutOfRange, "V2 WerteLesen # 71"}] != 2 * beyond)
        fail("messages beyond 1000 not reported twice each");

    // Nothing new: the next refresh skips the read block and leaves the screen alone.
    backend.toolkit.takeWrites();
    backend.toolkit.takeDraws();
    panel.setDatenLesen(true);
    if (backend.toolkit.takeWrites() != 0) fail("a refresh with nothing new wrote to the screen");
    backend.messageBox.reports.clear();
    return 0;
}
