// SPDX-License-Identifier: Apache-2.0
#pragma once
// Counts the file system calls this thread makes through the C library while a scope is open:
// the bench binary defines stat, fstat, lstat, open, openat, access, read, opendir and close
// in front of the C library's (the panel's code is linked into it, so its calls come here).
namespace ver2::bench {

struct SyscallCounts {
    long calls = 0;  // every call counted below
    long opens = 0;  // open, openat, opendir
};

// Counts while alive; scopes do not nest.
class CountSyscalls {
  public:
    CountSyscalls();
    ~CountSyscalls();
    CountSyscalls(const CountSyscalls&) = delete;
    CountSyscalls& operator=(const CountSyscalls&) = delete;
    const SyscallCounts& counts() const;
};

// Used by the counting definitions.
void count(bool isOpen = false);
template <class F>
F next(const char* name);

}  // namespace ver2::bench
