#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows programs and packages (scripts/build-windows.sh) and runs them under
# Wine without a display, each architecture in a fresh prefix of its own in a temporary
# directory (64-bit build-win/ in a win64 prefix, 32-bit build-win32/ in a win32 prefix): the
# Windows test programs, the comparison of the same `ver2 run` tables on Linux (build/) and on
# Windows, the control ver2.dll through the clients of tests/windows/control.sh and in a form
# container, the monitoring service ver2-monitor.exe (tests/windows/monitor/service.sh), then the
# installer package in a prefix of its own (tests/windows/msi.sh).
# VER2_WIN_ARCHS="x64" or "x86" tests only one of them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY LANGUAGE
# Wine takes the ANSI code page and the charset of file names from the locale: the one every
# Debian has gives UTF-8 names and Windows-1252, whatever the machine's own locale.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
prefixes=()
cleanup() {
  local p
  for p in "${prefixes[@]}"; do
    WINEPREFIX=$p "$wineserver" -k 2>/dev/null || true  # the server of this prefix only
    rm -rf "$p"
  done
}
trap cleanup EXIT

# test_arch ARCH BUILD_DIR WINE WINEARCH
test_arch() {
  local arch=$1 win_dir=$2 shown ran
  export VER2_WINE=$3 WINEARCH=$4
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ver2-wine.XXXXXX")
  export WINEPREFIX
  prefixes+=("$WINEPREFIX")
  echo "== Windows $arch: $win_dir under $VER2_WINE ($WINEARCH prefix)"
  # Creating the prefix is the slow part of a first start; done once, before the tests.
  "$VER2_WINE" wineboot.exe --init >/dev/null 2>&1 || true

  ctest --test-dir "$win_dir" --output-on-failure -j 2
  # The README's first look at the program under Wine.
  # (it ends with 1: without a values file the refresh reports failures)
  shown=$("$VER2_WINE" "$win_dir/bin/ver2.exe" show --base "Z:$PWD/examples/install/" 2>&1 || true)
  grep -q "Version 3.4" <<<"$shown" || { echo "ver2.exe show: no version line:" >&2; echo "$shown" >&2; exit 1; }
  ran=$("$VER2_WINE" "$win_dir/bin/ver2.exe" run examples/first-look.ver2)
  grep -q '"dump"' <<<"$ran" || { echo "ver2.exe run examples/first-look.ver2: no dump" >&2; exit 1; }
  echo "ver2.exe show and run ($arch): as on Linux"
  # The control ver2.dll through real clients: regsvr32, a C++ host, VBScript under cscript
  # (it leaves the control registered for the comparison's third column).
  # (the 64-bit run also registers the 32-bit control beside it, when there is one)
  local other=
  if [ "$arch" = x64 ] && [ -f "${VER2_WIN32_BUILD_DIR:-build-win32}/bin/ver2.dll" ]; then
    other=${VER2_WIN32_BUILD_DIR:-build-win32}
  fi
  VER2_CONTROL_OTHER_BUILD=$other tests/windows/control.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir"
  VER2_COMPARE_CONTROL="$win_dir/bin/ver2_win_control_run.exe" \
    tests/windows/compare.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir/bin/ver2.exe"
  # ... and in a form container (Wine's ATL host window) under Xvfb, against the Qt backend.
  tests/windows/control-window.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir"
  WINEPREFIX=$WINEPREFIX "$wineserver" -k 2>/dev/null || true
  # The monitoring service in a prefix of its own, with a fake power supply.
  tests/windows/monitor/service.sh "$arch" "$win_dir"
  # Authenticode signatures with a throw-away certificate (no Wine needed).
  tests/windows/monitor/signing.sh "$win_dir"
  # The 64-bit run also puts the 32-bit package beside the 64-bit one, when there is one.
  local x86_msi=(${VER2_WIN32_BUILD_DIR:-build-win32}/msi/Ver2-*-x86.msi)
  if [ "$arch" = x64 ] && [ -f "${x86_msi[0]}" ]; then
    tests/windows/msi.sh "$arch" "$win_dir" "${VER2_WIN32_BUILD_DIR:-build-win32}"
  else
    tests/windows/msi.sh "$arch" "$win_dir"
  fi
}

for arch in ${VER2_WIN_ARCHS:-x64 x86}; do
  case "$arch" in
    x64) test_arch x64 "${VER2_WIN_BUILD_DIR:-build-win}" "$(command -v wine64 || echo /usr/lib/wine/wine64)" win64 ;;
    x86) test_arch x86 "${VER2_WIN32_BUILD_DIR:-build-win32}" /usr/lib/wine/wine win32 ;;
    *) echo "test-windows.sh: unknown architecture '$arch' in VER2_WIN_ARCHS (x64, x86)" >&2; exit 2 ;;
  esac
done
