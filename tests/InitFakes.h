#pragma once
// In-memory services for the initialisation tests: a screen with settable metrics that can
// fail, a profile, files, a picture loader and an environment, plus a panel built on them with
// the headless toolkit.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "panel/Ver2.h"
#include "platform/Failure.h"
#include "platform/headless/HeadlessServices.h"
#include "platform/headless/HeadlessToolkit.h"
#include "support/Layout.h"

namespace ver2::test {

// Screen metrics in twips; an operation named in failFrom fails from its n-th call on (1 =
// always).
class FakeScreen : public Screen {
  public:
    void pixels(float w, float h, float tpp = 15) {
        widthTw = w * tpp;
        heightTw = h * tpp;
        tppX = tppY = tpp;
    }
    float widthTwips() override { return count("widthTwips", widthTw); }
    float heightTwips() override { return count("heightTwips", heightTw); }
    float twipsPerPixelX() override { return count("twipsPerPixelX", tppX); }
    float twipsPerPixelY() override { return count("twipsPerPixelY", tppY); }

    float widthTw = 19200, heightTw = 15360, tppX = 15, tppY = 15;
    std::map<std::string, int> failFrom;

  private:
    float count(const std::string& op, float value) {
        const int call = ++calls_[op];
        const auto f = failFrom.find(op);
        if (f != failFrom.end() && call >= f->second)
            raise(err::InvalidCall, "Screen metrics unavailable", "Screen");
        return value;
    }
    std::map<std::string, int> calls_;
};

// Profile entries by (file, section, key), exact spelling; every string lookup is logged.
class FakeProfile : public Profile {
  public:
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string& file) override {
        const auto e = entries.find({file, section, key});
        return e == entries.end() ? defaultValue : std::stoi(e->second);
    }
    std::string getString(const std::string& section, const std::string& key, const std::string&,
                          int bufferSize, const std::string& file) override {
        lookups.push_back(file);
        if (onLookup) onLookup(key);
        const auto e = entries.find({file, section, key});
        if (e == entries.end()) return {};
        return e->second.substr(0, static_cast<std::size_t>(bufferSize - 1));
    }
    std::map<std::tuple<std::string, std::string, std::string>, std::string> entries;
    std::vector<std::string> lookups;
    std::function<void(const std::string& key)> onLookup;
};

// Text files by path. A file can be not plain (hidden), refuse to open, or fail reading a
// given line (1-based).
struct FakeTextFile {
    std::vector<std::string> lines;
    bool plain = true;
    bool openFails = false;
    int readFailsAt = 0;
};

class FakeFiles : public Files {
  public:
    int16_t getAttributes(const std::string&) override {
        raise(err::FileNotFound, "File not found", "Ver2");
    }
    void setAttributesNormal(const std::string&) override {
        raise(err::FileNotFound, "File not found", "Ver2");
    }
    bool isPlainFile(const std::string& path) override {
        const auto f = files.find(path);
        return f != files.end() && f->second.plain;
    }
    std::unique_ptr<TextReader> openText(const std::string& path) override;

    std::map<std::string, FakeTextFile> files;
    int openReaders = 0;
    int opens = 0;
};

class FakeReader : public TextReader {
  public:
    FakeReader(FakeFiles& owner, const FakeTextFile& file) : owner_(owner), file_(file) {
        ++owner_.openReaders;
    }
    ~FakeReader() override { --owner_.openReaders; }
    bool readLine(std::string& line) override {
        ++read_;
        if (read_ == file_.readFailsAt)
            raise(err::PathFileAccess, "Path/File access error", "Ver2");
        if (read_ > static_cast<int>(file_.lines.size())) return false;
        line = file_.lines[static_cast<std::size_t>(read_ - 1)];
        return true;
    }

  private:
    FakeFiles& owner_;
    const FakeTextFile& file_;
    int read_ = 0;
};

inline std::unique_ptr<TextReader> FakeFiles::openText(const std::string& path) {
    ++opens;
    const auto f = files.find(path);
    if (f == files.end()) raise(err::FileNotFound, "File not found", "Ver2");
    if (f->second.openFails) raise(err::PathFileAccess, "Path/File access error", "Ver2");
    return std::make_unique<FakeReader>(*this, f->second);
}

// Loads every path in `present`; the empty path gives the empty picture; anything else is
// missing (Failure 53). Every request is logged.
class FakePictureLoader : public PictureLoader {
  public:
    Picture load(const std::string& path) override {
        requests.push_back(path);
        if (!path.empty() && present.count(path) == 0)
            raise(err::FileNotFound, "File not found", "Ver2");
        return std::make_shared<PictureData>(path);
    }
    std::set<std::string> present;
    std::vector<std::string> requests;
};

class FakeEnvironment : public Environment {
  public:
    std::optional<std::string> get(const std::string& name) override {
        const auto v = values.find(name);
        if (v == values.end()) return std::nullopt;
        return v->second;
    }
    std::map<std::string, std::string> values;
};

class NoScripting : public Scripting {
  public:
    std::unique_ptr<FileSystemObject> createObject(const std::string&) override {
        raise(err::CannotCreateObject, "ActiveX component can't create object", "Ver2");
    }
};

class StillClock : public Clock {
  public:
    DateTime now() override { return {}; }
    void sleep(int) override {}
};

// A panel on the headless toolkit and the fakes above; the layout variables start empty.
class InitTest : public ::testing::Test {
  protected:
    InitTest()
        : platform{kit, box, screen, pictures, files, noFso, stillTime, profile, env},
          panel(std::make_unique<Ver2>(platform)) {
        layout() = {};
    }

    std::vector<std::string> reports() { return box.take(); }
    void bildInit(bool value = true) { panel->setBildInit(value); }
    HeadlessPictureBox& pic(int i) { return *kit.pictureBox(i); }
    HeadlessLabel& label(const std::string& name, int i = 0) { return *kit.label(name, i); }
    HeadlessImage& sym(int i) { return *kit.image("InfoSym", i); }
    // Makes the four message symbols of both layouts loadable below `base`.
    void symbolsPresent(const std::string& base = "") {
        for (const char* w : {"800", "1280"})
            for (int n = 1; n <= 4; ++n)
                pictures.present.insert(base + "Kastrel\\KastrelVer2_Mess" + std::to_string(n) +
                                        "_" + w + ".gif");
    }

    HeadlessToolkit kit;
    RecordingMessageBox box;
    FakeScreen screen;
    FakePictureLoader pictures;
    FakeFiles files;
    NoScripting noFso;
    StillClock stillTime;
    FakeProfile profile;
    FakeEnvironment env;
    Platform platform;
    std::unique_ptr<Ver2> panel;
};

// The report text for an error number, up to the source, and the tag it must end with.
inline bool reportIs(const std::string& report, int number, const std::string& tag) {
    const std::string start = "Number:" + std::to_string(number) + " ";
    const std::string end = "EFunction:" + tag;
    return report.rfind(start, 0) == 0 && report.size() >= end.size() &&
           report.compare(report.size() - end.size(), end.size(), end) == 0;
}

}  // namespace ver2::test
