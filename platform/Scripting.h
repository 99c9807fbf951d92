// SPDX-License-Identifier: Apache-2.0
#pragma once
// The file-system scripting object: create by name, look a file up, read its modification time.
//
// Paths are Windows style, mapped to native paths by the implementation. The service is owned by
// whoever composes the panel and outlives it; the objects it creates belong to the caller.
#include <memory>
#include <string>

#include "platform/DateTime.h"

namespace ver2 {

class ScriptFile {
  public:
    virtual ~ScriptFile() = default;
    // The file's modification time, read when asked (a write after the lookup is seen). Raises
    // Failure 53 when the file is gone by then.
    virtual DateTime dateLastModified() = 0;
};

class FileSystemObject {
  public:
    virtual ~FileSystemObject() = default;
    // Raises Failure 53 for a missing file or a directory.
    virtual std::unique_ptr<ScriptFile> getFile(const std::string& path) = 0;
};

class Scripting {
  public:
    virtual ~Scripting() = default;
    // Raises Failure 429 when no object of that name can be created.
    virtual std::unique_ptr<FileSystemObject> createObject(const std::string& progId) = 0;
};

}  // namespace ver2
