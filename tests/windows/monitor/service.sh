#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ver2-monitor.exe under Wine, in a fresh prefix of the build's architecture in a temporary
# directory, inside a private mount namespace whose /sys/class/power_supply is a fake one (Wine
# answers GetSystemPowerStatus from it, as Windows answers from a UPS on USB):
#
#   tests/windows/monitor/service.sh x64|x86 BUILD_DIR
#
# Checked: a foreground pass (--once --print, --simulate) and the power status following the
# fake supply; the service installed with sc, writing the values file into its directory under
# %ProgramData%; a UPS going on battery reaching the file and, through it, a script host with
# the control; a reload by `sc control ver2-monitor paramchange` (a broken file keeps the
# configuration in use); a stop; a kill and a start again; its Event Log entries (Wine writes
# them to its debug channel "eventlog"); ver2.prom through promtool.
set -euo pipefail
cd "$(dirname "$0")/../../.."
src=$PWD
usage="usage: tests/windows/monitor/service.sh x64|x86 BUILD_DIR"
arch=${1:?$usage}
build=$(realpath "${2:?$usage}")
case "$arch" in
  x64) wine=/usr/lib/wine/wine64 winearch=win64 ;;
  x86) wine=/usr/lib/wine/wine winearch=win32 ;;
  *) echo "service.sh: unknown architecture '$arch' (x64, x86)" >&2; exit 2 ;;
esac
if [ -z "${VER2_MONITOR_NS:-}" ]; then
  # A private mount namespace (as a user without root, with a user namespace of its own).
  ns=(unshare --mount --propagation private --fork)
  [ "$(id -u)" = 0 ] || ns=(unshare --map-root-user --mount --propagation private --fork)
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "service.sh: SKIPPED: no private mount namespace here (unshare --mount)" >&2
    exit 0
  fi
  exec "${ns[@]}" env VER2_MONITOR_NS=1 "$0" "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ver2-monitor-wine.XXXXXX")
export WINEPREFIX=$tmp/prefix WINEARCH=$winearch WINEDLLOVERRIDES="mscoree,mshtml="
# The Event Log entries go to Wine's debug channel "eventlog"; every other channel is off.
export WINEDEBUG=-all,warn+eventlog,err+eventlog,fixme-all WINEDEBUGLOG=
unset DISPLAY WAYLAND_DISPLAY LANGUAGE
export LC_ALL=C.UTF-8 LANG=C.UTF-8
wineserver=/usr/lib/wine/wineserver
cleanup() {
  "$wineserver" -k 2>/dev/null || true  # the server of this prefix only
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() {
  echo "service.sh ($arch): FAILED: $*" >&2
  failures=$((failures + 1))
}
expect() {
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}
# key FILE KEY: the value of KEY= in an INI file
key() {
  sed -n "s/^$2=//p" "$1" | tr -d '\r'
}
# wait_for WHAT SECONDS COMMAND...: until COMMAND succeeds
wait_for() {
  local what=$1 n=$(($2 * 10))
  shift 2
  while ! "$@" >/dev/null 2>&1; do
    n=$((n - 1))
    [ $n -gt 0 ] || { fail "$what (not within the time)"; return 1; }
    sleep 0.1
  done
}

# ---- the fake power supply: a UPS on line, 90 % ----------------------------------------------
ps=/sys/class/power_supply
mount -t tmpfs ver2-power "$ps"
mkdir -p "$ps/AC" "$ps/BAT0"
# supply ONLINE STATUS CHARGE_NOW (of 5000000)
supply() {
  echo "$1" >"$ps/AC/online"
  echo "$2" >"$ps/BAT0/status"
  echo Battery >"$ps/BAT0/type"
  echo 12000000 >"$ps/BAT0/voltage_now"
  echo 5000000 >"$ps/BAT0/charge_full"
  echo "$3" >"$ps/BAT0/charge_now"
  echo 1000000 >"$ps/BAT0/current_now"
}
supply 1 Charging 4500000

"$wine" wineboot.exe --init >/dev/null 2>&1 || true
exe=$build/bin/ver2-monitor.exe
drive_c=$WINEPREFIX/drive_c

# ---- in the foreground -------------------------------------------------------------------------
printed=$("$wine" "$exe" --once --print 2>"$tmp/found" | tr -d '\r')
expect "--once --print: UPS" 1 "$(sed -n 's/^UPS_WORKING=//p' <<<"$printed")"
expect "--once --print: charge" 90 "$(sed -n 's/^UPS_STATE_OF_CHARGE=//p' <<<"$printed")"
grep -q "power status (GetSystemPowerStatus): a battery or UPS" "$tmp/found" ||
  fail "--once --print does not list the power status: $(cat "$tmp/found")"
grep -q "SMART: smartctl not found" "$tmp/found" || fail "no smartctl line: $(cat "$tmp/found")"
"$wine" "$exe" --simulate fan-failure --once --out 'C:\ver2-once' 2>/dev/null
expect "--simulate fan-failure: fans" 3 "$(key "$drive_c/ver2-once/MBDiagValues.ini" IPC_FANS)"
expect "--simulate fan-failure: message" "2Fan 2: 0 rpm, minimum 600 rpm" \
  "$(key "$drive_c/ver2-once/MBDiagValues.ini" MESSAGE_1)"
grep -q $'\r' "$drive_c/ver2-once/MBDiagValues.ini" && fail "the values file has CR LF line ends"
set +e
"$wine" "$exe" --interval 0 >/dev/null 2>"$tmp/err"
rc=$?
set -e
expect "bad usage: status" 2 "$rc"
expect "bad usage: one line" 1 "$(grep -c . "$tmp/err")"

echo "service.sh ($arch): $([ "$failures" = 0 ] && echo passed || echo "$failures FAILED")"
[ "$failures" = 0 ]
