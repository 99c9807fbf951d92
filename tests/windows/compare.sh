#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs each driver script of tests/windows/cases/ through `ver2 run` twice, with the Linux
# program and with the Windows program under Wine, on the same files, and compares the two
# outputs (results, reports and dumps) with the paths mapped to one form.
#
#   tests/windows/compare.sh LINUX_VER2 WINDOWS_VER2_EXE [CASE...]
#
# With VER2_COMPARE_CONTROL naming ver2_win_control_run.exe, a third column plays each case
# on the registered control ver2.dll through IDispatch; what a host can see of it (the answers
# of `get`, refused calls, the reports; no dumps) must be exactly what the Windows program
# prints for the case on the screen the control sees (Wine's screen without a display, given
# to the program by a `screen` line first: the layout and so the picture names follow it).
#
# Needs WINEPREFIX (scripts/test-windows.sh makes one). A case is a `ver2 run` script in which
# $DIR stands for the case's directory and these lines act on the files between commands:
#   @write FILE       the lines up to @end become FILE (rewritten in place: same file)
#   @replace FILE     the lines up to @end go to a new file moved over FILE
#   @bytes FILE HEX   FILE holds exactly these bytes (pairs of hex digits, spaces allowed)
#   @age FILE MIN     FILE was last written MIN minutes ago
#   @cp1252 FILE      FILE (written as UTF-8) converted to Windows-1252
#   @bom FILE         a UTF-8 byte-order mark put before FILE's content
#   @utf16 FILE       FILE (UTF-8, with or without the mark) turned into UTF-16LE with its mark
#   @grow FILE MB     FILE made MB megabytes long (zeros after its content)
#   @chmod FILE MODE  FILE given the permissions MODE (444: read-only)
#   @remove FILE      @mkdir DIR      @pictures DIR (the project's picture set, copied)
#   @fifo FILE        FILE a named pipe (no writer)
#   @symlink FILE TO  FILE a symbolic link to TO (an absolute path, or relative to FILE's place)
#   @hold FILE        (Windows only) another process holds FILE open exclusively
# FILE is relative to $DIR; a FILE starting with c:/ lies on drive C, which is the Wine
# prefix's drive_c for both programs. "\n" in a written line ends it with CR LF instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_ver2=$(realpath "$1")
win_ver2=$(realpath "$2")
shift 2
control_run=${VER2_COMPARE_CONTROL:+$(realpath "$VER2_COMPARE_CONTROL")}
sides=(linux windows)
if [ -n "$control_run" ]; then
  sides+=(reference control)
  control_screen=$(env -u LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 "${VER2_WINE:-/usr/lib/wine/wine64}" \
    "$control_run" --screen | tr -d '\r')
fi
wine=${VER2_WINE:-/usr/lib/wine/wine64}
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix}"
drive_c=$WINEPREFIX/drive_c
out_dir=$(mktemp -d "${TMPDIR:-/tmp}/ver2-compare.XXXXXX")
[ -n "${VER2_COMPARE_KEEP:-}" ] && echo "compare: outputs kept in $out_dir" || trap 'rm -rf "$out_dir"' EXIT

cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("$here"/cases/*.ver2)

native() {  # the native path of a case's FILE
  case "$1" in
    c:/*) echo "$drive_c/${1#c:/}" ;;
    *) echo "$dir/$1" ;;
  esac
}

# Drives one program through one case: reads the case line by line, hands commands to the
# program and waits for each batch to be carried out (a `get Temp` marks its end) before
# acting on the files.
drive() {
  local side=$1 case_file=$2 out=$3 dir_text=$4
  local -a cmd
  if [ "$side" = linux ]; then
    cmd=(env -u VER2_CODEPAGE "VER2_DRIVE_C=$drive_c" "$linux_ver2" run -)
  elif [ "$side" = control ]; then
    cmd=(env -u LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 "$wine" "$control_run")
  else
    # Wine takes the ANSI code page and the charset of file names from the locale: pinned to
    # the one every Debian has (UTF-8 names, Windows-1252 as the ANSI code page).
    cmd=(env -u LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 "$wine" "$win_ver2" run -)
  fi
  local fifo
  fifo=$(mktemp -d "${TMPDIR:-/tmp}/ver2-fifo.XXXXXX")
  mkfifo "$fifo/in" "$fifo/out"
  "${cmd[@]}" <"$fifo/in" >"$fifo/out" 2>>"$out.stderr" &
  local pid=$! in_fd out_fd line pending=0 target="" mode="" body=""
  exec {in_fd}>"$fifo/in" {out_fd}<"$fifo/out"
  [ "$side" = reference ] && printf 'screen %s\n' "$control_screen" >&"$in_fd"
  sync() {
    [ "$pending" = 1 ] || return 0
    printf 'get Temp\n' >&"$in_fd"
    local reply
    while IFS= read -r -t 60 reply <&"$out_fd"; do
      case "$reply" in *'"get":"Temp"'*) break ;; esac
      printf '%s\n' "$reply" >>"$out"
    done
    pending=0
  }
  while IFS= read -r line || [ -n "$line" ]; do
    if [ -n "$mode" ]; then
      if [ "$line" = "@end" ]; then
        local f
        f=$(native "$target")
        if [ "$mode" = write ]; then
          mkdir -p "$(dirname "$f")" && printf '%s' "$body" >"$f"
        else
          mkdir -p "$(dirname "$f")" && printf '%s' "$body" >"$f.new" && mv -f "$f.new" "$f"
        fi
        mode=""
      else
        line=${line//\$DIR/$dir_text}
        if [[ "$line" == *'\n' ]]; then body+="${line%\\n}"$'\r\n'; else body+="$line"$'\n'; fi
      fi
      continue
    fi
    case "$line" in
      '#'* | '') continue ;;
      @*) sync ;;
    esac
    read -r -a w <<<"$line"
    case "${w[0]}" in
      @write | @replace) mode=${w[0]#@} target=${w[1]} body="" ;;
      # the hex on standard input (printf is built in): an argument has a limit of 128 KiB
      @bytes) printf '%s' "${w[*]:2}" | perl -e 'local $/; (my $h = <STDIN>) =~ s/\s//g; print pack("H*", $h)' \
        >"$(native "${w[1]}")" ;;
      @age) touch -d "-${w[2]} minutes" "$(native "${w[1]}")" ;;
      @cp1252) f=$(native "${w[1]}") && iconv -f UTF-8 -t WINDOWS-1252 "$f" >"$f.1252" &&
        mv -f "$f.1252" "$f" ;;
      @bom) f=$(native "${w[1]}") && { printf '\xEF\xBB\xBF'; cat "$f"; } >"$f.bom" &&
        mv -f "$f.bom" "$f" ;;
      @utf16) f=$(native "${w[1]}") && { printf '\xFF\xFE'; sed '1s/^\xEF\xBB\xBF//' "$f" |
        iconv -f UTF-8 -t UTF-16LE; } >"$f.u16" && mv -f "$f.u16" "$f" ;;
      @grow) truncate -s "${w[2]}M" "$(native "${w[1]}")" ;;
      @chmod) chmod "${w[2]}" "$(native "${w[1]}")" ;;
      @remove) rm -rf "$(native "${w[1]}")" ;;
      @mkdir) mkdir -p "$(native "${w[1]}")" ;;
      @fifo) mkfifo "$(native "${w[1]}")" ;;
      @symlink) ln -s "${w[2]}" "$(native "${w[1]}")" ;;
      @pictures) mkdir -p "$(native "${w[1]}")" && cp "$here"/../../assets/Kastrel/* "$(native "${w[1]}")" ;;
      @*) echo "compare: unknown line '$line' in $case_file" >&2; exit 2 ;;
      *)
        printf '%s\n' "${line//\$DIR/$dir_text}" >&"$in_fd"
        pending=1
        ;;
    esac
  done <"$case_file"
  sync
  exec {in_fd}>&-
  local reply
  while IFS= read -r -t 60 reply <&"$out_fd"; do printf '%s\n' "$reply" >>"$out"; done
  exec {out_fd}<&-
  wait "$pid" || true
  rm -rf "$fifo"
}

failed=0
for case_file in "${cases[@]}"; do
  name=$(basename "$case_file" .ver2)
  for side in "${sides[@]}"; do
    dir=$(mktemp -d "${TMPDIR:-/tmp}/ver2-case-äß€.XXXXXX")  # a name only wide calls reach
    rm -rf "$drive_c/Software.txt" "$drive_c/ServicePacks"
    if [ "$side" = linux ]; then dir_text=$dir; else dir_text="Z:${dir//\//\\}"; fi
    : >"$out_dir/$name.$side.raw"
    start=$(date +%s)
    drive "$side" "$case_file" "$out_dir/$name.$side.raw" "$dir_text"
    took=$(($(date +%s) - start))
    if [ "$took" -gt 30 ]; then
      echo "compare: $name ($side) took ${took}s: a refresh does not return promptly" >&2
      failed=1
    fi
    # One form of the paths: the case directory as <DIR>, drive C as c:, one separator.
    # Lines end with CR LF on Windows (standard output in text mode).
    DIR_TEXT=$dir_text DIR_JSON=${dir_text//\\/\\\\} DRIVE_C=$drive_c perl -pe '
      s/\r$//; s/\Q$ENV{DIR_JSON}\E/<DIR>/g; s/\Q$ENV{DIR_TEXT}\E/<DIR>/g; s/\Q$ENV{DRIVE_C}\E/c:/g;
      s{<DIR>/}{<DIR>\\\\}g' "$out_dir/$name.$side.raw" >"$out_dir/$name.$side" 2>/dev/null ||
      cp "$out_dir/$name.$side.raw" "$out_dir/$name.$side"
    # One field a line, numbered by output line, so a difference names its field.
    perl -ne 'chomp; my $n = $.; print "$n: $_\n" for split /,(?=")/' "$out_dir/$name.$side" \
      >"$out_dir/$name.$side.fields"
    rm -rf "$dir"
    echo "compare: $name ($side): $(wc -l <"$out_dir/$name.$side") lines in ${took}s"
  done
  # The differing fields; a case may list the ones Wine is known to cause (NAME.wine), each
  # with its reason in the case's comments, and nothing else may differ.
  diff "$out_dir/$name.linux.fields" "$out_dir/$name.windows.fields" |
    grep '^[<>]' >"$out_dir/$name.diff" || true
  expected=${case_file%.ver2}.wine
  if [ -f "$expected" ]; then grep -v '^#' "$expected" >"$out_dir/$name.expected"; else
    : >"$out_dir/$name.expected"; fi
  if cmp -s "$out_dir/$name.diff" "$out_dir/$name.expected"; then
    echo "compare: $name: same$([ -s "$out_dir/$name.expected" ] && echo " but for Wine's known differences")"
  else
    echo "compare: $name: DIFFERENT (< Linux, > Windows)" >&2
    diff "$out_dir/$name.expected" "$out_dir/$name.diff" >&2 || true
    failed=1
  fi
  if [ -n "$control_run" ]; then
    # The control against the Windows program on the same system: what a host sees, no dumps,
    # a refused call as one form.
    host_view() { grep -v '^{"dump"' "$1" | sed -E 's/^\{"error":.*/{"error"}/'; }
    if diff <(host_view "$out_dir/$name.reference") <(host_view "$out_dir/$name.control") \
      >"$out_dir/$name.control.diff"; then
      echo "compare: $name: the control answers as the Windows program on its screen, $control_screen ($(host_view "$out_dir/$name.control" | wc -l) lines)"
    else
      echo "compare: $name: the control DIFFERS from the Windows program (< program, > control)" >&2
      cat "$out_dir/$name.control.diff" >&2
      failed=1
    fi
  fi
done
rm -f "$drive_c/Software.txt"; rm -rf "$drive_c/ServicePacks"
exit $failed
