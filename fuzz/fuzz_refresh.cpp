// SPDX-License-Identifier: Apache-2.0
// A whole refresh of a headless panel on an arbitrary values file. The panel is initialised
// once (all pictures present); every input is written as the values file and refreshed twice.
// An input that ends in a NUL byte and one more byte keeps that byte to itself (the file is
// the rest): its low three bits choose the file's age against the panel's clock (fresh, at
// and around twenty minutes, a day, a year, in the future) and the next three how many of the
// first refresh's attribute resets fail (six or more: the reset gives up).
//
// Checks beyond "no crash": the panel holds what a fresh profile reader reads from the file
// where the refresh reads it and what it held before where it must not (a stale file, a reset
// given up), the attempts and pauses of the reset are the ones asked for, every report is one
// the 16-bit and array bounds, the stale warning or the give-up call for, and a refresh that
// finds nothing new writes nothing to the screen.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "tests/fakes/Clock.h"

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

// The system's files service, with a given number of failing resets and a record of what the
// refresh saw and asked for.
class ResetFaults : public Files {
  public:
    explicit ResetFaults(Files& real) : real_(real) {}
    int16_t getAttributes(const std::string& path) override {
        seen = real_.getAttributes(path);
        return seen;
    }
    void setAttributesNormal(const std::string& path) override {
        ++attempts;
        if (failing > 0) {
            --failing;
            raise(err::PathFileAccess, "Path/File access error", "Ver2");
        }
        real_.setAttributesNormal(path);
    }
    bool isPlainFile(const std::string& path) override { return real_.isPlainFile(path); }
    std::unique_ptr<TextReader> openText(const std::string& path) override {
        return real_.openText(path);
    }

    int failing = 0;
    int attempts = 0;
    int16_t seen = 0;

  private:
    Files& real_;
};

// Ages of the file against the clock, in DateTime units (microseconds).
constexpr int64_t kMinute = ver2::test::kMinute;
constexpr std::array<int64_t, 8> kAges = {0,
                                          20 * kMinute,
                                          20 * kMinute + 1,
                                          20 * kMinute - 1,
                                          24 * 60 * kMinute,
                                          365 * 24 * 60 * kMinute,
                                          -60 * kMinute,
                                          21 * kMinute};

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

// How often the refreshes took the rarer ways, as the panel showed them: printed at exit, so a
// short run shows that the inputs reach them.
struct Reached {
    long refreshes = 0, stale = 0, retried = 0, givenUp = 0;
    ~Reached() {
        std::fprintf(stderr,
                     "fuzz_refresh: %ld refreshes, %ld of a stale file (statuses cleared), %ld "
                     "with a reset that failed and was retried, %ld with the reset given up\n",
                     refreshes, stale, retried, givenUp);
    }
};

