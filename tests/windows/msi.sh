#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The installer package of one architecture under Wine, in a fresh prefix of that architecture
# in a temporary directory (removed afterwards):
#
#   tests/windows/msi.sh x64|x86 BUILD_DIR [X86_BUILD_DIR]
#
# BUILD_DIR holds bin/ (the programs) and msi/Ver2-VERSION-ARCH.msi (scripts/build-msi.sh).
# With X86_BUILD_DIR the 64-bit run also installs the 32-bit package beside the 64-bit one, as
# on a 64-bit Windows that serves hosts of both kinds, and removes them one after the other.
# A package of a lower version, built here from the same build, stands for the release before.
# Checked: the tables of the package (msiinfo); a silent install of the older package, the
# upgrade to this one (one product entry, the new files, a changed monitor configuration kept,
# the monitoring service started by the installation and with Windows, and writing), a script host that creates the
# control by its ProgID against the installed pictures, a second install of the same package
# and a repair, a refused downgrade, and a silent removal that leaves the registry and drive C:
# as they were before (and neither the service nor its Event Log source left); the same into
# a folder with blanks and non-ASCII characters; an install
# over a control that regsvr32 registered from another folder (the package registers exactly
# what the control registers itself) and a removal while a script host holds the control.
set -euo pipefail
cd "$(dirname "$0")/../.."
src=$PWD
usage="usage: tests/windows/msi.sh x64|x86 BUILD_DIR [X86_BUILD_DIR]"
arch=${1:?$usage}
build=$(realpath "${2:?$usage}")
x86_build=${3:+$(realpath "$3")}
case "$arch" in
  x64) wine=/usr/lib/wine/wine64 winearch=win64 bits=64 bit64=1 template='x64;1033'
       upgrade_code=1B03B286-21CE-4A10-A171-4A06F83F2FE2 ;;
  x86) wine=/usr/lib/wine/wine winearch=win32 bits=32 bit64=0 template='Intel;1033'
       upgrade_code=097CE752-2B9A-47A2-85E3-D46D3333B982 ;;
  *) echo "msi.sh: unknown architecture '$arch' (x64, x86)" >&2; exit 2 ;;
esac
product="Ver2 ($bits-bit)"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
old_version=1.9.0
msi=$build/msi/Ver2-$version-$arch.msi
[ -f "$msi" ] || { echo "msi.sh: $msi is missing (scripts/build-windows.sh builds it)" >&2; exit 1; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ver2-msi.XXXXXX")
export WINEPREFIX=$tmp/prefix WINEARCH=$winearch WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
  echo "msi.sh ($arch): FAILED: $*" >&2
  failures=$((failures + 1))
}
# expect WHAT EXPECTED ACTUAL
expect() {
  [ "$2" = "$3" ] || fail "$1: expected '$2', got '$3'"
}

# ---- the tables -------------------------------------------------------------------------------
# row TABLE KEY: the row of TABLE whose first column is KEY, tab-separated.
row() { msiinfo export "$msi" "$1" | awk -F'\t' -v k="$2" '$1 == k' | tr -d '\r'; }
tables=$(msiinfo tables "$msi")
for t in File Component Feature FeatureComponents Directory Registry Upgrade AppSearch \
  RegLocator LaunchCondition Property Media; do
  grep -qx "$t" <<<"$tables" || fail "table $t missing"
done
expect "ProductVersion" "ProductVersion	$version" "$(row Property ProductVersion)"
expect "UpgradeCode" "UpgradeCode	{$upgrade_code}" "$(row Property UpgradeCode)"
expect "ALLUSERS (per machine)" "ALLUSERS	1" "$(row Property ALLUSERS)"
expect "summary template" "Template: $template" "$(msiinfo suminfo "$msi" | grep '^Template:')"
# No self-registration and no custom actions: everything the package does is in its tables.
for t in SelfReg CustomAction; do
  n=$(msiinfo export "$msi" "$t" 2>/dev/null | tail -n +4 | grep -c . || true)
  expect "rows in $t" 0 "$n"
