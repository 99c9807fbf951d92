#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The registered control in a real form container under Wine and Xvfb: the system's ATL host
# window (atl.dll's AtlAxWin) holds it by its ProgID (control/atl_host.cpp). For the large
# layout (a 1280 x 1024 screen) and the small one (800 x 600):
#  - the control is in-place active at its layout size;
#  - its screenshot agrees with the Qt backend's screenshot of the same files where the Linux
#    program's dump places the elements (control/compare_shot.py: field colours, box centres,
#    the charge bar's length, the message rows' texts);
#  - the operator moves the rows: a click on the scroll bar's down arrow by one message, a wheel
#    notch over the rows by three, the up arrow key on the bar back by one.
# Then, without a background picture: BildShow raises one modal box, a host call made while it
# is open is held back until it was closed, and the host dropping the control while a box is
# open leaves no window behind.
#
#   tests/windows/control-window.sh LINUX_VER2 WINDOWS_BUILD_DIR
#
# Needs WINEPREFIX with the control registered (tests/windows/control.sh leaves it so).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
linux_ver2=$(realpath "$1")
win_build=$(realpath "$2")
wine=${VER2_WINE:-/usr/lib/wine/wine64}
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
work=$(mktemp -d "${TMPDIR:-/tmp}/ver2-window.XXXXXX")
xvfb_pid=""
# The prefix's session is bound to the display it started on: it is ended before each new
# display (and after one without a display), so the next program starts a session on it.
end_session() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
stop_xvfb() {
  end_session
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
}
cleanup() {
  stop_xvfb
  "$wine" reg delete 'HKCU\Environment' /v Temp /f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
[ -n "${VER2_WINDOW_DEBUG:-}" ] && set -x
failed=0
fail() {
  echo "control-window: $*" >&2
  failed=1
}
winpath() { echo "Z:$(sed 's|/|\\|g' <<<"$1")"; }

# Xvfb on a display it picks itself, at the given screen size.
start_xvfb() {
  local fifo=$work/displayfd
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  local display
  read -r -t 30 display <"$fifo" || { fail "Xvfb did not start"; return 1; }
  export DISPLAY=:$display
}

# The files: the project's pictures, the sample installation's parameters, a values file
# with twelve messages (more than a page) and a charge of 60 %.
base=$work/base
mkdir -p "$base/Kastrel" "$work/values"
cp "$root"/assets/Kastrel/* "$base/Kastrel/"
cp -r "$root/examples/install/Parameter" "$base/"
{
  printf '[MB_DIAG_CURRENT]\r\nIPC_FANS=1\r\nIPC_VOLTAGE=2\r\nIPC_CMOS_BAT=3\r\nIPC_HARDDISK=1\r\n'
  printf 'IPC_TEMP=0\r\nUPS_WORKING=1\r\nUPS_STATE_OF_CHARGE=60\r\nNO_OF_MESSAGES=12\r\n'
  for i in $(seq 1 12); do printf 'MESSAGE_%d=%dMeldung Nummer %d\r\n' "$i" $((i % 4 + 1)) "$i"; done
} >"$work/values/MBDiagValues.ini"
"$wine" reg add 'HKCU\Environment' /v Temp /d "$(winpath "$work/values")" /f >/dev/null
end_session

for screen in 1280x1024 800x600; do
  start_xvfb "$screen" || continue
  touch "$work/values/MBDiagValues.ini"
  out=$work/$screen
  timeout 120 "$wine" "$win_build/bin/ver2_win_atl_host.exe" shot "$(winpath "$base/")" \
    "$(winpath "$out.bmp")" 2>"$out.err" | tr -d '\r' >"$out.host" ||
    fail "$screen: the container ended with $?"
  stop_xvfb
  grep -q '^inplace yes$' "$out.host" || fail "$screen: the control was not activated in place"
  grep -q '^screenshot written$' "$out.host" || { fail "$screen: no screenshot"; continue; }
  # The Qt backend and the Linux dump on the same files.
  touch "$work/values/MBDiagValues.ini"
  Temp=$work/values QT_QPA_PLATFORM=offscreen "$linux_ver2" gui --base "$base/" --cabinet 1 \
    --screen "$screen" --screenshot "$out.png" >/dev/null 2>"$out.qt.err" ||
    fail "$screen: the Qt screenshot failed"
  printf 'screen %s\nenv Temp=%s\nput Verzeichnis %s/\nput BildInit True\nput BildShow True\nput Temp 1\nput DatenLesen True\ndump\n' \
    "${screen/x/ }" "$work/values" "$base" | "$linux_ver2" run - >"$out.dump"
  if ! python3 "$here/control/compare_shot.py" "$out.png" "$out.bmp" "$out.dump" "$out.host" \
    >"$out.compare"; then
    fail "$screen: the Windows screenshot differs from the Qt one:"
    grep FAIL "$out.compare" >&2
  else
    echo "control-window: $screen: in place at $(grep '^size' "$out.host" | cut -d' ' -f2), as the Qt panel shows the same files ($(grep -c '^ok' "$out.compare") checks)"
  fi
  # The arrow moved the rows by one message (position 2), the wheel notch by the system's three
  # lines (position 5, the last page of twelve), the up key back by one (position 4).
  first() { grep "^$1 " "$out.host" | cut -d' ' -f2-; }
  for step in "clicked1 row2 a click on the scroll bar's down arrow" \
    "wheeled1 row5 a wheel notch over the rows" "keyed1 row4 the up key on the bar"; do
    read -r moved wanted what <<<"$step"
    if [ -z "$(first "$moved")" ] || [ "$(first "$moved")" != "$(first "$wanted")" ]; then
      fail "$screen: after $what the first row shows '$(first "$moved")', not '$(first "$wanted")'"
    fi
  done
done

# The modal box and the held-back call.
if start_xvfb 1280x1024; then
  timeout 120 "$wine" "$win_build/bin/ver2_win_atl_host.exe" box "$(winpath "$work/nobase/")" \
    2>"$work/box.err" | tr -d '\r' >"$work/box.host" || fail "box: the container ended with $?"
  stop_xvfb
  expect() {
    grep -qx -- "$1" "$work/box.host" || fail "box: expected the line '$1'"
  }
  expect 'box Number:53 Description:File not found ESource:Ver2EFunction:V2 BildShow Let'
  expect 'temp-during-box 0'  # held back: not yet run while the box was open
  expect 'temp-after-box 3'   # run once it was closed
  expect 'released-during-box yes'
  expect 'control-window-left no'
  expect 'done yes'
  [ "$failed" = 0 ] && echo "control-window: one modal box, the call made meanwhile ran after it; dropped during a box, no window left"
fi
# A form container of its own (control/form_host.cpp): UI activation, focus and the keys through
# OLE, then design mode and the form closed while a box is open, and the design-time picture.
if start_xvfb 1280x1024; then
  touch "$work/values/MBDiagValues.ini"
  timeout 120 "$wine" "$win_build/bin/ver2_win_form_host.exe" keys "$(winpath "$base/")" \
    2>"$work/keys.err" | tr -d '\r' >"$work/keys.host" || fail "keys: the form ended with $?"
  timeout 120 "$wine" "$win_build/bin/ver2_win_form_host.exe" design "$(winpath "$work/nobase/")" \
    "$(winpath "$work/design.log")" 2>"$work/design.err" | tr -d '\r' >"$work/design.host" ||
    fail "design: the form ended with $?"
  # The design-time picture: ver2.dll in a folder as the installer lays it out.
  mkdir -p "$work/installed"
  cp -r "$base/Kastrel" "$base/Parameter" "$win_build/bin/ver2.dll" "$work/installed/"
  timeout 120 "$wine" "$win_build/bin/ver2_win_form_host.exe" preview \
    "$(winpath "$work/installed/ver2.dll")" "$(winpath "$work/preview.log")" \
    2>"$work/preview.err" | tr -d '\r' >"$work/preview.host" || fail "preview: the form ended with $?"
  stop_xvfb
  # The lines in their order: the thumb is a page of 8 of the 12 lines; activation tells frame,
  # document window and site; Tab goes to the
  # bar, the keys move it (12 messages: the last page starts at 5), Tab leaves for the edit
  # field; deactivation undoes all three, and a click activates again.
  expected_keys='inplace yes
bar shown
page 8 of 12
ui-active 1
frame-active 1
doc-active 1
site-focus 1
focus control
tab1 bar
down 2
next 5
home 1
tab2 next
frame-active 0
doc-active 0
site-focus 0
ui-active 0
ui-active 1
frame-active 1
doc-active 1
site-focus 1
clicked control
frame-active 0
doc-active 0
site-focus 0
ui-active 0
done yes'
  if [ "$(cat "$work/keys.host")" != "$expected_keys" ]; then
    fail "keys: the form saw other than expected (- expected, + seen):"
    diff -u <(echo "$expected_keys") "$work/keys.host" >&2 || true
  else
    echo "control-window: own form: UI activation by verb and click, Tab to the bar and out, keys on the bar"
  fi
  # Design mode: the report goes to the log, no box; run mode: a box; closed during a box with
  # a refresh held back: that box was the last one, and only its report was logged.
  expected_design='inplace yes
design-boxes 0
design-logged 1
run-boxes 1
closed-during-box yes
boxes-after-close 1
logged-after-close 1
done yes'
  if [ "$(cat "$work/design.host")" != "$expected_design" ]; then
    fail "design: the form saw other than expected (- expected, + seen):"
    diff -u <(echo "$expected_design") "$work/design.host" >&2 || true
  else
    echo "control-window: own form: no box in design mode, a box again in run mode, nothing held back runs after the form closed"
  fi
  # A blank form in design mode shows the panel at its layout size on the background picture
  # of the installation beside the control, reading the design-time values without a report;
  # in run mode the host's settings (none) rule.
  expected_preview='inplace yes
design-size 1280x765
design-picture background
run-picture other
boxes 0
logged 0
done yes'
  if [ "$(cat "$work/preview.host")" != "$expected_preview" ]; then
    fail "preview: the form saw other than expected (- expected, + seen):"
    diff -u <(echo "$expected_preview") "$work/preview.host" >&2 || true
    cat "$work/preview.log" >&2 2>/dev/null || true
  else
    echo "control-window: own form: the design-time picture on the installation's background, gone in run mode"
  fi
fi
[ "$failed" = 0 ] || cat "$work"/*.host >&2
exit "$failed"
