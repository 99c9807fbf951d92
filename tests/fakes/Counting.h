// SPDX-License-Identifier: Apache-2.0
#pragma once
// Counting stand-ins: each passes every call on to the real service it wraps and counts it in a
// shared Touches, so a test or a benchmark can tell what a refresh touched besides the display
// (profile lookups, picture loads, text files opened). The message box keeps only the number
// of reports and the first one, so a loop that fails does not grow memory.
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "platform/Picture.h"
#include "platform/Profile.h"

namespace ver2::test {

struct Touches {
    long profileCalls = 0;
    long pictureLoads = 0;
    long textOpens = 0;
    long reports = 0;
    std::string firstReport;
};

class CountingProfile : public Profile {
  public:
    CountingProfile(Profile& inner, Touches& t) : inner_(inner), t_(t) {}
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string& file) override {
        ++t_.profileCalls;
        return inner_.getInt(section, key, defaultValue, file);
    }
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, int bufferSize,
                          const std::string& file) override {
        ++t_.profileCalls;
        return inner_.getString(section, key, defaultValue, bufferSize, file);
    }
    void beginReadBlock() noexcept override { inner_.beginReadBlock(); }
    void endReadBlock() noexcept override { inner_.endReadBlock(); }

  private:
    Profile& inner_;
    Touches& t_;
};

class CountingPictures : public PictureLoader {
  public:
    CountingPictures(PictureLoader& inner, Touches& t) : inner_(inner), t_(t) {}
    Picture load(const std::string& path) override {
        ++t_.pictureLoads;
        return inner_.load(path);
    }

  private:
    PictureLoader& inner_;
    Touches& t_;
};

class CountingFiles : public Files {
  public:
    CountingFiles(Files& inner, Touches& t) : inner_(inner), t_(t) {}
    int16_t getAttributes(const std::string& path) override { return inner_.getAttributes(path); }
    void setAttributesNormal(const std::string& path) override { inner_.setAttributesNormal(path); }
    bool isPlainFile(const std::string& path) override { return inner_.isPlainFile(path); }
    std::unique_ptr<TextReader> openText(const std::string& path) override {
        ++t_.textOpens;
        return inner_.openText(path);
    }

  private:
    Files& inner_;
    Touches& t_;
};

// Counts the reports instead of keeping them, so a loop that fails does not grow memory.
class CountingMessageBox : public MessageBox {
  public:
    explicit CountingMessageBox(Touches& t) : t_(t) {}
    void show(const std::string& text) override {
        if (t_.reports++ == 0) t_.firstReport = text;
    }

  private:
    Touches& t_;
};

}  // namespace ver2::test
