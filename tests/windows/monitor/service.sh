#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# ver2-monitor.exe under Wine, in a fresh prefix of the build's architecture in a temporary
# directory, inside a private mount namespace whose /sys/class/power_supply is a fake one (Wine
# answers GetSystemPowerStatus from it, as Windows answers from a UPS on USB):
#
#   tests/windows/monitor/service.sh x64|x86 BUILD_DIR
#
# Checked: a foreground pass (--once --print, --simulate), the power status following the
# fake supply, SMART through a stand-in smartctl and the real cross-built one, a UPS of a real
# upsd (dummy-ups) on 127.0.0.1; the service installed with sc, writing the values file into
# its directory under %ProgramData%; a UPS going on battery reaching the file and, through it,
# the panel of ver2.exe and a script host with the control; a reload by
# SERVICE_CONTROL_PARAMCHANGE (what `sc control ver2-monitor paramchange` sends; Wine's sc
# lacks it, ver2_win_service_control sends it) (a broken file keeps the configuration in use),
# and one that names the UPS of upsd, which the file then follows; a stop; a kill and a start
# again; its Event Log entries (Wine writes them to its debug channel "eventlog"); ver2.prom
# through promtool.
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
  # A real upsd with the dummy-ups driver (Debian's nut-server) on 127.0.0.1 at a free port,
  # started here, before the namespace: NUT's daemons set their groups at start, which the user
  # namespace of a user without root refuses. Ended by their process ids at cleanup.
  nut=()
  if [ -x /lib/nut/upsd ] && [ -x /lib/nut/dummy-ups ]; then
    nut_dir=$(mktemp -d "${TMPDIR:-/tmp}/ver2-monitor-nut.XXXXXX")
    nut_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    printf 'ups.status: OB DISCHRG\nbattery.charge: 35\n' >"$nut_dir/dummy.dev"
    printf '[dummy]\n  driver = dummy-ups\n  port = "%s"\n  pollinterval = 1\n' "$nut_dir/dummy.dev" >"$nut_dir/ups.conf"
    printf 'LISTEN 127.0.0.1 %s\nMAXAGE 2\n' "$nut_port" >"$nut_dir/upsd.conf"
    : >"$nut_dir/upsd.users"
    chmod 600 "$nut_dir"/*.conf "$nut_dir/upsd.users"
    as=()
    [ "$(id -u)" != 0 ] || as=(-u root)  # NUT refuses root without being told
    export NUT_CONFPATH=$nut_dir NUT_STATEPATH=$nut_dir
    /lib/nut/dummy-ups -a dummy -F "${as[@]}" </dev/null >>"$nut_dir/log" 2>&1 &
    nut_pids=$!
    for _ in $(seq 100); do [ -S "$nut_dir/dummy-ups-dummy" ] && break; sleep 0.1; done
    /lib/nut/upsd -F "${as[@]}" </dev/null >>"$nut_dir/log" 2>&1 &
    nut_pids="$nut_pids $!"
    unset NUT_CONFPATH NUT_STATEPATH
    nut=(VER2_NUT_DIR="$nut_dir" VER2_NUT_PORT="$nut_port" VER2_NUT_PIDS="$nut_pids")
  fi
  exec "${ns[@]}" env VER2_MONITOR_NS=1 "${nut[@]}" "$0" "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ver2-monitor-wine.XXXXXX")
export WINEPREFIX=$tmp/prefix WINEARCH=$winearch WINEDLLOVERRIDES="mscoree,mshtml="
# The Event Log entries go to Wine's debug channel "eventlog"; every other channel is off.
export WINEDEBUG=-all,+eventlog
unset DISPLAY WAYLAND_DISPLAY LANGUAGE
export LC_ALL=C.UTF-8 LANG=C.UTF-8
wineserver=/usr/lib/wine/wineserver
cleanup() {
  "$wineserver" -k 2>/dev/null || true  # the server of this prefix only
  [ -z "${hang_pid:-}" ] || kill "$hang_pid" 2>/dev/null || true
  if [ -n "${VER2_NUT_PIDS:-}" ]; then
    # shellcheck disable=SC2086  # two process ids
    kill $VER2_NUT_PIDS 2>/dev/null || true
    [ -n "${VER2_KEEP_TMP:-}" ] || rm -rf "$VER2_NUT_DIR"
  fi
  [ -n "${VER2_KEEP_TMP:-}" ] || rm -rf "$tmp"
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

# prefix_process PATTERN: the id of a process of this prefix (it works in a folder of the
# prefix's drives) whose command line matches PATTERN.
prefix_process() {
  local p cmd
  for p in /proc/[0-9]*; do
    cmd=$( (tr '\0' ' ' <"$p/cmdline") 2>/dev/null) || continue
    [[ $cmd =~ $1 ]] || continue
    if [[ $(readlink "$p/cwd" 2>/dev/null) == "$WINEPREFIX"/* ]]; then
      echo "${p#/proc/}"
      return 0
    fi
  done
  return 1
}

# ---- the fake power supply: a UPS on line, 90 % ----------------------------------------------
ps=/sys/class/power_supply
mount -t tmpfs ver2-power "$ps"
mkdir -p "$ps/AC" "$ps/BAT0"
# supply ONLINE STATUS CHARGE_NOW (of 5000000)
supply() {
  echo Mains >"$ps/AC/type"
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
"$wineserver" -k 2>/dev/null || true
# Booted again under a server that stays until cleanup ends it (without it, Wine ends the
# services, and ver2-monitor.exe with them, once no other program of the prefix runs); the
# prefix's services, and so ver2-monitor.exe, write Wine's debug output into wine.log.
"$wineserver" -p
"$wine" wineboot.exe >/dev/null 2>"$tmp/wine.log" || true
exe=$build/bin/ver2-monitor.exe
drive_c=$WINEPREFIX/drive_c

# ---- in the foreground -------------------------------------------------------------------------
printed=$("$wine" "$exe" --once --print 2>"$tmp/found" | tr -d '\r')
expect "--once --print: UPS" 1 "$(sed -n 's/^UPS_WORKING=//p' <<<"$printed")"
expect "--once --print: charge" 90 "$(sed -n 's/^UPS_STATE_OF_CHARGE=//p' <<<"$printed")"
grep -q "power status (GetSystemPowerStatus): a battery or UPS, on line, 90 %" "$tmp/found" ||
  fail "--once --print does not list the power status: $(cat "$tmp/found")"
grep -q "SMART: smartctl not found" "$tmp/found" || fail "no smartctl line: $(cat "$tmp/found")"
# Wine has no hardware monitor's namespace in WMI: that source is absent, and says why.
grep -q "hardware monitor (WMI ROOT.LibreHardwareMonitor or ROOT.OpenHardwareMonitor): none (no such namespace)" \
  "$tmp/found" || fail "no hardware monitor line: $(cat "$tmp/found")"
"$wine" "$exe" --simulate fan-failure --once --out 'C:\ver2-once' 2>/dev/null
expect "--simulate fan-failure: fans" 3 "$(key "$drive_c/ver2-once/MBDiagValues.ini" IPC_FANS)"
expect "--simulate fan-failure: message" "2Fan 2: 0 rpm, minimum 600 rpm" \
  "$(key "$drive_c/ver2-once/MBDiagValues.ini" MESSAGE_1)"
grep -q $'\r' "$drive_c/ver2-once/MBDiagValues.ini" && fail "the values file has CR LF line ends"
# SMART through a stand-in smartctl on PATH: sda reports reallocated sectors, sdb gives no
# verdict (a drive that cannot be read is a warning, never ok).
mkdir -p "$drive_c/smart"
cp "$build/bin/ver2_win_fake_smartctl.exe" "$drive_c/smart/smartctl.exe"
echo '{"devices":[{"name":"/dev/sda","type":"ata"},{"name":"/dev/sdb","type":"ata"},{"name":"/dev/sdc;x","type":"ata"}]}' \
  >"$drive_c/smart/smartctl.scan.json"
echo '{"smart_status":{"passed":true},"ata_smart_attributes":{"table":[{"id":5,"name":"Reallocated_Sector_Ct","raw":{"value":8}}]}}' \
  >"$drive_c/smart/smartctl.sda.json"
smart=$(WINEPATH='C:\smart' "$wine" "$exe" --once --print 2>"$tmp/found" | tr -d '\r')
expect "SMART: hard disk" 2 "$(sed -n 's/^IPC_HARDDISK=//p' <<<"$smart")"
grep -qx 'MESSAGE_1=1Hard disk sda: 8 reallocated sectors (and 1 more)' <<<"$smart" ||
  fail "no message for sda's sectors and sdb: $smart"
tr -d '\r' <"$tmp/found" | grep -q 'SMART (C:\\smart\\smartctl.exe): /dev/sda, /dev/sdb$' ||
  fail "--once --print does not list the drives (or lists a name that is no device): $(cat "$tmp/found")"
echo '{"devices":[{"name":"/dev/sdb","type":"ata"}]}' >"$drive_c/smart/smartctl.scan.json"
smart=$(WINEPATH='C:\smart' "$wine" "$exe" --once --print 2>/dev/null | tr -d '\r')
grep -qx 'MESSAGE_1=1Hard disk sdb: could not be read (no SMART health verdict)' <<<"$smart" ||
  fail "sdb, which gives no verdict, is not a warning: $smart"
# The real smartctl for Windows, cross-built from Debian's smartmontools: it runs, its scan is
# read, and a drive it lists but cannot ask (Wine has no SMART) is a warning, never ok.
mkdir -p "$drive_c/realsmart"
cp "$build/smartmontools/smartctl.exe" "$drive_c/realsmart/smartctl.exe"
"$wine" 'C:\realsmart\smartctl.exe' --version 2>/dev/null | grep -q '^smartctl [0-9]' ||
  fail "the cross-built smartctl.exe does not run"
real=$(WINEPATH='C:\realsmart' "$wine" "$exe" --once --print 2>"$tmp/found" | tr -d '\r')
line=$(tr -d '\r' <"$tmp/found" | grep '^ver2-monitor: SMART (C:\\realsmart\\smartctl.exe): ' || true)
case "$line" in
  "") fail "the real smartctl is not used: $(cat "$tmp/found")" ;;
  *"no drives found") ;;
  *) expect "a drive the real smartctl cannot ask" 2 "$(sed -n 's/^IPC_HARDDISK=//p' <<<"$real")" ;;
esac
# A UPS served by NUT: the real upsd on 127.0.0.1, asked over Winsock.
# nut_state STATUS CHARGE: the dummy driver's UPS. The driver reads its file again only when
# the file's time in whole seconds changes: each state is one second past the one before.
nut_stamp=$(date +%s)
nut_state() {
  printf 'ups.status: %s\nbattery.charge: %s\n' "$1" "$2" >"$VER2_NUT_DIR/dummy.dev.new"
  nut_stamp=$((nut_stamp + 1))
  touch -d "@$nut_stamp" "$VER2_NUT_DIR/dummy.dev.new"
  mv "$VER2_NUT_DIR/dummy.dev.new" "$VER2_NUT_DIR/dummy.dev"
}
if [ -n "${VER2_NUT_PORT:-}" ]; then
  nut_name="dummy@127.0.0.1:$VER2_NUT_PORT"
  printf '[ups]\nnut = %s\n[general]\ntool_timeout = 2\n' "$nut_name" >"$drive_c/nut.ini"
  # nut_pass LINE: a pass with the NUT configuration prints LINE.
  nut_pass() {
    "$wine" "$exe" --once --print --config 'C:\nut.ini' 2>"$tmp/found" | tr -d '\r' >"$tmp/nut"
    grep -qx "$1" "$tmp/nut"
  }
  # The driver's first seconds are a wait for data ("gives no current data").
  wait_for "NUT: the UPS on battery at 35 % (upsd at 127.0.0.1:$VER2_NUT_PORT)" 60 \
    nut_pass 'MESSAGE_1=1UPS: on battery, 35 %, minimum 50 %' || cat "$tmp/nut" "$tmp/found" >&2
  expect "NUT: the charge of the UPS on battery" 35 "$(sed -n 's/^UPS_STATE_OF_CHARGE=//p' "$tmp/nut")"
  tr -d '\r' <"$tmp/found" | grep -qx "ver2-monitor: NUT: $nut_name" ||
    fail "--once --print does not list the UPS of upsd: $(cat "$tmp/found")"
  printf '[ups]\nnut = nobody@127.0.0.1:%s\n' "$VER2_NUT_PORT" >"$drive_c/nut.ini"
  nut_pass "MESSAGE_1=1UPS: unknown to upsd at 127.0.0.1:$VER2_NUT_PORT" ||
    fail "a UPS upsd does not know: $(cat "$tmp/nut")"
else
  echo "service.sh ($arch): the NUT part SKIPPED: /lib/nut/upsd is not installed (nut-server)" >&2
fi
set +e
"$wine" "$exe" --interval 0 >/dev/null 2>"$tmp/err"
rc=$?
set -e
expect "bad usage: status" 2 "$rc"
expect "bad usage: one line" 1 "$(grep -c . "$tmp/err")"


# ---- the service, installed with sc ------------------------------------------------------------
mkdir -p "$drive_c/Program Files/Ver2" "$drive_c/ProgramData/Ver2" "$drive_c/prom"
cp "$exe" "$drive_c/Program Files/Ver2/ver2-monitor.exe"
data=$drive_c/ProgramData/Ver2
values=$data/Monitor/MBDiagValues.ini
printf '[prometheus]\ntextfile_dir = C:\\prom\n' >"$data/ver2-monitor.ini"
"$wine" sc create ver2-monitor binPath= '"C:\Program Files\Ver2\ver2-monitor.exe" --service' \
  start= demand >/dev/null
"$wine" reg add 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\ver2-monitor' \
  /v EventMessageFile /d 'C:\Program Files\Ver2\ver2-monitor.exe' /f >/dev/null
"$wine" sc start ver2-monitor >"$tmp/sc" 2>&1 || fail "sc start: $(cat "$tmp/sc")"
ups() { [ "$(key "$values" UPS_WORKING)" = "$1" ] && [ "$(key "$values" UPS_STATE_OF_CHARGE)" = "$2" ]; }
state() { "$wine" sc query ver2-monitor | grep -q "STATE.*$1"; }
wait_for "the service writes the values file (UPS on line, 90 %)" 20 ups 1 90
wait_for "the service runs" 10 state RUNNING
grep -q "Monitor.*MBDiagValues.ini every 1 s" "$tmp/wine.log" ||
  fail "no Event Log entry for the start: $(grep -a eventlog "$tmp/wine.log" | head -5)"

# The UPS goes on battery and runs down: the file, the Event Log and the panel follow.
supply 0 Discharging 2000000
wait_for "on battery at 40 % reaches the values file" 10 ups 2 40
expect "on battery: message" "1UPS: on battery, 40 %, minimum 50 %" "$(key "$values" MESSAGE_1)"
wait_for "an Event Log entry for the UPS" 5 grep -q "UPS: on battery, 40 %, minimum 50 %" "$tmp/wine.log"
cat >"$tmp/look.ver2" <<'LOOK'
env Temp=C:\ProgramData\Ver2\Monitor
put Verzeichnis INSTALL
put BildInit True
put BildShow True
put Temp 1
put DatenLesen True
dump
LOOK
sed -i "s|INSTALL|Z:$src/examples/install/|" "$tmp/look.ver2"
panel=$("$wine" "$build/bin/ver2.exe" run "Z:$tmp/look.ver2" 2>/dev/null | tail -n 1)
grep -q '"BatterieProz":{"Caption":"40 %"' <<<"$panel" ||
  fail "the panel does not show the UPS at 40 %: ${panel:0:300}"
# A script host with the control (VBScript under cscript) reads the service's file: with the
# host's Temp at the service's folder the control reports nothing; at an empty folder it
# reports the missing file (each report is appended to VER2_REPORT_LOG).
cp "$build/bin/ver2.dll" "$drive_c/Program Files/Ver2/ver2.dll"
"$wine" regsvr32 /s 'C:\Program Files\Ver2\ver2.dll' >/dev/null 2>&1 || fail "regsvr32 ver2.dll"
cat >"$drive_c/host.vbs" <<VBS
On Error Resume Next
Set c = CreateObject("Ver2.Ver2")
If Err.Number <> 0 Then WScript.Quit 3
c.Verzeichnis = "Z:$src/examples/install/"
c.BildInit = True
c.Temp = 1
c.BildShow = True
c.DatenLesen = True
WScript.Quit 0
VBS
# host TEMP: runs the script host with that Temp; the control's reports land in host.log.
host() {
  rm -f "$tmp/host.log"
  "$wine" reg add 'HKCU\Environment' /v Temp /d "$1" /f >/dev/null
  "$wine" reg add 'HKCU\Environment' /v VER2_REPORT_LOG /d "Z:$tmp/host.log" /f >/dev/null
  "$wine" cscript.exe //B 'C:\host.vbs' >/dev/null 2>&1 || fail "cscript host.vbs ($1) ended with $?"
  touch "$tmp/host.log"
}
mkdir -p "$drive_c/empty"
host 'C:\empty'
grep -q 'WerteLesen' "$tmp/host.log" || fail "the control reports no missing file: $(cat "$tmp/host.log")"
host 'C:\ProgramData\Ver2\Monitor'
grep -q 'WerteLesen' "$tmp/host.log" && fail "the control could not read the service's file: $(cat "$tmp/host.log")"
supply 0 Discharging 2500000
wait_for "50 %" 10 ups 2 50
sleep 3
expect "one Event Log entry per change, not per pass" 1 \
  "$(grep -ac "UPS: on battery, 40 %, minimum 50 %" "$tmp/wine.log")"

# A reload: a broken file keeps the configuration in use, a good one takes effect.
printf '[prometheus]\ntextfile_dir = C:\\prom\n[ups]\nwarn_below = nonsense\n' >"$data/ver2-monitor.ini"
supply 0 Discharging 2000000
wait_for "40 % again" 10 ups 2 40
"$wine" "$build/bin/ver2_win_service_control.exe" ver2-monitor paramchange
wait_for "a broken configuration is reported and kept" 10 \
  grep -q "has errors; the configuration in use is kept" "$tmp/wine.log"
expect "the configuration in use is kept" "1UPS: on battery, 40 %, minimum 50 %" "$(key "$values" MESSAGE_1)"
printf '[prometheus]\ntextfile_dir = C:\\prom\n[ups]\nwarn_below = 30\n' >"$data/ver2-monitor.ini"
"$wine" "$build/bin/ver2_win_service_control.exe" ver2-monitor paramchange
message() { [ "$(key "$values" MESSAGE_1)" = "$1" ]; }
wait_for "a reload takes the new limit" 10 message "1UPS: on battery, 40 %"

# ver2.prom for windows_exporter, with the Linux metric names.
wait_for "ver2.prom is written" 5 test -f "$drive_c/prom/ver2.prom"
promtool check metrics <"$drive_c/prom/ver2.prom" >"$tmp/promtool" 2>&1 ||
  fail "promtool check metrics: $(cat "$tmp/promtool")"
grep -q '^ver2_item_status{item="ups"} 2' "$drive_c/prom/ver2.prom" ||
  fail "ver2.prom has no UPS status 2: $(head -c 400 "$drive_c/prom/ver2.prom")"

# The service follows a UPS of upsd: a reload names it; its low battery is the worst state
# (the power status says 40 % on battery), and back on line the power status is again.
if [ -n "${VER2_NUT_PORT:-}" ]; then
  printf '[ups]\nnut = %s\n' "$nut_name" >"$data/ver2-monitor.ini"
  nut_state "OB DISCHRG LB" 12
  "$wine" "$build/bin/ver2_win_service_control.exe" ver2-monitor paramchange
  wait_for "the service reads the UPS of upsd (battery low, 12 %)" 30 ups 3 12
  # The power status on battery is the "1 more" of the item.
  expect "the UPS of upsd: message" "2UPS: battery low, on battery, 12 %, minimum 20 % (and 1 more)" \
    "$(key "$values" MESSAGE_1)"
  nut_state "OL CHRG" 100
  wait_for "the UPS of upsd back on line" 30 ups 2 40
fi
# A stop does not wait for a upsd that hangs: a server on 127.0.0.1 that takes the connection
# and never answers, with a minute's tool timeout, in the first pass.
"$wine" sc stop ver2-monitor >/dev/null
wait_for "stopped before the hanging upsd" 10 state STOPPED
hang_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -c 'import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1]))); s.listen(4); time.sleep(120)' "$hang_port" &
hang_pid=$!
printf '[ups]\nnut = ups@127.0.0.1:%s\n[general]\ntool_timeout = 60\n' "$hang_port" >"$data/ver2-monitor.ini"
"$wine" sc start ver2-monitor >/dev/null
sleep 3  # the first pass waits for the server
t0=$(date +%s%N)
"$wine" sc stop ver2-monitor >/dev/null 2>&1 || fail "sc stop (upsd hangs)"
wait_for "the service stops while upsd hangs" 10 state STOPPED
[ $(( ($(date +%s%N) - t0) / 1000000 )) -lt 3000 ] || fail "the stop waited for the hanging upsd"
kill "$hang_pid" 2>/dev/null || true

# A stop ends it at once, also while smartctl hangs (the stand-in in the service's fallback
# folder %ProgramFiles%\smartmontools\bin, made to hang): the tool is ended with its job.
mkdir -p "$drive_c/Program Files/smartmontools/bin"
cp "$build/bin/ver2_win_fake_smartctl.exe" "$drive_c/Program Files/smartmontools/bin/smartctl.exe"
touch "$drive_c/Program Files/smartmontools/bin/smartctl.wait"
# SMART every 10 s (the shortest interval), so that a pass after the first one (after which
# the service reports that it runs) is caught in smartctl too.
printf '[harddisk]\nsmart_interval = 10\n' >"$data/ver2-monitor.ini"
smartctl_runs() { prefix_process 'smartmontools.bin.smartctl.exe' >/dev/null; }
smartctl_ended() { ! smartctl_runs; }
# stop_while_smartctl_hangs WHEN: smartctl is running; the stop must not wait for it.
stop_while_smartctl_hangs() {
  wait_for "smartctl is asked ($1)" 20 smartctl_runs
  local t0
  t0=$(date +%s%N)
  "$wine" sc stop ver2-monitor >/dev/null 2>&1 || fail "sc stop ($1)"
  wait_for "the service stops while smartctl hangs ($1)" 10 state STOPPED
  [ $(( ($(date +%s%N) - t0) / 1000000 )) -lt 3000 ] || fail "the stop waited for the hanging smartctl ($1)"
  wait_for "the hanging smartctl is ended ($1)" 5 smartctl_ended
}
# During the first pass, before the service reports that it runs:
"$wine" sc start ver2-monitor >/dev/null
stop_while_smartctl_hangs "in the first pass"
# and in a later pass:
"$wine" sc start ver2-monitor >/dev/null
wait_for "the service runs with a hanging smartctl" 20 state RUNNING
stop_while_smartctl_hangs "in a later pass"
rm -rf "$drive_c/Program Files/smartmontools"
"$wine" sc start ver2-monitor >/dev/null
wait_for "running again" 10 state RUNNING

# A stop ends it at once; a killed one is seen as stopped and starts again. (Wine's manager
# keeps no recovery actions: the restart after a crash shows only on Windows.)
t0=$(date +%s%N)
"$wine" sc stop ver2-monitor >/dev/null
wait_for "the service stops" 10 state STOPPED
[ $(( ($(date +%s%N) - t0) / 1000000 )) -lt 5000 ] || fail "the stop took more than 5 s"
rm -f "$values"
"$wine" sc start ver2-monitor >/dev/null
wait_for "started again" 20 test -f "$values"
# The service's process in this prefix, killed by its id.
pid=$(prefix_process 'Program Files.Ver2.ver2-monitor.exe' || true)
if [ -n "$pid" ]; then
  kill -KILL "$pid"
  rm -f "$values"
  # Wine's manager does not notice the end of a service's process (Windows' does, and then
  # restarts it by its recovery actions); started again, it must not be refused by the lock
  # or the files the killed one left.
  "$wine" sc start ver2-monitor >"$tmp/sc" 2>&1 || fail "sc start after a kill: $(cat "$tmp/sc")"
  wait_for "a start after a kill writes again" 20 test -f "$values"
  # The reserve for a full disk stays beside the file; nothing else of the killed run does.
  ls -a "$data/Monitor" | grep '^\.MBDiagValues\.ini\.' | grep -qvx '\.MBDiagValues\.ini\.reserve' &&
    fail "temporary files left over"
  wait_for "the reserve beside the values file" 5 test -f "$data/Monitor/.MBDiagValues.ini.reserve"
else
  fail "no process of the service found"
fi
"$wine" sc stop ver2-monitor >/dev/null
wait_for "stopped" 10 state STOPPED
"$wine" sc delete ver2-monitor >/dev/null
# The panel and the script host read the file while the service ran (and cleared its archive
# attribute): that is no change by another program.
expect "files taken as changed by another program" 0 \
  "$(grep -ac 'was changed, replaced or removed by another program' "$tmp/wine.log" || true)"

echo "service.sh ($arch): $([ "$failures" = 0 ] && echo passed || echo "$failures FAILED")"
[ "$failures" = 0 ]
