#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs the recipe's line host on a fresh copy of the sample installation's values file and checks
# that it shows what the panel shows there (the version caption, a status picture, a message
# row) and that a second refresh of an unchanged file repaints nothing.
#   example-toolkit.sh HOST EXAMPLES_DIR
set -euo pipefail
host=$1 examples=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$examples/values/MBDiagValues.ini" "$work/"
out=$(env Temp="$work" VER2_DRIVE_C="$examples/drive-c" "$host" "$examples/install/" 2>"$work/err")
fail() { echo "FAIL: $1"; echo "--- output:"; echo "$out"; echo "--- reports:"; cat "$work/err"; exit 1; }
grep -qx 'VersionText(1) "Version 3.4"' <<<"$out" || fail "no version caption"
grep -q '^DiagPic(1) picture .*Kastrel' <<<"$out" || fail "no status picture of the first item"
grep -q '^InfoText(1) "' <<<"$out" || fail "no first message row"
[ ! -s "$work/err" ] || fail "the sample installation gave reports"
after=$(sed -n '/^-- refresh again/,$p' <<<"$out" | tail -n +2)
[ -z "$after" ] || fail "an unchanged refresh repainted: $after"
echo "the line host showed the sample installation; the unchanged refresh wrote nothing"