done
# Every component in the registry view of the package's architecture (attribute 256: 64-bit).
other=$(msiinfo export "$msi" Component | tail -n +4 | awk -F'\t' -v a="$bit64" 'int($4 / 256) % 2 != a' | cut -f1)
expect "components of the other architecture" "" "$other"
pictures=$(find assets/Kastrel -type f \( -name '*.gif' -o -name '*.bmp' \) | wc -l)
files=$(msiinfo export "$msi" File | tail -n +4 | grep -c .)
expect "files in the package" $((pictures + 8)) "$files"
# The monitoring service through the service tables (no custom action): installed to start
# with Windows and started at the installation, stopped on an upgrade and a removal, removed
# with the package; on one
# architecture only (the 32-bit package installs it on 32-bit Windows).
expect "ServiceInstall" "MonitorService	ver2-monitor	Ver2 monitoring service	16	2	1	--service	Monitor" \
  "$(row ServiceInstall MonitorService | cut -f1-6,11-12)"
expect "ServiceControl" "MonitorControl	ver2-monitor	163		1	Monitor" "$(row ServiceControl MonitorControl)"
expect "the service's architecture" "$([ "$bit64" = 1 ] && echo VersionNT64 || echo 'NOT VersionNT64')" \
  "$(row Component Monitor | cut -f5)"
expect "major upgrade removes the older product" "RemoveExistingProducts" \
  "$(row InstallExecuteSequence RemoveExistingProducts | cut -f1)"

# ---- under Wine -------------------------------------------------------------------------------
"$wine" wineboot.exe --init >/dev/null 2>&1 || true
# The first boot of a prefix goes on in the background after wineboot returns; until its server
# has ended, a service the installer creates cannot be opened (error 1060, and the
# installation rolls back). Windows has no such state: waited for.
"$wineserver" -w
drive_c=$WINEPREFIX/drive_c
pkg=$drive_c/pkg
mkdir -p "$pkg"
cp "$msi" "$pkg/new.msi"
cp tests/windows/control/host.vbs "$pkg/host.vbs"
# The first script host of a prefix registers the scripting type libraries: done before the
# snapshots, which are to show only what the package does.
echo "' nothing" >"$pkg/nothing.vbs"
"$wine" cscript.exe //B 'C:\pkg\nothing.vbs' >/dev/null 2>&1 || true
printf 'Ver2 %s: the README of the release before\n' "$old_version" >"$tmp/old-readme.md"
scripts/build-msi.sh "$arch" "$build" --version "$old_version" --readme "$tmp/old-readme.md" \
  -o "$pkg/old.msi" >/dev/null

