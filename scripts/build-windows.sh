#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows programs with mingw-w64, for 64-bit Windows into build-win/
# (VER2_WIN_BUILD_DIR) and for 32-bit Windows into build-win32/ (VER2_WIN32_BUILD_DIR):
# bin/ver2.exe, bin/ver2.dll, bin/ver2-monitor.exe and the Windows test programs, then the installer packages
# msi/Ver2-VERSION-x64.msi and msi/Ver2-VERSION-x86.msi (scripts/build-msi.sh); with a
# certificate named by the VER2_SIGN_* settings, the programs and packages are signed
# (scripts/sign-windows.sh), else they stay unsigned.
# VER2_WIN_ARCHS="x64" or "x86" builds only one of them.
# giflib and smartmontools (smartctl.exe, for the monitoring service's tests), which Debian
# ships for Linux only, are built from Debian's source packages; apt fetches them once into
# build-win/deps/ with a source list of its own (the machine's apt configuration is not
# touched).
set -euo pipefail
cd "$(dirname "$0")/.."
archs=${VER2_WIN_ARCHS:-x64 x86}
deps=${VER2_WIN_BUILD_DIR:-build-win}/deps
mkdir -p "$deps"
deps=$(cd "$deps" && pwd)

# source_of PACKAGE FILE: the unpacked Debian source package PACKAGE in $deps (fetched and
# unpacked once), checked by one of its files; prints its directory.
source_of() {
  local dir
  dir=$(ls -d "$deps/$1"-*/ 2>/dev/null | head -n 1 || true)
  if [ -z "$dir" ] || [ ! -f "$dir/$2" ]; then
    apt_dir=$deps/apt
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # The source packages come from the archives the machine's own apt uses: its deb lines,
    # turned into deb-src lines.
    shopt -s nullglob
    for f in /etc/apt/sources.list.d/*.sources; do
      sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_dir/parts/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -f "$f" ]; then
        sed -nE 's/^deb[[:space:]]/deb-src /p' "$f" >"$apt_dir/parts/$(basename "$f").list"
      fi
    done
    shopt -u nullglob
    apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/parts"
              -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
              -o APT::Sandbox::User=root -qq)
    [ -n "$(ls "$apt_dir/lists" 2>/dev/null | grep -v partial)" ] || apt-get "${apt_opts[@]}" update >&2
    (cd "$deps" && apt-get "${apt_opts[@]}" source --download-only "$1" >&2 &&
       dpkg-source --no-check -x "$1"_*.dsc >/dev/null)
    dir=$(ls -d "$deps/$1"-*/ | head -n 1)
  fi
  echo "${dir%/}"
}
gif_dir=$(source_of giflib dgif_lib.c)
# smartctl for Windows (smartmontools), which the monitoring service asks for disk health: built
# here so that the tests run the real one; plants install smartmontools for Windows (the
# service looks on PATH and in %ProgramFiles%\smartmontools\bin). Not part of the package.
smart_dir=$(source_of smartmontools smartctl.cpp)

for arch in $archs; do
  case "$arch" in
    x64) build=${VER2_WIN_BUILD_DIR:-build-win} toolchain=cmake/mingw-w64-x86_64.cmake
         host=x86_64-w64-mingw32 ;;
    x86) build=${VER2_WIN32_BUILD_DIR:-build-win32} toolchain=cmake/mingw-w64-i686.cmake
         host=i686-w64-mingw32 ;;
    *) echo "build-windows.sh: unknown architecture '$arch' in VER2_WIN_ARCHS (x64, x86)" >&2; exit 2 ;;
  esac
  # VER2_WERROR=ON (scripts/test.sh sets it) treats the cross compiler's warnings as errors.
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DVER2_QT=OFF -DCMAKE_BUILD_TYPE=Release -DVER2_GIFLIB_SOURCE_DIR="$gif_dir" \
      -DVER2_WERROR="${VER2_WERROR:-OFF}" >&2
  elif [ -n "${VER2_WERROR:-}" ]; then
    cmake -S . -B "$build" -DVER2_WERROR="$VER2_WERROR" >/dev/null
  fi
  cmake --build "$build" >&2
  if [ ! -f "$build/smartmontools/smartctl.exe" ]; then
    mkdir -p "$build/smartmontools"
    (cd "$build/smartmontools" &&
       "$smart_dir/configure" --host="$host" CC="$host-gcc-posix" CXX="$host-g++-posix" \
         LDFLAGS=-static >configure.log 2>&1 &&
       make -j"${CMAKE_BUILD_PARALLEL_LEVEL:-2}" smartctl.exe >make.log 2>&1) ||
      { echo "build-windows.sh: smartctl.exe did not build (see $build/smartmontools/*.log)" >&2; exit 1; }
  fi
  # Authenticode signatures when the builder names a certificate (scripts/sign-windows.sh):
  # the programs before they go into the package, then the package.
  scripts/sign-windows.sh "$build/bin/ver2.exe" "$build/bin/ver2.dll" "$build/bin/ver2-monitor.exe"
  msi=$(scripts/build-msi.sh "$arch" "$build")
  scripts/sign-windows.sh "$msi"
done
