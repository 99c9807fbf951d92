// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>

#include <cerrno>

#include "platform/Failure.h"
#include "platform/common/Ascii.h"
#include "platform/linux/LinuxServices.h"
#include "platform/linux/PathMapper.h"

namespace ver2 {

namespace {

// The file's status; a missing file and a directory are both "File not found", as GetFile says.
struct stat statFile(const std::string& nativePath) {
    struct stat st;
    if (::stat(nativePath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) raiseFileNotFound("Scripting");
    return st;
}

class LinuxScriptFile : public ScriptFile {
  public:
    explicit LinuxScriptFile(std::string nativePath) : path_(std::move(nativePath)) {}
    // Read when asked, so a write after the lookup is seen.
    DateTime dateLastModified() override {
        const struct stat st = statFile(path_);
        return fromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }

  private:
    std::string path_;
};

// GetFile tells a missing file (53) from a missing directory on its way (76 "Path not
// found"), as the system's object does: the file's own directory decides. A name that cannot
// be resolved (a symbolic link loop) and the empty path (a refresh before the initialisation)
// are "Path/File access error", as the Windows build reports them.
[[noreturn]] void raiseNotFound(const std::string& path, const std::string& nativePath) {
    if (path.empty() || errno == ELOOP) raisePathFileAccess("Scripting");
    const std::size_t slash = nativePath.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : nativePath.substr(0, slash + 1);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        raise(err::PathNotFound, "Path not found", "Scripting");
    raiseFileNotFound("Scripting");
}

class LinuxFileSystemObject : public FileSystemObject {
  public:
    std::unique_ptr<ScriptFile> getFile(const std::string& path) override {
        std::string nativePath;
        struct stat st;
        if (path.empty() || statNativePath(path, nativePath, st) != 0)
            raiseNotFound(path, nativePath);
        if (S_ISDIR(st.st_mode)) raiseFileNotFound("Scripting");
        // a FIFO or a device: no file whose date the values could be judged by
        if (!S_ISREG(st.st_mode)) raisePathFileAccess("Scripting");
        return std::make_unique<LinuxScriptFile>(std::move(nativePath));
    }
};

}  // namespace

// Class names are not case-sensitive, as in the registry they come from.
std::unique_ptr<FileSystemObject> LinuxScripting::createObject(const std::string& progId) {
    if (!ascii::equalNoCase(progId, "Scripting.FileSystemObject"))
        raise(err::CannotCreateObject, "ActiveX component can't create object", "Scripting");
    return std::make_unique<LinuxFileSystemObject>();
}

}  // namespace ver2
