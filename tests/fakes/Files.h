// SPDX-License-Identifier: Apache-2.0
#pragma once
// The files fake: text files by path, and the attribute flags of one values file, which answer
// for every path.
// Abilities the tests use:
// - files[path]: a text file's lines; one that is not plain (hidden: isPlainFile is false),
//   that refuses to open (Failure 75), or whose reading fails at a given line (Failure 75,
//   1-based). A path not in files is missing (Failure 53 at openText).
// - opens counts openText calls, openReaders the readers open now (one closes when destroyed).
// - attributes: the flags getAttributes gives for every path (Archive set: written since the
//   last reset); missing makes it raise Failure 53; seen logs every path it was asked for.
// - setAttributesNormal clears the flags; attempts counts it, resetPath keeps its path, and
//   failingResets makes that many of the next resets raise Failure 75 (it then clears nothing).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Failure.h"
#include "platform/Files.h"

namespace ver2::test {

struct FakeTextFile {
    std::vector<std::string> lines;
    bool plain = true;
    bool openFails = false;
    int readFailsAt = 0;
};

class FakeFiles : public Files {
  public:
    int16_t getAttributes(const std::string& path) override {
        seen.push_back(path);
        if (missing) raise(err::FileNotFound, "File not found", "Ver2");
        return attributes;
    }
    void setAttributesNormal(const std::string& path) override {
        ++attempts;
        resetPath = path;
        if (failingResets > 0) {
            --failingResets;
            raise(err::PathFileAccess, "Path/File access error", "Ver2");
        }
        attributes = 0;
    }
    bool isPlainFile(const std::string& path) override {
        const auto f = files.find(path);
        return f != files.end() && f->second.plain;
    }
    std::unique_ptr<TextReader> openText(const std::string& path) override {
        ++opens;
        const auto f = files.find(path);
        if (f == files.end()) raise(err::FileNotFound, "File not found", "Ver2");
        if (f->second.openFails) raise(err::PathFileAccess, "Path/File access error", "Ver2");
        return std::make_unique<Reader>(*this, f->second);
    }

    std::map<std::string, FakeTextFile> files;
    int opens = 0;
    int openReaders = 0;

    int16_t attributes = attr::Archive;
    bool missing = false;
    std::vector<std::string> seen;
    int attempts = 0;
    std::string resetPath;
    int failingResets = 0;

  private:
    class Reader : public TextReader {
      public:
        Reader(FakeFiles& owner, const FakeTextFile& file) : owner_(owner), file_(file) {
            ++owner_.openReaders;
        }
        ~Reader() override { --owner_.openReaders; }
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
};

}  // namespace ver2::test
