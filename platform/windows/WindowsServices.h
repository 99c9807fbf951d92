// SPDX-License-Identifier: Apache-2.0
#pragma once
// The Windows implementations of the panel's non-display services, each over the system's own
// mechanism: the profile functions, the file attributes (archive bit included), the
// "Scripting.FileSystemObject" through COM, the environment and the clock of Win32. Paths and
// environment values cross through the wide-character functions (UTF-8 <-> UTF-16).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/Picture.h"
#include "platform/Services.h"
#include "platform/common/CodePage.h"
#include "platform/windows/PlainProfile.h"
#include "platform/windows/ProfileSection.h"

struct IClassFactory;  // the system's, from <unknwn.h>

namespace ver2 {

// Names are matched by the system, without regard to letter case.
class WindowsEnvironment : public Environment {
  public:
    std::optional<std::string> get(const std::string& name) override;
};

// Sets a variable of the process environment (SetEnvironmentVariableW); nullopt removes it.
void setEnvironmentVariable(const std::string& name, const std::optional<std::string>& value);

// UTC from the system time, as the Linux clock gives it: the panel only compares ages.
class WindowsClock : public Clock {
  public:
    DateTime now() override;
    void sleep(int milliseconds) override;
};

// A FILETIME (100 ns units since 1601-01-01 UTC) as the panel's date-time.
DateTime fromFileTime(uint64_t ticks);

// The calling thread's single-threaded COM apartment, for a program's own thread (ver2.exe, the
// test programs): entered at construction, left at destruction when it was entered. A control
// in a host's process never makes one: the host's thread is the host's.
class ComApartment {
  public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool entered_;
};

// Creates the object named by the caller through COM (CLSIDFromProgID, then its class object,
// kept for the thread that asked) and reaches its members late-bound by name, so every failure
// is the system's own. The caller's thread must be in an apartment already (else: error 429).
class WindowsScripting : public Scripting {
  public:
    WindowsScripting() = default;
    ~WindowsScripting() override;
    WindowsScripting(const WindowsScripting&) = delete;
    WindowsScripting& operator=(const WindowsScripting&) = delete;
    std::unique_ptr<FileSystemObject> createObject(const std::string& progId) override;

  private:
    IClassFactory* factory_ = nullptr;
    unsigned long factoryThread_ = 0;
    std::string factoryProgId_;
};

// GetPrivateProfileIntW / GetPrivateProfileStringW. Only a guard of our own before the call: a
// path that is no regular file, or one above the size cap, is not handed to the system (the
// profile functions read the whole file at every call).
//
// The profile functions read the file anew at every call, so N lookups cost N reads of it.
// Within a read block (blocks nest, the outermost counts) each file is read once, at its first
// lookup, through a handle that shares with any writer; what one block reads comes from that
// one version. A lookup is answered from the text itself where it is plain (PlainProfile.h),
// else from the system's lines of its section (ProfileSection.h), else by the system's call;
// the last two read a private copy of the block's bytes, made only when the system has to
// answer and removed when the block ends. So the answers stay the system's in every case, and
// the file the monitoring service writes costs one read. A file that cannot be read at its
// first lookup stays unreadable for the block.
class WindowsProfile : public Profile {
  public:
    explicit WindowsProfile(std::size_t sizeCap = 16u << 20) : sizeCap_(sizeCap) {}
    ~WindowsProfile() override;
    WindowsProfile(const WindowsProfile&) = delete;
    WindowsProfile& operator=(const WindowsProfile&) = delete;
    int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                   const std::string& file) override;
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, int bufferSize,
                          const std::string& file) override;
    void beginReadBlock() noexcept override;
    void endReadBlock() noexcept override;
    // Inside a read block: clears every attribute of the version of `file` the block read,
    // through the handle of that read (WindowsFiles::setAttributesNormal), and lets the
    // handle go. False where the block holds no such handle or the system refuses; the caller
    // then sets the attributes by the path.
    bool setReadAttributesNormal(const std::string& file) noexcept;

  private:
    // The file as the block's first lookup read it, its plain reading, its private copy.
    struct BlockFile {
        bool read = false;
        std::string bytes;
        std::optional<PlainProfile> plain;
        std::wstring copy;
        bool copyTried = false;
        // The read's handle, with the right to set the attributes, until the reset or the
        // block's end (a HANDLE); null where it could not be opened so.
        void* handle = nullptr;
        std::unordered_map<std::string, ProfileSection> sections;  // the system's, by name
    };
    bool readable(const std::wstring& path) const;
    BlockFile& blockFile(const std::string& file);
    const std::wstring& copyOf(BlockFile& f) const;
    // The path the profile functions are given for `file`: inside a block, the block's copy
    // (empty when the file could not be read).
    std::wstring systemPath(const std::string& file);
    const ProfileSection* systemSection(BlockFile& f, const std::wstring& section);
    ProfileSection::Answer lookup(const std::string& file, const std::string& section,
                                  const std::string& key);
    void dropCopies() noexcept;
    std::size_t sizeCap_;
    int depth_ = 0;
    std::unordered_map<std::string, BlockFile> files_;
};

// GetFileAttributesW / SetFileAttributesW(FILE_ATTRIBUTE_NORMAL): the real archive bit, set by
// the system at every write and cleared by the reset. Text files are read through CreateFileW
// and decoded from the code page.
class WindowsFiles : public Files {
  public:
    WindowsFiles() = default;
    // With `profile`, a reset inside its read block goes through the handle of the block's
    // read (one open of the file less per refresh); see setAttributesNormal.
    explicit WindowsFiles(const CodePage& cp, WindowsProfile* profile = nullptr)
        : cp_(cp), profile_(profile) {}
    int16_t getAttributes(const std::string& path) override;
    void setAttributesNormal(const std::string& path) override;
    bool isPlainFile(const std::string& path) override;
    std::unique_ptr<TextReader> openText(const std::string& path) override;

  private:
    CodePageRef cp_;
    WindowsProfile* profile_ = nullptr;
};

// The decoder every backend shares (platform/common/PictureDecoder.h); only the path is kept.
class WindowsPictureLoader : public PictureLoader {
  public:
    Picture load(const std::string& path) override;
};

struct WindowsServices {
    CodePage codePage;
    WindowsEnvironment environment;
    WindowsClock clock;
    WindowsScripting scripting;
    WindowsProfile profile;
    WindowsFiles files{codePage, &profile};
    WindowsPictureLoader pictures;
};

}  // namespace ver2
