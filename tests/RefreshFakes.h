/*
 * Drives a panel through services held in memory, so that a refresh test controls the time, the
 * file state and the failures. The fakes keep their state in public members: a test sets entries,
 * flags and times before a call and reads the logged calls afterwards. Tests call init() first,
 * then change the values through write(), messages() or age(), and trigger a reading with
 * refresh(). The results show in the headless elements, the panel's fields and the message box's
 * reports.
 */
#pragma once
// A panel on headless elements with small fakes of the file, scripting, clock, profile and
// picture services, for refresh tests that need exact times or chosen failures.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/Ver2.h"
#include "platform/Failure.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/HeadlessToolkit.h"
#include "support/Layout.h"

namespace ver2::test::refresh {

inline constexpr int64_t kSecond = 1'000'000;  // DateTime units
inline constexpr int64_t kMinute = 60 * kSecond;

// One values file: its attribute flags, and resets that fail a chosen number of times.
struct FakeFiles : Files {
    int16_t getAttributes(const std::string& path) override {
        // Logged before the failure check, so a lookup of a missing file counts too.
        seen.push_back(path);
        if (missing) raise(err::FileNotFound, "File not found", "Ver2");
        return attributes;
    }
    void setAttributesNormal(const std::string& path) override {
        ++attempts;
        resetPath = path;
        // Counts down: with failingResets at 2 the first two attempts raise and the third clears
        // the flags, leaving attempts at 3.
        if (failingResets > 0) {
            --failingResets;
            raise(err::PathFileAccess, "Path/File access error", "Ver2");
        }
        // Clears every flag, not just Archive.
        attributes = 0;
    }
    bool isPlainFile(const std::string&) override { return false; }
    std::unique_ptr<TextReader> openText(const std::string&) override {
        raise(err::FileNotFound, "File not found", "Ver2");
    }

    int16_t attributes = attr::Archive;
    bool missing = false;
    int failingResets = 0;
    int attempts = 0;
    std::string resetPath;
    std::vector<std::string> seen;
};

struct FakeScripting : Scripting {
    struct File : ScriptFile {
        explicit File(DateTime t) : t_(t) {}
        DateTime dateLastModified() override { return t_; }
        DateTime t_;
    };
    struct Fso : FileSystemObject {
        explicit Fso(FakeScripting& s) : s_(s) {}
        std::unique_ptr<ScriptFile> getFile(const std::string&) override {
            if (!s_.found) raise(err::FileNotFound, "File not found", "Scripting");
            // The time is copied here: a later age() reaches the next getFile, but not a File
            // already handed out.
            return std::make_unique<File>(s_.modified);
        }
        FakeScripting& s_;
    };
    std::unique_ptr<FileSystemObject> createObject(const std::string& progId) override {
        // Checked on creation only; an Fso obtained earlier keeps working after available turns
        // false.
        if (!available || progId != "Scripting.FileSystemObject")
            raise(err::CannotCreateObject, "ActiveX component can't create object", "Ver2");
        return std::make_unique<Fso>(*this);
    }
    bool available = true;
    bool found = true;
    DateTime modified{};
};

struct FakeClock : Clock {
    DateTime now() override { return t; }
    // Sleeping is recorded but leaves t alone, so a wait takes no time and a test must move the
    // clock itself.
    void sleep(int ms) override { sleeps.push_back(ms); }
    DateTime t{};
    std::vector<int> sleeps;
};

// The values file's entries of section MB_DIAG_CURRENT, whatever the path.
struct FakeProfile : Profile {
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string&) override {
        // Counted before the lookup and shared with getString, so absent keys and other sections
        // add to it as well.
        ++reads;
        auto it = values.find(key);
        if (section != "MB_DIAG_CURRENT" || it == values.end()) return defaultValue;
        // Leading digits are enough ("12x" gives 12); text without a number throws from std::stol,
        // not a Failure.
        return static_cast<int32_t>(std::stol(it->second));
    }
    std::string getString(const std::string& section, const std::string& key, const std::string&,
                          int bufferSize, const std::string&) override {
        ++reads;
        auto it = values.find(key);
        if (section != "MB_DIAG_CURRENT" || it == values.end()) return {};
        // One place is kept for the terminator: a buffer of 10 yields at most 9 characters.
        return it->second.substr(0, static_cast<std::size_t>(bufferSize - 1));
    }
    std::map<std::string, std::string> values;
    int reads = 0;
};

