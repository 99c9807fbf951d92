#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The registered control under Wine, through real clients:
#  1. regsvr32 registers bin/ver2.dll and unregisters it; the registry (all of
#     HKEY_CLASSES_ROOT, exported before and after) gains exactly the keys of
#     control/registry.expected and holds nothing of them after unregistering;
#  2. a C++ host (ver2_win_control_host.exe) calls Invoke by raw dispatch id and reads the type
#     information;
#  3. a host program checks the control is a guest in its process (control/guest_host.cpp):
#     a thread that used it ends, COM can unload it, the thread's apartment is left alone;
#  4. a VBScript host under cscript //B creates the control by ProgID and plays each
#     control/*.ver2 script (put and get lines), writing its answers to a file through
#     Scripting.FileSystemObject; the answers must be those of the Linux program playing the
#     same script on the same files.
#
#   tests/windows/control.sh LINUX_VER2 WINDOWS_BUILD_DIR
#
# Needs WINEPREFIX (scripts/test-windows.sh makes one). Leaves the control registered.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
linux_ver2=$(realpath "$1")
win_build=$(realpath "$2")
wine=${VER2_WINE:-/usr/lib/wine/wine64}
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
drive_c=$WINEPREFIX/drive_c
dll="Z:$(sed 's|/|\\|g' <<<"$win_build/bin/ver2.dll")"
work=$(mktemp -d "${TMPDIR:-/tmp}/ver2-control.XXXXXX")
trap 'rm -rf "$work" "$drive_c/ver2-control"' EXIT
failed=0
fail() {
  echo "control: $*" >&2
  failed=1
}

# --- 0. one file to ship --------------------------------------------------------------------
# The runtime is linked in: the library imports only the system's own libraries, and exports
# exactly the four entry points under their plain names.
objdump=x86_64-w64-mingw32-objdump
system_dlls=" advapi32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll user32.dll "
for imported in $("$objdump" -p "$win_build/bin/ver2.dll" | sed -n 's/^[[:space:]]*DLL Name: //p' |
  tr '[:upper:]' '[:lower:]'); do
  [[ "$system_dlls" == *" $imported "* ]] || fail "ver2.dll imports $imported, which is not the system's"
done
exports=$("$objdump" -p "$win_build/bin/ver2.dll" |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "DllCanUnloadNow DllGetClassObject DllRegisterServer DllUnregisterServer " ] ||
  fail "ver2.dll exports '$exports', not the four entry points"

# --- 1. registration ------------------------------------------------------------------------
export_classes() {  # the whole of HKEY_CLASSES_ROOT as UTF-8 lines
  "$wine" regedit /E "Z:$work/export.reg" HKEY_CLASSES_ROOT
  iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$1"
}
"$wine" regsvr32 /s /u "$dll" || true  # a registration left by an earlier run
export_classes "$work/before.txt"
"$wine" regsvr32 /s "$dll" || fail "regsvr32 could not register $dll"
export_classes "$work/registered.txt"
dll_reg=$(sed 's|\\|\\\\|g' <<<"$dll")
dir_reg=${dll_reg%\\\\ver2.dll}
diff --unchanged-group-format= --old-group-format='removed: %<' --new-group-format='%>' \
  "$work/before.txt" "$work/registered.txt" | sed -e "s|$(sed 's|[\\.]|\\&|g' <<<"$dll_reg")|@DLL@|g" \
  -e "s|$(sed 's|[\\.]|\\&|g' <<<"$dir_reg")|@DIR@|g" >"$work/added.txt" || true
# The expected keys are those of a 64-bit library in a 64-bit prefix; a 32-bit library (in a
# 32-bit prefix) has its type library under win32, and there is no second registry view.
expected=$here/control/registry.expected
if "$objdump" -f "$win_build/bin/ver2.dll" | grep -q 'pei-i386'; then
  awk -v RS= -v ORS='\n\n' '!/\\Wow6432Node\\/' "$expected" | sed -e '$d' -e 's/\\win64]$/\\win32]/' >"$work/expected.txt"
  expected=$work/expected.txt
