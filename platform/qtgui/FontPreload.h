// SPDX-License-Identifier: Apache-2.0
#pragma once
// Loading the font database (fontconfig reads its configuration and caches) is the largest single
// cost of a panel's start. The labels only name their families, which Qt settles at the first
// paint, so the loading runs on a worker while the panel is built, its pictures decode and the
// first refresh reads its file; the database serialises its users, so the first paint waits only
// for what is left.
//
// The worker belongs to the application, not to a panel: a host may leak its window, destroy the
// application object before its widgets or items, or call exit() from a slot. So the worker is
// waited for when the application goes (a post routine, run before the GUI is torn down), when
// its event loop is left, and at exit() (before the static parts of Qt it uses are destroyed);
// it is never started without a live QGuiApplication or once the application is closing.

namespace ver2 {

// Starts loading the font database on a worker, once per application; does nothing without a
// QGuiApplication, while it is closing down, or when this application's database was asked for
// already. Call from the application's thread.
void preloadFontDatabase();

}  // namespace ver2
