# SPDX-License-Identifier: Apache-2.0
# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix: the
# POSIX thread model, which std::thread and std::mutex need). Only the toolchain's own Windows
# headers and libraries are used; programs are linked statically, so an .exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VER2_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VER2_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VER2_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VER2_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VER2_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Tests run under Wine; the test script gives it a prefix of its own (WINEPREFIX).
find_program(VER2_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(VER2_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VER2_WINE})
endif()