// What the panel holds between refreshes.
struct Held {
    std::array<int16_t, 11> status{};
    int16_t count = 0;
    std::vector<std::string> texts;
    std::vector<int16_t> symbols;
    bool first = false;
    explicit Held(const Ver2Fields& f) : count(f.MeldungAnzahl), first(f.ErstesLesen) {
        for (int i = 1; i <= 10; ++i) status[i] = f.DiagStatus[i];
        for (int n = 0; n <= 1000; ++n) {
            texts.push_back(f.MeldungText[n]);
            symbols.push_back(f.MeldungSymbol[n]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Setup s;
    static HeadlessBackend backend;
    static ResetFaults files(backend.services.files);
    static test::FakeClock clock;
    static Reached reached;
    static Ver2 panel(Platform{backend.toolkit, backend.messageBox, backend.screen,
                               backend.services.pictures, files, backend.services.scripting, clock,
                               backend.services.profile, backend.services.environment});
    static bool initialised = [] {
        panel.setVerzeichnis(s.dir + "/");
        panel.setBildInit(true);
        panel.setBildShow(true);
        backend.messageBox.reports.clear();
        return true;
    }();
    (void)initialised;

    unsigned control = 0;  // fresh, every reset succeeds
    if (size >= 2 && data[size - 2] == 0) {
        control = data[size - 1];
        size -= 2;
    }
    const int64_t age = kAges[control & 7];
    const int failingResets = static_cast<int>(control >> 3 & 7);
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

    // The clock stands `age` after the file's modification time as the refresh reads it.
    const DateTime written = backend.services.scripting.createObject("Scripting.FileSystemObject")
                                 ->getFile(file)
                                 ->dateLastModified();
    clock.t = DateTime{written.micros + age};
    const bool stale = age > 20 * kMinute;
    const char* keys[] = {values::kFans,     values::kVoltage,     values::kCmosBattery,
                          values::kHardDisk, values::kTemperature, values::kUpsWorking,
                          values::kUpsCharge};
    const std::string giveUpTag = "V2 WerteLesen # 632 # " + file;
    const std::string staleWarning = "Last entry is older then 20 minutes";

    // One refresh, checked against what it must have read, kept and reported.
    struct Way {
        bool readBlock, gaveUp;
    };
    auto refresh = [&](int failing) {
        const Held before(panel.fields());
        files.failing = failing;
        files.attempts = 0;
        clock.sleeps.clear();
        panel.setTemp(1);
        panel.setDatenLesen(true);
        const Ver2Fields& f = panel.fields();
        const bool archive = (files.seen & attr::Archive) != 0;
        const bool readBlock = archive || before.first || stale;
        const bool resets = readBlock && !stale && archive;
        const bool gaveUp = resets && failing >= 6;
        if (files.attempts != (resets ? std::min(failing + 1, 6) : 0)) fail("reset attempts");
        if (clock.sleeps != std::vector<int>(resets ? std::min(failing, 6) : 0, 500))
            fail("pauses between the reset attempts");
        if (f.ErstesLesen != (gaveUp && before.first)) fail("first-read flag");

        for (int i = 2; i <= 8; ++i) {
            int16_t want = before.status[i];
            if (readBlock && !stale) want = integer(keys[i - 2]);
            if (readBlock && stale && i <= 7) want = 0;
            if (f.DiagStatus[i] != want) fail(std::string("status of ") + keys[i - 2]);
        }
        const bool readsMessages = readBlock && !gaveUp && (!stale || before.first);
        int16_t count = before.count;
        if (readsMessages) count = std::max<int16_t>(integer(values::kMessageCount), 0);
        for (int n = 1; n <= std::min<int>(count, 1000); ++n) {
            if (readsMessages) {
                const std::string raw =
                    fresh.getString(values::kSection, values::messageKey(n), "", 255, file);
                const int16_t symbol =
                    !raw.empty() && raw[0] >= '0' && raw[0] <= '9' ? raw[0] - '0' : 0;
                if (f.MeldungSymbol[n] != symbol) fail("symbol of message " + std::to_string(n));
                if (raw.size() > 1 && f.MeldungText[n].size() >= raw.size())
                    fail("text of message " + std::to_string(n) + " keeps its symbol");
            } else if (f.MeldungSymbol[n] != before.symbols[n] ||
                       f.MeldungText[n] != before.texts[n]) {
                fail("message " + std::to_string(n) + " changed without being read");
            }
        }
        // A stale file ends the list with the warning, once: it is appended unless the last
        // message is the warning already (beyond 1000 the test itself fails, and what it
        // guards runs).
        int16_t want = count;
        if (readBlock && !gaveUp && stale) {
            const bool appends = count > 1000 || f.MeldungText[count] != staleWarning;
            if (appends) ++want;
            if (appends && want <= 1000 &&
                (f.MeldungText[want] != staleWarning || f.MeldungSymbol[want] != 1))
                fail("a stale file's list does not end with the warning");
        }
        if (f.MeldungAnzahl != want) fail("message count");

        // The reports the bounds, the warning and the give-up call for, and no other.
        bool symbolBeyond4 = false;  // the panel has symbol pictures 0 to 4 only
        for (int n = 1; n <= std::min<int>(f.MeldungAnzahl, 1000); ++n)
            symbolBeyond4 = symbolBeyond4 || f.MeldungSymbol[n] > 4;
        std::map<std::pair<int, std::string>, int> seen;
        const std::vector<std::string> reports = backend.messageBox.take();
        for (const std::string& r : reports) ++seen[{numberOf(r), tagOf(r)}];
        const int beyond = readsMessages ? std::max(0, count - 1000) : 0;
        const float bar = static_cast<float>(f.DiagStatus[8]) * f.BalkenBreite / 100.0f;
        const bool barOverflows = std::floor(bar) > 32767 || std::floor(bar) < -32768;
        const bool shows = !gaveUp;  // a reset given up ends the refresh before the display
        for (const auto& [what, n] : seen) {
            const auto& [number, tag] = what;
            bool expected = false;
            if (tag == "V2 WerteLesen # 71" && number == err::SubscriptOutOfRange)
                expected = n == 2 * beyond;
            else if (tag == "V2 WerteLesen # 71" && number == err::Overflow)
                expected = readsMessages && count == 32767 && n == 1;
            else if (tag.rfind("V2 WerteLesen # 72 ", 0) == 0)
                expected = readBlock && !gaveUp && stale && count >= 1000 &&
                           number == err::SubscriptOutOfRange;
            else if (tag == giveUpTag)
                expected = gaveUp && number == 0 && n == 1;
            else if (tag == "V2 WerteLesen # 9" && number == err::Overflow)
                expected = shows && barOverflows && n == 1;
            else if (tag == "V2 TexteAnzeigen")
                expected = shows && (f.MeldungAnzahl > 1000 || symbolBeyond4) &&
                           number == err::SubscriptOutOfRange;
            if (!expected)
                fail("unexpected report: " + std::to_string(number) + " " + tag + " x" +
                     std::to_string(n) + " (count " + std::to_string(count) + ")");
        }
        if (beyond > 0 && seen[{err::SubscriptOutOfRange, "V2 WerteLesen # 71"}] != 2 * beyond)
            fail("messages beyond 1000 not reported twice each");
        if (gaveUp && seen[{0, giveUpTag}] != 1) fail("a reset given up is not reported");
        ++reached.refreshes;
        reached.stale += readBlock && stale;
        reached.retried += resets && !gaveUp && files.attempts > 1;
        reached.givenUp += seen[{0, giveUpTag}];
        return Way{readBlock, gaveUp};
    };

    const Way first = refresh(failingResets);
    // Again with every reset succeeding: a reset given up is tried again, a stale file keeps
    // its one warning; after a reset a fresh file counts as not written again, and that
    // refresh leaves the screen alone.
    backend.toolkit.takeWrites();
    backend.toolkit.takeDraws();
    const Way again = refresh(0);
    if (!stale && !first.gaveUp && again.readBlock)
        fail("the file counts as written again after its reset");
    if (!again.readBlock && backend.toolkit.takeWrites() != 0)
        fail("a refresh with nothing new wrote to the screen");
    backend.messageBox.reports.clear();
    return 0;
}
