#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the libFuzzer targets in build-fuzz/ (clang, address and undefined-behaviour
# sanitizers) and runs each one for SECONDS, one after the other, or all at once with -j.
#
#   fuzz/run.sh SECONDS [-j] [TARGET...]
#
# Corpora grow in build-fuzz/corpus/TARGET (seeded from fuzz/seeds/TARGET and the project's
# example files); findings land in build-fuzz/findings/TARGET; logs in build-fuzz/logs.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: fuzz/run.sh SECONDS [-j] [TARGET...]  (targets: profile inventory refresh picture)" >&2; exit 2; }
[ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]] || usage
seconds=$1; shift
parallel=0
targets=()
for arg in "$@"; do
  case "$arg" in
    -j) parallel=1 ;;
    -*) usage ;;
    *) targets+=("$arg") ;;
  esac
done

build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DVER2_FUZZ=ON -DVER2_QT=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
fi
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do n=$(basename "$src" .cpp); targets+=("${n#fuzz_}"); done
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}" >&2

# Seeds: the committed ones, and every example file the target can read.
seed() {
  local t=$1 corpus=$build/corpus/$1
  mkdir -p "$corpus"
  [ -d "fuzz/seeds/$t" ] && cp -n fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true
  case "$t" in
    profile)
      while IFS= read -r -d '' f; do
        for pair in "MB_DIAG_CURRENT
NO_OF_MESSAGES" "MB_DIAG_CURRENT
MESSAGE_1" "Project
Version" "ServicePack
SPIndex"; do
          { printf '%s\n' "$pair"; cat "$f"; } >"$corpus/example-$(basename "$f")-${pair%%$'\n'*}-${pair##*$'\n'}"
        done
      done < <(find examples assets -iname '*.ini' -print0 2>/dev/null) ;;
    refresh)
      find examples assets -iname 'MBDiagValues*.ini' -exec cp -n {} "$corpus"/ \; 2>/dev/null || true ;;
    inventory)
      find examples assets -iname 'Software*.txt' -exec cp -n {} "$corpus"/ \; 2>/dev/null || true ;;
    picture)
      find assets -iname '*_800.gif' -exec cp -n {} "$corpus"/ \; 2>/dev/null || true ;;
  esac
}

mkdir -p "$build/logs"
run() {
  local t=$1
  seed "$t"
  mkdir -p "$build/findings/$t"
  echo "fuzz: $t for ${seconds}s" >&2
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
    "$build/corpus/$t" >"$build/logs/$t.log" 2>&1
}

status=0
if [ "$parallel" = 1 ]; then
  pids=()
  for t in "${targets[@]}"; do run "$t" & pids+=($!); done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || { echo "fuzz: ${targets[$i]} found a fault" >&2; status=1; }; done
else
  for t in "${targets[@]}"; do run "$t" || { echo "fuzz: $t found a fault" >&2; status=1; }; done
fi

# One line per target: executions, coverage and corpus size from the run's final stats.
for t in "${targets[@]}"; do
  log=$build/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  files=$(find "$build/corpus/$t" -type f | wc -l)
  found=$(find "$build/findings/$t" -type f | wc -l)
  echo "$t: ${seconds}s, ${execs:-?} executions, coverage ${cov:-?}, corpus $files, findings $found"
done
exit $status