# msiexec ARGS...: a silent msiexec run with a log; prints its exit code.
msiexec() {
  local rc=0
  "$wine" msiexec "$@" /qn /l*v 'C:\pkg\msiexec.log' >/dev/null 2>&1 || rc=$?
  echo "$rc"
}
# snapshot NAME [full]: the registry as sorted lines "KEY<tab>VALUE" ("KEY<tab>" for a key
# without values) and the files of drive C: with their sizes, apart from the packages, the
# temporary folders and the installer's logs. A full snapshot holds all of HKLM\Software and
# HKCU\Software (for the comparisons after a removal); the others only the keys the package
# writes, which is much faster to export.
light_roots=(
  'HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall'
  'HKEY_LOCAL_MACHINE\Software\Ver2'
  'HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{3AE04E64-11CF-4846-8BFA-357477CE2D54}'
  'HKEY_LOCAL_MACHINE\Software\Classes\Ver2.Ver2'
  'HKEY_LOCAL_MACHINE\Software\Classes\Ver2.Ver2.2'
  'HKEY_LOCAL_MACHINE\Software\Classes\TypeLib\{F2471D0F-4937-4374-A036-66E0EFDE411D}'
  'HKEY_LOCAL_MACHINE\Software\Classes\Interface\{0AB335ED-C729-48B2-89FC-3E1AD0B06A2A}'
  'HKEY_LOCAL_MACHINE\Software\Classes\Interface\{84CD6F1C-695A-405F-BDFF-41A993CDD1D7}'
)
snapshot() {
  local name=$1 root roots=("${light_roots[@]}")
  [ "${2:-}" != full ] || roots=('HKEY_LOCAL_MACHINE\Software' 'HKEY_CURRENT_USER\Software')
  : >"$tmp/$name.reg"
  for root in "${roots[@]}"; do
    rm -f "$pkg/export.reg"
    "$wine" regedit /E 'C:\pkg\export.reg' "$root" >/dev/null 2>&1 || true
    if [ "${2:-}" = full ]; then
      # The Software roots always exist: an export that wrote nothing failed (seen once while
      # the prefix's server was ending), and is tried again rather than read as all keys lost.
      for _ in 1 2 3; do
        [ -f "$pkg/export.reg" ] && break
        sleep 1
        "$wine" regedit /E 'C:\pkg\export.reg' "$root" >/dev/null 2>&1 || true
      done
      [ -f "$pkg/export.reg" ] || fail "snapshot $name: regedit could not export $root"
    fi
    [ -f "$pkg/export.reg" ] || continue  # a key that is not there
    iconv -f UTF-16 -t UTF-8 "$pkg/export.reg" | tr -d '\r' |
      awk '
        /^\[/ { if (key != "" && !vals) print key "\t"; key = $0; vals = 0; cont = 0; next }
        cont { line = line $0; if (line !~ /\\$/) { print key "\t" line; cont = 0 } ; next }
        /^"|^@/ { vals = 1; line = $0; if (line ~ /\\$/) { cont = 1 } else print key "\t" line }
        END { if (key != "" && !vals) print key "\t" }' >>"$tmp/$name.reg"
  done
  rm -f "$pkg/export.reg"
  # Wine writes the network cards and its temporary system parameters anew at every start.
  grep -vF -e '\Windows NT\CurrentVersion\NetworkCards\' -e '\Software\Wine\Temporary System Parameters\' \
    "$tmp/$name.reg" | LC_ALL=C sort >"$tmp/$name.sorted" || true
  mv "$tmp/$name.sorted" "$tmp/$name.reg"
  (cd "$drive_c" && find . \( -path ./pkg -o -ipath '*/temp' \) -prune -o -printf '%p\t%s\n' |
    LC_ALL=C sort) >"$tmp/$name.files"
}
# entries NAME: the product entries of this package's product in the list of installed programs.
entries() {
  grep -F '\CurrentVersion\Uninstall\' "$tmp/$1.reg" |
    grep -cF "\"DisplayName\"=\"$product\"" || true
}
# value NAME KEY VALUENAME: the data of a string value in a snapshot.
value() {
  grep -F "[$2]	\"$3\"=" "$tmp/$1.reg" | sed 's/^[^\t]*\t"[^"]*"="\(.*\)"$/\1/' | sed 's/\\\\/\\/g'
}
uninstall_key() {
  local code
  code=$(uuidgen --sha1 --namespace "$upgrade_code" --name "$1" | tr a-f A-F)
  echo "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{$code}"
}
# installed_files NAME DIR: the files below DIR (relative to drive C:) in a snapshot.
installed_files() {
  awk -F'\t' -v d="./$2/" 'index($1, d) == 1 && $2 != 4096 { print substr($1, length(d) + 1) }' \
    "$tmp/$1.files" | LC_ALL=C sort
}
# check_files DIR README: the install folder holds exactly the package's files, each equal to
# its source.
check_files() {
  local dir=$drive_c/$1 readme=$2 f
  local expected
  expected=$( (printf '%s\n' ver2.exe ver2-monitor.exe ver2.dll ver2.tlb README.md LICENSE.txt Parameter/Program.ini
    cd assets && find Kastrel -type f \( -name '*.gif' -o -name '*.bmp' \)) | LC_ALL=C sort)
  expect "files in $1" "$expected" "$(cd "$dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)"
  for f in ver2.exe ver2.dll ver2.tlb; do
    cmp -s "$dir/$f" "$build/bin/$f" || fail "$1/$f differs from the build's"
  done
  cmp -s "$dir/README.md" "$readme" || fail "$1/README.md is not $readme"
  cmp -s "$dir/Parameter/Program.ini" examples/install/Parameter/Program.ini ||
    fail "$1/Parameter/Program.ini differs"
  for f in assets/Kastrel/*; do
    cmp -s "$dir/Kastrel/${f##*/}" "$f" || fail "$1/Kastrel/${f##*/} differs"
  done
}
# same_as_before_in BASE NAME [LEFT]: after a removal, the registry and drive C: are as in the
# snapshot BASE, apart from registry lines matching the extended regular expression LEFT. The installer keeps its own empty bookkeeping keys and its cache folder
# C:\windows\Installer, as Windows does.
same_as_before_in() {
  local base=$1 added removed left=${3:-^$}
  shift
  added=$(LC_ALL=C comm -13 "$tmp/$base.reg" "$tmp/$1.reg" | grep -vE "$left" |
    grep -vE '^\[HKEY_LOCAL_MACHINE\\Software\\(Classes\\Installer|Microsoft\\Windows\\CurrentVersion\\Installer)(\\[^]]*)?\]	$' || true)
  removed=$(LC_ALL=C comm -23 "$tmp/$base.reg" "$tmp/$1.reg")
  expect "registry entries left after $1" "" "$added"
  expect "registry entries lost by $1" "" "$removed"
  expect "files left or lost after $1" "" \
    "$(diff <(grep -v '^\./windows/Installer	' "$tmp/$base.files") \
      <(grep -v '^\./windows/Installer	' "$tmp/$1.files") || true)"
}

