#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Cross-builds the Windows programs (scripts/build-windows.sh) and runs them under Wine in a
# fresh prefix of its own in a temporary directory, without a display: the Windows test
# programs, then the comparison of the same `ver2 run` tables on Linux (build/) and on Windows,
# then the control ver2.dll through the clients of tests/windows/control.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
win_dir=${VER2_WIN_BUILD_DIR:-build-win}
scripts/build-windows.sh

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/ver2-wine.XXXXXX")
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" VER2_WINE=$wine
unset DISPLAY WAYLAND_DISPLAY LANGUAGE
# Wine takes the ANSI code page and the charset of file names from the locale: the one every
# Debian has gives UTF-8 names and Windows-1252, whatever the machine's own locale.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cleanup() {
  "$wineserver" -k 2>/dev/null || true  # the server of this prefix only
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# Creating the prefix is the slow part of a first start; done once, before the tests.
"$wine" wineboot.exe --init >/dev/null 2>&1 || true

ctest --test-dir "$win_dir" --output-on-failure -j 2
# The README's first look at the program under Wine.
# (it ends with 1: without a values file the refresh reports failures)
shown=$("$wine" "$win_dir/bin/ver2.exe" show --base "Z:$PWD/examples/install/" 2>&1 || true)
grep -q "Version 3.4" <<<"$shown" || { echo "ver2.exe show: no version line:" >&2; echo "$shown" >&2; exit 1; }
ran=$("$wine" "$win_dir/bin/ver2.exe" run examples/first-look.ver2)
grep -q '"dump"' <<<"$ran" || { echo "ver2.exe run examples/first-look.ver2: no dump" >&2; exit 1; }
echo "ver2.exe show and run: as on Linux"
# The control ver2.dll through real clients: regsvr32, a C++ host, VBScript under cscript
# (it leaves the control registered for the comparison's third column).
tests/windows/control.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir"
VER2_COMPARE_CONTROL="$win_dir/bin/ver2_win_control_run.exe" \
  tests/windows/compare.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir/bin/ver2.exe"
# ... and in a form container (Wine's ATL host window) under Xvfb, against the Qt backend.
tests/windows/control-window.sh "${VER2_BUILD_DIR:-build}/bin/ver2" "$win_dir"
