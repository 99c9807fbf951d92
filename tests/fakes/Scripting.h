// SPDX-License-Identifier: Apache-2.0
#pragma once
// The scripting fake: "Scripting.FileSystemObject" finds every path as one file modified at
// `modified`.
// Abilities the tests use:
// - available false: no object can be created (Failure 429), as on a machine without it;
// - found false: getFile fails with Failure 53, as for a missing file.
// The settings are read when asked, so a change reaches objects made before it.
#include <memory>
#include <string>

#include "platform/DateTime.h"
#include "platform/Failure.h"
#include "platform/Scripting.h"

namespace ver2::test {

class FakeScripting : public Scripting {
  public:
    std::unique_ptr<FileSystemObject> createObject(const std::string& progId) override {
        if (!available || progId != "Scripting.FileSystemObject")
            raise(err::CannotCreateObject, "ActiveX component can't create object", "Ver2");
        return std::make_unique<Object>(*this);
    }

    bool available = true;
    bool found = true;
    DateTime modified{};

  private:
    class File : public ScriptFile {
      public:
        explicit File(DateTime t) : t_(t) {}
        DateTime dateLastModified() override { return t_; }

      private:
        DateTime t_;
    };
    class Object : public FileSystemObject {
      public:
        explicit Object(FakeScripting& owner) : owner_(owner) {}
        std::unique_ptr<ScriptFile> getFile(const std::string&) override {
            if (!owner_.found) raise(err::FileNotFound, "File not found", "Scripting");
            return std::make_unique<File>(owner_.modified);
        }

      private:
        FakeScripting& owner_;
    };
};

}  // namespace ver2::test
