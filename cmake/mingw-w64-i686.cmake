# SPDX-License-Identifier: Apache-2.0
# Cross-building for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686-posix) into
# build-win32/: the build a 32-bit host process loads. The tests run under the 32-bit Wine
# loader (Debian's wine32 from the i386 architecture) in a 32-bit prefix (WINEARCH=win32).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VER2_MINGW_PREFIX i686-w64-mingw32)
set(VER2_WINE_NAMES wine)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
