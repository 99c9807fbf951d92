// SPDX-License-Identifier: Apache-2.0
#pragma once
// SIGTERM (what systemd and `kill` send) and SIGINT (Ctrl+C) as a request to stop: once
// installed, either signal is only noted, and wakes a descriptor an event loop can watch, so
// the program can stop its children and remove what it created before it ends. `endBySignal`
// then ends the process by that signal, as if it had not been caught, so the caller (a shell,
// systemd) sees the usual outcome of a stopped program.
namespace ver2::stop {

// Installs the handlers; further calls do nothing. False when the descriptor cannot be made.
bool install();
// The signal received since install, or 0.
int received();
// Readable once a signal was received (read end of a pipe; -1 before install).
int wakeDescriptor();
// Restores the default action of the received signal and raises it; returns only when none
// was received.
void endBySignal();

}  // namespace ver2::stop
