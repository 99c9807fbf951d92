# SPDX-License-Identifier: Apache-2.0
# The part both mingw-w64 toolchain files share: cross-building for Windows with Debian's
# mingw-w64 in its POSIX thread model (the g++-mingw-w64-*-posix packages: std::thread and
# std::mutex need it). The including file sets CMAKE_SYSTEM_PROCESSOR, VER2_MINGW_PREFIX and
# VER2_WINE_NAMES. Only the toolchain's own Windows headers and libraries are used; programs are
# linked statically, so an .exe runs on its own.
set(CMAKE_SYSTEM_NAME Windows)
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
find_program(VER2_WINE NAMES ${VER2_WINE_NAMES} PATHS /usr/lib/wine NO_DEFAULT_PATH
             NO_CMAKE_FIND_ROOT_PATH)
if(VER2_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VER2_WINE})
endif()
