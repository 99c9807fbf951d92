#pragma once
// Services outside the display: message box, screen metrics, files, the scripting file lookup,
// clock, profile (INI) calls and the environment. Texts are UTF-8 here; implementations convert
// to the single-byte code page where they touch the system. Paths are given as the panel builds
// them (Windows style) and mapped to native paths by the implementation.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ver2 {

class MessageBox {
  public:
    virtual ~MessageBox() = default;
    // Shows one line modally with a single OK button; returns when it was closed.
    virtual void show(const std::string& text) = 0;
};

class Screen {
  public:
    virtual ~Screen() = default;
    virtual float widthTwips() = 0;
    virtual float heightTwips() = 0;
    virtual float twipsPerPixelX() = 0;
    virtual float twipsPerPixelY() = 0;
};

// A date-time as microseconds since the zero date, 30 December 1899 00:00. Zero is "never read".
struct DateTime {
    int64_t micros = 0;
    friend bool operator==(DateTime, DateTime) = default;
};

// One text file open for reading, line by line; closed when destroyed.
class TextReader {
  public:
    virtual ~TextReader() = default;
    // Reads the next line without its line end; false at the end of the file. Throws on a read
    // error.
    virtual bool readLine(std::string& line) = 0;
};

namespace attr {
inline constexpr int16_t ReadOnly = 1;
inline constexpr int16_t Hidden = 2;
inline constexpr int16_t System = 4;
inline constexpr int16_t Directory = 16;
inline constexpr int16_t Archive = 32;
}  // namespace attr

class Files {
  public:
    virtual ~Files() = default;
    // Attribute flags; Archive is set when the file was written since the last reset (or never
    // reset). Throws Failure 53 for a missing file.
    virtual int16_t getAttributes(const std::string& path) = 0;
    // Clears every flag: records the file's change stamp as seen by the last getAttributes, so a
    // write after that is seen by the next getAttributes. Throws when the file is gone.
    virtual void setAttributesNormal(const std::string& path) = 0;
    // True for a plain file (not hidden, not a directory, not a device).
    virtual bool isPlainFile(const std::string& path) = 0;
    // Throws Failure 53/75 when it cannot be opened.
    virtual std::unique_ptr<TextReader> openText(const std::string& path) = 0;
};

// The file-system scripting object: create by name, look a file up, read its modification time.
class ScriptFile {
  public:
    virtual ~ScriptFile() = default;
    virtual DateTime dateLastModified() = 0;
};
class FileSystemObject {
  public:
    virtual ~FileSystemObject() = default;
    virtual std::unique_ptr<ScriptFile> getFile(const std::string& path) = 0;  // throws 53
};
class Scripting {
  public:
    virtual ~Scripting() = default;
    // Throws Failure 429 when no object of that name can be created.
    virtual std::unique_ptr<FileSystemObject> createObject(const std::string& progId) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() = 0;
    virtual void sleep(int milliseconds) = 0;
};

// The profile calls, with the rules of the Windows profile functions.
class Profile {
  public:
    virtual ~Profile() = default;
    // The value as a whole number (wrapping modulo 2^32), or defaultValue when not found.
    virtual int32_t getInt(const std::string& section, const std::string& key, int32_t defaultValue,
                           const std::string& file) = 0;
    // The value cut to bufferSize - 1 bytes of the file's code page; empty when not found.
    virtual std::string getString(const std::string& section, const std::string& key,
                                  const std::string& defaultValue, int bufferSize,
                                  const std::string& file) = 0;

    // A read block: from beginReadBlock to the matching endReadBlock, each file is validated
    // once, at its first lookup, and every later lookup of the block answers from that version
    // of the file, so what one block reads comes from one write. Outside a block every lookup
    // reads the file in its state at the moment of the call. Blocks nest (the outermost one
    // counts); neither call fails. A profile without a cache has nothing to do here.
    virtual void beginReadBlock() noexcept {}
    virtual void endReadBlock() noexcept {}
};

// Holds a read block open on a profile for its own lifetime, so every way out of the block
// (also an early return) ends it.
class ProfileReadBlock {
  public:
    explicit ProfileReadBlock(Profile& profile) noexcept : profile_(profile) {
        profile_.beginReadBlock();
    }
    ~ProfileReadBlock() { profile_.endReadBlock(); }
    ProfileReadBlock(const ProfileReadBlock&) = delete;
    ProfileReadBlock& operator=(const ProfileReadBlock&) = delete;

  private:
    Profile& profile_;
};

class Environment {
  public:
    virtual ~Environment() = default;
    // The value, or nullopt when the variable is not set. Exact name first, then without
    // regard to letter case.
    virtual std::optional<std::string> get(const std::string& name) = 0;
};

// Everything a panel reaches outside itself, handed over when it is created.
struct Platform {
    class Toolkit& toolkit;
    MessageBox& messageBox;
    Screen& screen;
    class PictureLoader& pictures;
    Files& files;
    Scripting& scripting;
    Clock& clock;
    Profile& profile;
    Environment& environment;
};

}  // namespace ver2
