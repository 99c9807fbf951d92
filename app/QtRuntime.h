// SPDX-License-Identifier: Apache-2.0
#pragma once
// What a Qt application of the `ver2` program needs from its process, so that standard error
// carries only lines a user can act on:
// - a runtime directory: without XDG_RUNTIME_DIR (a root shell, a service, ssh without a
//   session) Qt warns and picks a shared one; the program then makes a private one of its
//   own (mode 0700, below the temporary directory) and removes it at exit;
// - the offscreen platform's notice that it cannot pass size hints to a window manager it does
//   not have is dropped; every other Qt message goes to the usual handler.
namespace ver2 {

// Call before the first QApplication is created; later calls do nothing.
void prepareQtRuntime();
// Removes the private runtime directory now, if one was made (also done at exit).
void removeQtRuntime();

}  // namespace ver2