# default_value NAME KEY: the default value of a key in a snapshot.
default_value() {
  grep -F "[$2]	@=" "$tmp/$1.reg" | sed 's/^[^\t]*\t@="\(.*\)"$/\1/' | sed 's/\\\\/\\/g'
}
clsid='{3AE04E64-11CF-4846-8BFA-357477CE2D54}'
inproc_key="HKEY_LOCAL_MACHINE\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"
# registration NAME DIR: the keys of the control's class, ProgIDs, type library and interfaces
# in a snapshot, with the folder DIR (with or without its trailing backslash) written as
# <folder>.
registration() {
  grep -F -e "$clsid" -e '\Classes\Ver2.Ver2' -e '{F2471D0F-4937-4374-A036-66E0EFDE411D}' \
    -e '{0AB335ED-C729-48B2-89FC-3E1AD0B06A2A}' -e '{84CD6F1C-695A-405F-BDFF-41A993CDD1D7}' \
    "$tmp/$1.reg" | grep -vF '\Installer\' | sed 's/\\\\/\\/g' |
    awk -v d="${2%\\}" '{ while ((i = index($0, d)) > 0) $0 = substr($0, 1, i - 1) "<folder>" substr($0, i + length(d))
                         sub(/<folder>\\"$/, "<folder>\"") ; print }' || true
}
# host NAME FOLDER [RELEASE]: the script host (tests/windows/control/host.vbs, under host_wine
# when set, else the prefix's own loader) with FOLDER as Verzeichnis; its answers in $tmp/NAME.answers, and in $tmp/NAME.boxes the number of message
# boxes the control showed (Wine's dialog trace: without a display a box closes at once, so
# the trace is what tells that the control reported a failure).
host() {
  local name=$1 folder=$2 release=${3:-} answers
  WINEDEBUG=+dialog "${host_wine:-$wine}" cscript.exe //B 'C:\pkg\host.vbs' "$folder" "$name.txt" $release \
    2>"$tmp/$name.trace" >/dev/null || true
  grep -c 'ParseTemplate32 DIALOG' "$tmp/$name.trace" >"$tmp/$name.boxes" || true
  answers=$(find "$drive_c/users" -name "$name.txt" | head -n 1)
  if [ -n "$answers" ]; then tr -d '\r' <"$answers" >"$tmp/$name.answers"; else : >"$tmp/$name.answers"; fi
}
# served NAME FOLDER: the host created the control and read back what it set.
served() {
  expect "answers of the script host ($1)" "created=_Ver2
Verzeichnis=$2
Temp=2
BildInit=True
BildShow=True
released=yes" "$(cat "$tmp/$1.answers")"
  expect "message boxes of the control with Verzeichnis $2 ($1)" 0 "$(cat "$tmp/$1.boxes")"
}