fi
if ! diff -u <(cat -s "$expected") <(cat -s "$work/added.txt") >"$work/registry.diff"; then
  fail "registering wrote other keys than control/registry.expected (for this architecture):"
  cat "$work/registry.diff" >&2
fi
"$wine" regsvr32 /s /u "$dll" || fail "regsvr32 /u failed"
export_classes "$work/unregistered.txt"
if ! diff -q "$work/before.txt" "$work/unregistered.txt" >/dev/null; then
  fail "unregistering left keys behind:"
  diff "$work/before.txt" "$work/unregistered.txt" | head -n 20 >&2
fi
"$wine" regsvr32 /s "$dll" || fail "regsvr32 could not register $dll again"
echo "control: regsvr32 registers exactly the expected keys and removes them all"

# --- 1b. both architectures -------------------------------------------------------------------
# With VER2_CONTROL_OTHER_BUILD naming the 32-bit build (in this 64-bit prefix): the class keys
# are per architecture, the ProgIDs one for both, so unregistering either control keeps them
# while the other is registered, and removes them with the last one.
if [ -n "${VER2_CONTROL_OTHER_BUILD:-}" ]; then
  other_dll="Z:$(sed 's|/|\\|g' <<<"$(realpath "$VER2_CONTROL_OTHER_BUILD")/bin/ver2.dll")"
  other_wine=/usr/lib/wine/wine
  progid() { "$wine" reg query 'HKCR\Ver2.Ver2\CLSID' >/dev/null 2>&1 && echo kept || echo gone; }
  "$other_wine" regsvr32 /s "$other_dll" || fail "regsvr32 (32-bit) could not register $other_dll"
  "$other_wine" regsvr32 /s /u "$other_dll" || fail "regsvr32 /u (32-bit) failed"
  [ "$(progid)" = kept ] || fail "unregistering the 32-bit control removed the ProgIDs of the 64-bit one"
  "$other_wine" regsvr32 /s "$other_dll" || fail "regsvr32 (32-bit) could not register $other_dll"
  "$wine" regsvr32 /s /u "$dll" || fail "regsvr32 /u failed"
  [ "$(progid)" = kept ] || fail "unregistering the 64-bit control removed the ProgIDs of the 32-bit one"
  "$other_wine" regsvr32 /s /u "$other_dll" || fail "regsvr32 /u (32-bit) failed"
  [ "$(progid)" = gone ] || fail "the ProgIDs stayed after both controls were unregistered"
  "$wine" regsvr32 /s "$dll" || fail "regsvr32 could not register $dll again"
  echo "control: both architectures: unregistering one keeps the ProgIDs for the other, the last removes them"
fi

# --- 2. the C++ host ------------------------------------------------------------------------
"$wine" "$win_build/bin/ver2_win_control_host.exe" --gtest_brief=1 || fail "the C++ host failed"

# --- 3. a guest in the host's process ---------------------------------------------------------
base_win="Z:$(sed 's|/|\\|g' <<<"$root/examples/install/")"
for guest in thread-exit unload apartment; do
  timeout 60 "$wine" "$win_build/bin/ver2_win_guest_host.exe" "$guest" "$base_win" | tr -d '\r' ||
    fail "the guest host's case $guest failed"
done

# --- 4. the VBScript host against the Linux program -----------------------------------------
# The files both play on: the sample installation and a values file written just now, on the
# prefix's drive C, which the Linux program reaches through VER2_DRIVE_C.
case_dir=$drive_c/ver2-control
mkdir -p "$case_dir/values"
cp -r "$root/examples/install" "$case_dir/install"
cp "$root/examples/values/MBDiagValues.ini" "$case_dir/values/"
temp_dir='C:\ver2-control\values'
# A script host takes its environment from the user's registry, as on Windows.
"$wine" reg add 'HKCU\Environment' /v Temp /d "$temp_dir" /f >/dev/null

