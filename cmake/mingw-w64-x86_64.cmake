# SPDX-License-Identifier: Apache-2.0
# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix) into
# build-win/; the tests run under the 64-bit Wine loader.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VER2_MINGW_PREFIX x86_64-w64-mingw32)
set(VER2_WINE_NAMES wine64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
