// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Linux implementations of the panel's non-display services.
#include <memory>
#include <string>

#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/common/CodePage.h"

namespace ver2 {

class FileSource;

// Names and values are the system's own text (UTF-8 on Linux) and pass unconverted.
class LinuxEnvironment : public Environment {
  public:
    std::optional<std::string> get(const std::string& name) override;
};

class SystemClock : public Clock {
  public:
    DateTime now() override;
    void sleep(int milliseconds) override;
};

// Converts a POSIX time to the panel's date-time (see DateTime).
DateTime fromUnix(int64_t seconds, int64_t nanoseconds = 0);

// "Scripting.FileSystemObject" only; its files are looked up by path and stat'ed when asked.
class LinuxScripting : public Scripting {
  public:
    std::unique_ptr<FileSystemObject> createObject(const std::string& progId) override;
};

// The profile reader with the Windows profile-file rules; a parse cache per file, validated
// by the file's change stamp (see VersionCache.h), with read blocks. Refuses non-regular files
// and files above the size cap.
class ProfileReader : public Profile {
  public:
    explicit ProfileReader(const CodePage& cp, std::size_t sizeCap = 16u << 20);
    // Reads through `source` in place of the disk (tests).
    ProfileReader(const CodePage& cp, FileSource& source, std::size_t sizeCap = 16u << 20);
    ~ProfileReader() override;
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string& file) override;
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, int bufferSize,
                          const std::string& file) override;
    void beginReadBlock() noexcept override;
    void endReadBlock() noexcept override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Attribute flags with the archive-flag equivalent: a per-path change stamp remembered at the
// last reset, with a digest of the content where that stamp was racily clean.
class LinuxFiles : public Files {
  public:
    LinuxFiles();
    explicit LinuxFiles(const CodePage& cp);
    // Stats and reads through `source` in place of the disk (tests).
    LinuxFiles(const CodePage& cp, FileSource& source);
    ~LinuxFiles() override;
    int16_t getAttributes(const std::string& path) override;
    void setAttributesNormal(const std::string& path) override;
    bool isPlainFile(const std::string& path) override;
    std::unique_ptr<TextReader> openText(const std::string& path) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Decodes picture files with the decoder every backend shares (PictureDecoder.h) and keeps
// only the path: the headless backend shows no pixels.
class FilePictureLoader : public PictureLoader {
  public:
    Picture load(const std::string& path) override;
};

// All of them, for a backend to hand out.
struct LinuxServices {
    CodePage codePage;
    LinuxEnvironment environment;
    SystemClock clock;
    LinuxScripting scripting;
    ProfileReader profile{codePage};
    LinuxFiles files{codePage};
    FilePictureLoader pictures;
};

}  // namespace ver2