# Writes the VBScript that plays a `put`/`get` script on one new control.
to_vbs() {
  cat <<'EOF'
Set fso = CreateObject("Scripting.FileSystemObject")
' Each answer is appended on its own (the control appends its reports to the same file).
Sub Put(line)
  Set f = fso.OpenTextFile(WScript.Arguments(0), 8, True)
  f.WriteLine line
  f.Close
End Sub
Function Json(v)
  Select Case VarType(v)
    Case vbBoolean: If v Then Json = "true" Else Json = "false"
    Case vbString: Json = """" & Replace(Replace(v, "\", "\\"), """", "\""") & """"
    Case Else: Json = CStr(v)
  End Select
End Function
Sub Answer(name, v)
  Put "{""get"":""" & name & """,""value"":" & Json(v) & "}"
End Sub
On Error Resume Next
Set v = CreateObject("Ver2.Ver2")
If Err.Number <> 0 Then Put "CreateObject failed: " & Err.Number
EOF
  local cmd name value
  while read -r cmd name value; do
    case "$cmd" in
      put)
        case "$name" in
          Verzeichnis) value="\"$value\"" ;;
        esac
        printf 'Err.Clear\nv.%s = %s\nIf Err.Number <> 0 Then Put "{""error""}"\n' \
          "$name" "$value"
        ;;
      get)
        printf 'Err.Clear\nx = v.%s\nIf Err.Number <> 0 Then Put "{""error""}" Else Answer "%s", x\n' \
          "$name" "$name"
        ;;
    esac
  done < <(grep -E '^(put|get) ' "$1")
}

as_json() {  # a report line of the log as the Linux program prints it
  sed -E '/^\{/!{s/\\/\\\\/g; s/"/\\"/g; s/.*/{"report":"&"}/}'
}

for case_file in "$here"/control/*.ver2; do
  name=$(basename "$case_file" .ver2)
  to_vbs "$case_file" >"$work/$name.vbs"
  touch "$case_dir/values/MBDiagValues.ini"
  # The control's reports go to the same file as the answers, in their order.
  "$wine" reg add 'HKCU\Environment' /v VER2_REPORT_LOG /d "Z:$work/$name.win" /f >/dev/null
  "$wine" cscript //B //Nologo "Z:$work/$name.vbs" "Z:$work/$name.win" ||
    fail "$name: cscript ended with $?"
  touch "$case_dir/values/MBDiagValues.ini"
  { echo "env Temp=$temp_dir"; grep -E '^(put|get) ' "$case_file"; } |
    VER2_DRIVE_C=$drive_c "$linux_ver2" run - 2>/dev/null |
    sed -E 's/^\{"error":.*/{"error"}/' >"$work/$name.linux" || true
  tr -d '\r' <"$work/$name.win" | as_json >"$work/$name.json"
  # A case may list the differences Wine is known to cause (NAME.wine: diff's lines, after
  # comment lines starting with #).
  diff "$work/$name.linux" "$work/$name.json" >"$work/$name.diff" || true
  expected=/dev/null
  [ -f "${case_file%.ver2}.wine" ] && expected=${case_file%.ver2}.wine
  if [ ! -s "$work/$name.win" ]; then
    fail "$name: the VBScript host wrote nothing"
  elif ! diff <(grep -v '^#' "$expected") "$work/$name.diff" >/dev/null; then
    fail "$name: the VBScript host's answers differ from the Linux program's (- Linux, + Windows):"
    diff -u "$work/$name.linux" "$work/$name.json" >&2 || true
  else
    echo "control: $name.ver2 through cscript answers as on Linux ($(wc -l <"$work/$name.linux") answers)"
  fi
done
"$wine" reg delete 'HKCU\Environment' /v Temp /f >/dev/null 2>&1 || true
"$wine" reg delete 'HKCU\Environment' /v VER2_REPORT_LOG /f >/dev/null 2>&1 || true
exit "$failed"