program_files='Program Files/Ver2'
mkdir "$drive_c/Prüfstand Linie 2"
# The administrator's own copy of the control, which regsvr32 registers further down.
mkdir "$drive_c/Alter Ort"
cp "$build/bin/ver2.dll" "$drive_c/Alter Ort/ver2.dll"
default_folder='C:\Program Files\Ver2\'
ver2_key='HKEY_LOCAL_MACHINE\Software\Ver2'
snapshot before full

# fresh_server: the prefix's server ended and started again, kept until it is ended again, so
# that the services stay up without a program running; the service's values file removed.
values_file=$drive_c/ProgramData/Ver2/Monitor/MBDiagValues.ini
fresh_server() {
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -p
  rm -f "$values_file"
}
# service_writes WHEN: the service runs and writes its values file.
service_writes() {
  "$wine" sc query ver2-monitor 2>/dev/null | grep -q 'STATE.*RUNNING' ||
    fail "the service does not run $1"
  for _ in $(seq 100); do
    [ -f "$values_file" ] && break
    sleep 0.2
  done
  grep -q '^NO_OF_MESSAGES=' "$values_file" 2>/dev/null || fail "the service wrote no values file $1"
  "$wineserver" -k 2>/dev/null || true
}

# The release before, then this one over it: one product entry, this version's files. The
# installation itself starts the service (under a server that stays, it is neither ended with
# the installer nor started by a new server's boot).
fresh_server
expect "install of $old_version" 0 "$(msiexec /i 'C:\pkg\old.msi')"
service_writes "after the installation"
snapshot old
expect "product entries after installing $old_version" 1 "$(entries old)"
expect "DisplayVersion of $old_version" "$old_version" \
  "$(value old "$(uninstall_key "$old_version")" DisplayVersion)"
cmp -s "$drive_c/$program_files/README.md" "$tmp/old-readme.md" || fail "$old_version: README"
# The plant changes the monitor's configuration; the upgrade keeps it.
monitor_ini=$drive_c/ProgramData/Ver2/ver2-monitor.ini
grep -q '^\[prometheus\]' "$monitor_ini" || fail "$old_version: no default ver2-monitor.ini"
printf '[ups]\nwarn_below = 35\n' >>"$monitor_ini"

fresh_server
expect "upgrade to $version" 0 "$(msiexec /i 'C:\pkg\new.msi')"
service_writes "after the upgrade"  # the old one stopped, the new one started
snapshot new
expect "product entries after the upgrade" 1 "$(entries new)"
expect "DisplayVersion after the upgrade" "$version" \
  "$(value new "$(uninstall_key "$version")" DisplayVersion)"
expect "$old_version's entry after the upgrade" "" \
  "$(grep -F "[$(uninstall_key "$old_version")]" "$tmp/new.reg" || true)"
check_files "$program_files" README.md
grep -q '^warn_below = 35$' "$monitor_ini" || fail "the upgrade did not keep the changed ver2-monitor.ini"
# The installed service starts with Windows: after a restart of the prefix.
fresh_server
"$wine" wineboot.exe --restart >/dev/null 2>&1 || true
service_writes "after a restart"
expect "InstallFolder" "$default_folder" "$(value new "$ver2_key" InstallFolder)"
expect "Version" "$version" "$(value new "$ver2_key" Version)"
expect "the control's server" "${default_folder}ver2.dll" "$(default_value new "$inproc_key")"

# A script host creates the control by its ProgID and finds the installed pictures and the
# sample parameter file; against a folder without them the control reports failures.
host installed "$default_folder"
served installed "$default_folder"
host nowhere 'C:\Nirgendwo\'
[ "$(cat "$tmp/nowhere.boxes")" -gt 0 ] || fail "no message box for a folder without pictures"