struct FakePictures : PictureLoader {
    Picture load(const std::string& path) override {
        loads.push_back(path);
        if (missing.count(path)) raise(err::FileNotFound, "File not found", "Ver2");
        return std::make_shared<PictureData>(path);
    }
    std::set<std::string> missing;
    std::vector<std::string> loads;
};

struct FakeEnvironment : Environment {
    std::optional<std::string> get(const std::string& name) override {
        if (name == "Temp") return std::string("C:\\Temp");
        return std::nullopt;
    }
};

// The tag of a report: what follows "EFunction:".
inline std::string tagOf(const std::string& report) {
    const std::size_t at = report.find("EFunction:");
    // 10 is the length of "EFunction:".
    return at == std::string::npos ? std::string{} : report.substr(at + 10);
}
inline std::string numberOf(const std::string& report) {
    // "Number:53 ..." has its first blank at 9, so two characters from position 7 give "53".
    const std::size_t end = report.find(' ');
    return report.substr(7, end - 7);  // after "Number:"
}

class RefreshTest : public ::testing::Test {
  protected:
    // The LL matters: 45000 * 86400 is 3,888,000,000, too large for a 32-bit int.
    static constexpr DateTime kNow{45000LL * 86400 * kSecond};  // a day in 2023

    RefreshTest() {
        // The layout variables live outside the fixture, so values left by an earlier test must go
        // before the panel is built.
        layout() = {};
        clock.t = kNow;
        scripting.modified = {kNow.micros - kMinute};
        panel = std::make_unique<Ver2>(
            Platform{kit, box, screen, pictures, files, scripting, clock, profile, environment});
    }

    // Initialises the panel and forgets what that wrote and reported.
    void init() {
        // Initialise first, then drain, or its output would show up in the test's own checks. The
        // logs in files, profile and clock are not reset.
        panel->setBildInit(true);
        box.take();
        kit.takeWrites();
        kit.takeDraws();
        pictures.loads.clear();
    }
    void refresh() { panel->setDatenLesen(true); }
    std::vector<std::string> reports() { return box.take(); }
    // Measured from kNow, not from clock.t, so moving the clock changes the file's age as well.
    void age(int64_t micros) { scripting.modified = {kNow.micros - micros}; }
    // A write by the monitoring service: new entries, archive flag set.
    void write(std::map<std::string, std::string> values) {
        profile.values = std::move(values);
        files.attributes |= attr::Archive;
    }
    void messages(int count, const std::string& prefix = "1Msg ") {
        profile.values["NO_OF_MESSAGES"] = std::to_string(count);
        // Entries above count stay: messages(5) followed by messages(2) leaves MESSAGE_3 to
        // MESSAGE_5 in the profile under a count of 2.
        for (int n = 1; n <= count; ++n)
            profile.values["MESSAGE_" + std::to_string(n)] = prefix + std::to_string(n);
        files.attributes |= attr::Archive;
    }
    const Ver2Fields& f() const { return panel->fields(); }
    HeadlessLabel& row(int r) { return *kit.label("InfoText", r); }
    HeadlessImage& sym(int r) { return *kit.image("InfoSym", r); }
    HeadlessScrollBar& bar() { return *kit.scrollBar; }
    std::vector<std::string> shownRows() {
        std::vector<std::string> out;
        // Rows count from 1, so row 1 is at index 0; a hidden row gives "-".
        for (int r = 1; r <= 8; ++r) out.push_back(row(r).visible ? row(r).caption : "-");
        return out;
    }

    HeadlessToolkit kit;
    RecordingMessageBox box;
    FixedScreen screen;
    FakePictures pictures;
    FakeFiles files;
    FakeScripting scripting;
    FakeClock clock;
    FakeProfile profile;
    FakeEnvironment environment;
    // Declared last, so it is destroyed before the services it was built on.
    std::unique_ptr<Ver2> panel;
};

}  // namespace ver2::test::refresh
