#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# A program's options as its --help lists them are the options its manual page describes: the
# tags of the page's OPTIONS section. A program with commands has one subsection per command
# (`.SS "PROGRAM COMMAND"`) holding that command's options; -h and --help, which every command
# takes, are described once, for the program.
#
#   manual-options.sh PAGE PROGRAM [COMMAND]... [-- PAGE PROGRAM [COMMAND]...]...
set -euo pipefail

# The options of a --help text on stdin: the first column of the lines that start with a dash.
help_options() {
  awk '/^[ \t]+-/ {
      sub(/^[ \t]+/, "")
      split($0, column, /  +/)
      n = split(column[1], words, /[, ]+/)
      for (i = 1; i <= n; i++) if (words[i] ~ /^--?[A-Za-z][A-Za-z0-9-]*$/) print words[i]
    }' | sort -u
}

# The options the page PAGE describes under OPTIONS in the subsection of COMMAND (none: before
# the first subsection).
page_options() {
  local page=$1 command=$2
  awk -v want="$command" '
    /^\.SH/ { options = ($2 == "OPTIONS"); section = ""; next }
    options && /^\.SS/ { line = $0; gsub(/"/, "", line); split(line, w, " "); section = w[3]; next }
    options && /^\.TP/ { tag = 1; next }
    options && tag {
      tag = 0
      if (section != want) next
      s = $0
      gsub(/\\f[BIRP]/, "", s)
      gsub(/\\-/, "-", s)
      while (match(s, /(^|[^A-Za-z0-9-])--?[A-Za-z][A-Za-z0-9-]*/)) {
        word = substr(s, RSTART, RLENGTH)
        sub(/^[^-]/, "", word)
        print word
        s = substr(s, RSTART + RLENGTH)
      }
    }' "$page" | sort -u
}

bad=0 compared=0
# compare PAGE PROGRAM COMMAND...
compare() {
  local page=$1 program=$2 command
  shift 2
  local name
  name=$(basename "$program")
  for command in "" "$@"; do
    local help described missing extra
    # shellcheck disable=SC2086  # no command: the program's own --help
    help=$("$program" $command --help | help_options)
    [ -n "$command" ] && help=$(grep -vxE -- '-h|--help' <<<"$help" || true)
    described=$(page_options "$page" "$command")
    missing=$(comm -23 <(echo "$help") <(echo "$described") | grep . || true)
    extra=$(comm -13 <(echo "$help") <(echo "$described") | grep . || true)
    local what="${name}${command:+ $command}"
    for o in $missing; do
      echo "$page: '$what --help' lists $o, which OPTIONS does not describe${command:+ under .SS \"$name $command\"}"
      bad=1
    done
    for o in $extra; do
      echo "$page: OPTIONS describes $o${command:+ under .SS \"$name $command\"}, which '$what --help' does not list"
      bad=1
    done
    compared=$((compared + $(grep -c . <<<"$help" || true)))
  done
}

args=()
for arg in "$@" --; do
  if [ "$arg" = -- ]; then
    [ ${#args[@]} -ge 2 ] || { echo "usage: manual-options.sh PAGE PROGRAM [COMMAND]... [-- ...]" >&2; exit 2; }
    compare "${args[@]}"
    args=()
  else
    args+=("$arg")
  fi
done
# A parser that found nothing would pass every page.
[ "$compared" -ge 10 ] || { echo "only $compared options found in the --help texts"; exit 1; }
[ "$bad" = 0 ] && echo "$compared options, each described in its manual page"
exit "$bad"