# The same package again: nothing changes, still one entry. A repair puts back a lost file.
expect "second install of $version" 0 "$(msiexec /i 'C:\pkg\new.msi')"
snapshot again
expect "product entries after a second install" 1 "$(entries again)"
# (the installer notes the package's folder once more among the product's sources)
expect "registry after a second install" "" \
  "$(diff <(grep -vF '\SourceList' "$tmp/new.reg") <(grep -vF '\SourceList' "$tmp/again.reg") || true)"
rm "$drive_c/$program_files/Kastrel/KastrelVer2_800.bmp"
expect "repair" 0 "$(msiexec /i 'C:\pkg\new.msi' REINSTALL=ALL REINSTALLMODE=omus)"
check_files "$program_files" README.md

# An older package does not install over a newer one.
rc=$(msiexec /i 'C:\pkg\old.msi')
[ "$rc" != 0 ] || fail "a downgrade to $old_version installed"
snapshot downgrade
expect "product entries after a refused downgrade" 1 "$(entries downgrade)"
check_files "$program_files" README.md

expect "removal" 0 "$(msiexec /x 'C:\pkg\new.msi')"
snapshot removed full
same_as_before_in before removed
"$wine" sc query ver2-monitor >/dev/null 2>&1 && fail "the service is left after the removal"
"$wine" reg query 'HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\ver2-monitor' \
  >/dev/null 2>&1 && fail "the Event Log source is left after the removal"

# A folder of the administrator's choice, with blanks and non-ASCII characters; the upgrade
# keeps it without being told again (the package reads it back from its registry value).
# The folder above it is the administrator's (the installer leaves a parent it had to create).
folder='C:\Prüfstand Linie 2\Ver2 Größe\'
expect "install of $old_version into '$folder'" 0 \
  "$(msiexec /i 'C:\pkg\old.msi' "INSTALLFOLDER=$folder")"
expect "upgrade in '$folder'" 0 "$(msiexec /i 'C:\pkg\new.msi')"
snapshot custom
expect "product entries after the upgrade in '$folder'" 1 "$(entries custom)"
check_files 'Prüfstand Linie 2/Ver2 Größe' README.md
expect "InstallFolder" "$folder" "$(value custom "$ver2_key" InstallFolder)"
[ ! -e "$drive_c/$program_files" ] || fail "files in $program_files with INSTALLFOLDER set"
expect "removal from '$folder'" 0 "$(msiexec /x 'C:\pkg\new.msi')"
snapshot custom-removed full
same_as_before_in before custom-removed

# A control that regsvr32 registered from another folder: the package takes the class over
# with exactly the keys the control registers itself, its own path in them.
rc=0
"$wine" regsvr32.exe /s 'C:\Alter Ort\ver2.dll' >/dev/null 2>&1 || rc=$?
expect "regsvr32 of C:\\Alter Ort\\ver2.dll" 0 "$rc"
snapshot regsvr32
expect "install over the registration by regsvr32" 0 "$(msiexec /i 'C:\pkg\new.msi')"
snapshot over
[ -n "$(registration regsvr32 'C:\Alter Ort')" ] || fail "regsvr32 registered nothing"
expect "the package's registration against the control's own" \
  "$(registration regsvr32 'C:\Alter Ort')" "$(registration over "$default_folder")"
expect "the control's server after the install" "${default_folder}ver2.dll" \
  "$(default_value over "$inproc_key")"
host over "$default_folder"
served over "$default_folder"

# Removal while a script host holds the control: the registration goes completely, the host
# keeps its control, and what the installer could not delete at once goes at the restart.
rm -f "$tmp/held.answers"
WINEDEBUG=-all "$wine" cscript.exe //B 'C:\pkg\host.vbs' "$default_folder" held.txt release.txt \
  >/dev/null 2>&1 &
holder=$!
held=
for _ in $(seq 600); do  # a guard against hanging: the host answers within seconds
  held=$(find "$drive_c/users" -name held.txt | head -n 1)
  [ -n "$held" ] && grep -q '^held=yes' "$held" && break
  held=
  sleep 0.5
