#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs one exit-order host RUNS times in a row, each run a process of its own, so a race between
# the host's teardown and the panel's own work shows: every run must exit 0 and print "ok ORDER".
#   run-exit-order.sh RUNS ORDER PROGRAM [ARGUMENTS...]
set -u
runs=$1 order=$2
shift 2
out=$(mktemp "${TMPDIR:-/tmp}/ver2-exit.XXXXXX")
trap 'rm -f "$out"' EXIT INT TERM
i=1
while [ "$i" -le "$runs" ]; do
  "$@" >"$out" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ] || ! grep -qx "ok $order" "$out"; then
    echo "run $i of $runs: exit status $rc; its output:"
    tail -n 20 "$out"
    exit 1
  fi
  i=$((i + 1))
done
echo "$runs runs of '$order' ended cleanly"
