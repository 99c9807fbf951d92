#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Puts the licence line "SPDX-License-Identifier: Apache-2.0" into the first lines of every source
# file of the tree that lacks it, in the comment form of the file's language: `//` for C, C++,
# QML, JavaScript and IDL; `#` for CMake, shell, Python, systemd units, pkg-config templates and
# YAML (after a shebang line); `<!-- -->` for XML (Qt forms, WiX; after the XML declaration).
# Running it again changes nothing.
#
#   tools/spdx-headers.sh           add the line where it is missing
#   tools/spdx-headers.sh --check   only name the files without it (exit 1 when there are any)
#
# The files are the ones git tracks or would track (without git: every file outside build
# trees). Data files (pictures, values and profile files, driver scripts and their fixtures,
# Markdown) are not source and are left as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *)
    echo "spdx-headers.sh: unknown option '$1' (use --check or nothing)" >&2
    exit 2
    ;;
esac

line="SPDX-License-Identifier: Apache-2.0"

# The comment form for a file: slash, hash, xml, or nothing for a file that is not source.
form_of() {
  local f=$1 name=${1##*/}
  case "$name" in
    *.cpp | *.cc | *.cxx | *.c | *.h | *.hpp | *.qml | *.js | *.idl) echo slash ;;
    CMakeLists.txt | *.cmake | *.cmake.in | *.sh | *.py | *.service | *.service.in | *.timer | \
      *.pc.in | *.yml | *.yaml) echo hash ;;
    *.ui | *.wxs | *.wxi) echo xml ;;
    *.*) ;;
    *)
      # A program without an extension: source when it starts with a shebang.
      if [ -f "$f" ] && [ "$(head -c 2 "$f")" = "#!" ]; then echo hash; fi
      ;;
  esac
}

list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && git ls-files >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path './build*' -prune -o -path './.git' -prune -o -type f -print | sed 's|^\./||'
  fi
}

missing=()
while IFS= read -r f; do
  [ -f "$f" ] && [ ! -L "$f" ] || continue
  form=$(form_of "$f")
  [ -n "$form" ] || continue
  # The line counts within the first five lines (after a shebang or an XML declaration).
  head -n 5 "$f" | grep -q "$line" && continue
  if [ "$check" = 1 ]; then
    missing+=("$f")
    continue
  fi
  case "$form" in
    slash) text="// $line" ;;
    hash) text="# $line" ;;
    xml) text="<!-- $line -->" ;;
  esac
  first=$(head -n 1 "$f")
  tmp=$(mktemp "$f.spdx-XXXXXX")
  if { [ "$form" = hash ] && [[ "$first" == '#!'* ]]; } ||
    { [ "$form" = xml ] && [[ "$first" == '<?xml'* ]]; }; then
    { printf '%s\n%s\n' "$first" "$text"; tail -n +2 "$f"; } >"$tmp"
  else
    { printf '%s\n' "$text"; cat "$f"; } >"$tmp"
  fi
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
  echo "spdx-headers.sh: added the licence line to $f"
done < <(list_files)

if [ "$check" = 1 ] && ((${#missing[@]})); then
  echo "These source files lack the line \"$line\" in their first lines:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  echo "tools/spdx-headers.sh adds it to each of them." >&2
  exit 1
fi
exit 0