done
[ -n "$held" ] || fail "the script host did not take the control"
rc=$(msiexec /x 'C:\pkg\new.msi')
case "$rc" in
  0) echo "msi.sh ($arch): removal while the control is held: done at once" ;;
  $((3010 % 256))) echo "msi.sh ($arch): removal while the control is held: done, restart required" ;;
  *) fail "removal while the control is held: exit code $rc" ;;
esac
snapshot held-removed
expect "registration left while the control is held" "" "$(registration held-removed "$default_folder")"
expect "product entries after the removal" 0 "$(entries held-removed)"
touch "$(dirname "$held")/release.txt"
wait "$holder" || true
expect "the held control after the removal" "Temp after=5
released=yes" "$(tr -d '\r' <"$held" | tail -n 2)"
rm -f "$(dirname "$held")"/held.txt "$(dirname "$held")"/release.txt
"$wine" wineboot.exe --restart >/dev/null 2>&1 || true  # the deletions put off till the restart
# Wine's installer leaves a file in use where Windows deletes it at the restart: the held
# control's library, and with it its folder. Nothing else may stay.
if [ -e "$drive_c/$program_files/ver2.dll" ]; then
  echo "msi.sh ($arch): Wine left the held $program_files/ver2.dll (Windows deletes it at the restart)"
  rm "$drive_c/$program_files/ver2.dll"
  rmdir "$drive_c/$program_files" || true
fi
snapshot restarted full
# regsvr32 registered the interfaces in the other registry view as well (Wine's type library
# registration writes both); the package owns only its own view's, so those stay.
same_as_before_in before restarted \
  '^\[HKEY_LOCAL_MACHINE\\Software\\(Classes\\Wow6432Node|Wow6432Node\\Classes)\\Interface\\\{(0AB335ED-C729-48B2-89FC-3E1AD0B06A2A|84CD6F1C-695A-405F-BDFF-41A993CDD1D7)\}'


# Both architectures on one 64-bit Windows: the ProgIDs and the type library's shared entry
# belong to both packages, so removing the 64-bit one leaves the 32-bit control working.
if [ -n "$x86_build" ]; then
  cp "$x86_build/msi/Ver2-$version-x86.msi" "$pkg/x86.msi"
  expect "install of the 64-bit package" 0 "$(msiexec /i 'C:\pkg\new.msi')"
  expect "install of the 32-bit package beside it" 0 "$(msiexec /i 'C:\pkg\x86.msi')"
  expect "removal of the 64-bit package" 0 "$(msiexec /x 'C:\pkg\new.msi')"
  x86_folder='C:\Program Files (x86)\Ver2\'
  host_wine=/usr/lib/wine/wine host both "$x86_folder"
  served both "$x86_folder"
  expect "removal of the 32-bit package" 0 "$(msiexec /x 'C:\pkg\x86.msi')"
  snapshot both-removed
  # Wine keeps the two registry views apart where Windows shares them (the ProgIDs below
  # HKEY_CLASSES_ROOT): the 64-bit view's copy of the shared entries stays when the 32-bit
  # package, their last owner, goes. Anything else is a fault.
  expect "registration left after removing both" "" \
    "$(registration both-removed "$default_folder" | grep -vE '^\[HKEY_LOCAL_MACHINE\\Software\\Classes\\Ver2\.Ver2(\.2)?(\\CLSID|\\CurVer)?\]')"
  expect "product entries after removing both" 0 "$(entries both-removed)"
  for d in "Program Files/Ver2" "Program Files (x86)/Ver2"; do
    [ ! -e "$drive_c/$d" ] || fail "$d left after removing both packages"
  done
  echo "msi.sh ($arch): beside the 32-bit package: checked"
fi

if [ "$failures" -gt 0 ]; then
  echo "msi.sh ($arch): $failures checks failed; the last installer log:" >&2
  tail -n 30 "$pkg/msiexec.log" >&2 || true
  exit 1
fi
echo "msi.sh ($arch): the package installs, serves a script host, upgrades, repairs and uninstalls cleanly"
