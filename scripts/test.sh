#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sets up, builds and runs the whole test suite.
#
#   scripts/test.sh              the normal build in build/ and its tests
#   scripts/test.sh --sanitize   also the suite built with the address and undefined-behaviour
#                                sanitizers in build-asan/ (without Qt), and its tests, and the
#                                Qt hosts' exit-order tests built so in build-asan-qt/
#   scripts/test.sh --windows    also cross-builds the Windows programs into build-win/ and runs
#                                their tests and the comparison with Linux under Wine
#   scripts/test.sh --vary       also the normal build's tests once under each variation of the
#                                host: time zones, locales, CPU features, cores, umask, HOME and
#                                TMPDIR, uptime, an unprivileged user (list: --vary-list)
#
# Every part runs even when an earlier one failed; the end shows one summary line per part, and
# the exit status is 1 when any part failed (2 for a usage error).
# VER2_TEST_SANITIZE=1 is the same as --sanitize, VER2_TEST_VARY=1 the same as --vary.
# VER2_TEST_JOBS sets ctest's parallelism (default: the number of processors).
# VER2_TEST_VARIATIONS="a b" runs only the named variations.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sanitize=${VER2_TEST_SANITIZE:-0}
vary=${VER2_TEST_VARY:-0}
windows=0
list_only=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --vary) vary=1 ;;
    --windows) windows=1 ;;
    --vary-list) list_only=1 ;;
    *)
      echo "test.sh: unknown option '$arg' (use --sanitize, --windows, --vary, --vary-list or nothing)" >&2
      exit 2
      ;;
  esac
done

jobs=${VER2_TEST_JOBS:-$(nproc)}
build_dir=${VER2_BUILD_DIR:-build}
asan_dir=${VER2_ASAN_BUILD_DIR:-build-asan}
asan_qt_dir=${VER2_ASAN_QT_BUILD_DIR:-build-asan-qt}
summary=()
failed=0

# The variations of --vary: name and what it changes. Each runs the whole normal suite.
variations=(
  "tz-chatham|time zone Pacific/Chatham (UTC+13:45 in summer, a quarter-hour offset)"
  "tz-dst-change|a time zone of UTC+5:30 that enters daylight-saving time 3 s into the run and leaves it 3 s later"
  "locale-c|LC_ALL=C"
  "locale-c-utf8|LC_ALL=C.UTF-8"
  "locale-8bit|LC_ALL=de_DE.ISO-8859-1, a single-byte locale compiled into a scratch LOCPATH"
  "cpu-baseline|QT_NO_CPU_FEATURE: Qt's drawing without SSSE3, SSE4, AVX, AVX2, FMA and AVX-512 paths"
  "one-core|taskset: one processor"
  "two-cores|taskset: two processors"
  "umask-077|umask 077"
  "fresh-home-tmpdir|HOME and TMPDIR new empty directories (a blank in their names), XDG_RUNTIME_DIR unset"
  "just-booted|uptime 30 s (time namespace) and a /dev/zero created now (private mount namespace)"
  "up-400-days|uptime over 400 days (time namespace)"
  "non-root|the suite run as the user nobody"
)
if [ "$list_only" = 1 ]; then
  for v in "${variations[@]}"; do printf '%-18s %s\n' "${v%%|*}" "${v#*|}"; done
  exit 0
fi

# The last line of ctest's own summary in LOG, with the number of tests it skipped.
summary_of() {
  local log=$1 rc=$2 line skipped
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
  [ -n "$line" ] || line="no test summary (ctest exit status $rc)"
  skipped=$(grep -c '(Skipped)' "$log" || true)
  [ "$skipped" -gt 0 ] && line="$line, $skipped skipped"
  echo "$line"
}

# The skipped tests of a ctest run whose output is LOG, one "NAME: reason" line each; the
# reason is what the test printed: the line after GoogleTest's "Skipped", else its last line
# (ctest keeps every test's output in TESTDIR/Testing/Temporary/LastTest.log).
skipped_in() {
  local log=$1 testdir=$2 names
  names=$(sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .*\*\*\*Skipped.*/\1/p' "$log" | sort -u)
  [ -n "$names" ] || return 0
  local last="$testdir/Testing/Temporary/LastTest.log" name reason
  while IFS= read -r name; do
    reason=""
    if [ -f "$last" ]; then
      reason=$(awk -v name="$name" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " {
          t = substr($0, index($0, ": ") + 2)
          # A parameterised test has "  # GetParam() = ..." after its name.
          if (t == name || index(t, name " ") == 1) { inblock = 1; next }
        }
        inblock && /^Output:$/ { getline; out = 1; next }
        inblock && out && /^<end of output>$/ { exit }
        inblock && out {
          if (after && $0 != "" && first == "") first = $0
          if ($0 ~ /: Skipped$/) after = 1
          if ($0 != "" && $0 !~ /^\[/) lastline = $0
        }
        END { r = (first != "") ? first : lastline; print substr(r, 1, 160) }' "$last")
    fi
    reason=${reason#skipped: }
    echo "$name: ${reason:-no reason printed}"
  done <<<"$names"
}

# The names of the failed tests in LOG, indented.
failed_in() {
  sed -n '/The following tests FAILED:/,/^Errors while running CTest/p' "$1" |
    grep -E '^[[:space:]]+[0-9]+ - ' || true
}

# run_suite LABEL LOG SHOW COMMAND...: runs a ctest COMMAND into LOG (on the screen as well when
# SHOW is 1) and adds its summary line.
run_suite() {
  local label=$1 log=$2 show=$3 rc=0
  shift 3
  if [ "$show" = 1 ]; then
    "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
  else
    "$@" >"$log" 2>&1
    rc=$?
  fi
  local line
  line="$label: $(summary_of "$log" "$rc")"
  # The skipped tests with their reasons; a variation that skipped the same as the normal build
  # says only that.
  local testdir="" arg prev="" skipped skiptext=""
  for arg in "$@"; do
    [ "$prev" = --test-dir ] && testdir=$arg
    prev=$arg
  done
  skipped=$(skipped_in "$log" "${testdir:-.}")
  if [ -n "$skipped" ]; then
    if [[ "$label" == vary* ]] && [ "$skipped" = "${normal_skipped:-}" ]; then
      line="$line (the same skipped tests as the normal build)"
    else
      skiptext=$(sed 's/^/      skipped: /' <<<"$skipped")
    fi
    [ "$label" = "normal build" ] && normal_skipped=$skipped
  fi
  if [ "$rc" -ne 0 ]; then
    failed=1
    line="$line  FAILED (log: $log)"
    local names
    names=$(failed_in "$log")
    [ -n "$names" ] && line="$line"$'\n'"$names"
  fi
  [ -n "$skiptext" ] && line="$line"$'\n'"$skiptext"
  summary+=("$line")
  [ "$show" = 1 ] || echo "test.sh: $line" >&2
  return "$rc"
}

# ---- the normal build ----------------------------------------------------------------------
normal_ok=1
# Warnings fail both builds here, as they do in CI.
if VER2_CMAKE_ARGS="-DVER2_WERROR=ON ${VER2_CMAKE_ARGS:-}" scripts/setup.sh --all; then
  mkdir -p "$build_dir/test-logs"
  run_suite "normal build" "$build_dir/test-logs/normal.log" 1 \
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs"
else
  normal_ok=0
  failed=1
  summary+=("normal build: setup or build failed, no tests ran")
fi

# ---- the sanitizer build -------------------------------------------------------------------
# sanitizer_tree DIR WHAT [CMAKE_ARG]... [-- TARGET...]: configures DIR once as a sanitizer
# build and builds it (only the TARGETs when given), its output into DIR/setup.log; on failure
# says so with the log's end and returns 1. -O1 as the sanitizer documentation advises: fast
# enough to run, and it compiles in a third of the time -O2 -g takes; -g1 keeps file and line
# in the sanitizer's stack traces.
sanitizer_tree() {
  local dir=$1 what=$2 arg
  shift 2
  local -a cmake_args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
  [ "${1:-}" = -- ] && shift
  for arg; do targets+=(--target "$arg"); done
  mkdir -p "$dir"
  local log="$dir/setup.log" built=1
  : >"$log"
  echo "test.sh: building $what in $dir/ (details in $log)" >&2
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S . -B "$dir" -G Ninja -DVER2_SANITIZE=ON -DVER2_WERROR=ON "${cmake_args[@]}" \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
      >>"$log" 2>&1 || built=0
  fi
  [ "$built" = 1 ] && { cmake --build "$dir" "${targets[@]}" >>"$log" 2>&1 || built=0; }
  if [ "$built" = 0 ]; then
    echo "test.sh: $what failed; the end of $log:" >&2
    tail -n 30 "$log" | sed 's/^/  /' >&2
    failed=1
    return 1
  fi
  mkdir -p "$dir/test-logs"
}

if [ "$sanitize" = 1 ]; then
  # Undefined behaviour fails the test instead of only printing a line.
  ubsan=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
  if sanitizer_tree "$asan_dir" "the sanitizer build" -DVER2_QT=OFF; then
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} UBSAN_OPTIONS=$ubsan \
      run_suite "sanitizer build" "$asan_dir/test-logs/sanitize.log" 1 \
      ctest --test-dir "$asan_dir" --output-on-failure -j "$jobs"
  else
    summary+=("sanitizer build: configure or build failed, no tests ran")
  fi

  # The Qt hosts' exit orders under the sanitizers too: a teardown race is what they catch best.
  # Only the hosts and what they load are built (the widget library, the Designer plugin, the
  # QML module), not the whole Qt part of the suite. Leak checking is off for them: a host that
  # never deletes its window leaks it on purpose.
  if sanitizer_tree "$asan_qt_dir" "the Qt hosts' sanitizer build" -- ver2_exit_order_host \
    ver2_exit_order_qml; then
    ASAN_OPTIONS=${ASAN_OPTIONS_QT_EXIT:-detect_leaks=0:abort_on_error=0} UBSAN_OPTIONS=$ubsan \
      run_suite "sanitizer build, Qt exit orders" "$asan_qt_dir/test-logs/exit-orders.log" 1 \
      ctest --test-dir "$asan_qt_dir" --output-on-failure -j "$jobs" -R '^(qt|quick)_exit_'
  else
    summary+=("sanitizer build, Qt exit orders: configure or build failed, no tests ran")
  fi
fi

# ---- the Windows build -----------------------------------------------------------------------
if [ "$windows" = 1 ]; then
  if VER2_WERROR=ON scripts/test-windows.sh; then
    summary+=("Windows build: passed (scripts/test-windows.sh)")
  else
    failed=1
    summary+=("Windows build: FAILED (scripts/test-windows.sh, output above)")
  fi
fi

# ---- the variations ------------------------------------------------------------------------
# A POSIX time zone of UTC+5:30 whose daylight-saving time (UTC+6:30) begins 3 s from now and
# ends 3 s after that: a clock change in the middle of the run.
dst_change_zone() {
  local start=$(($(date +%s) + 3))
  local end=$((start + 3))
  local s_day s_time e_day e_time
  s_day=$(TZ=UTC date -d "@$((start + 19800))" +%j)
  s_time=$(TZ=UTC date -d "@$((start + 19800))" +%T)
  e_day=$(TZ=UTC date -d "@$((end + 23400))" +%j)
  e_time=$(TZ=UTC date -d "@$((end + 23400))" +%T)
  echo "IST-5:30IDT-6:30,$((10#$s_day - 1))/$s_time,$((10#$e_day - 1))/$e_time"
}

# Tests that write into the build tree itself.
writes_build='^(install_|package_)'

# Runs one variation; prints why when it cannot be made on this machine.
run_variation() {
  local name=$1 log="$vary_logs/$1.log"
  # Tests labelled "heavy" (real servers and whole installations that take minutes) run once, in
  # the normal build's part, not again under every variation.
  local ctest_cmd=(ctest --test-dir "$root/$build_dir" --output-on-failure -j "$jobs" -LE heavy)
  local cpus
  mapfile -t cpus < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ if (NF == 2) for (i = $1; i <= $2; i++) print i; else print $1 }')
  case "$name" in
    tz-chatham)
      run_suite "vary $name" "$log" 0 env TZ=Pacific/Chatham "${ctest_cmd[@]}" ;;
    tz-dst-change)
      run_suite "vary $name" "$log" 0 env TZ="$(dst_change_zone)" "${ctest_cmd[@]}" ;;
    locale-c)
      run_suite "vary $name" "$log" 0 env LC_ALL=C LANG=C "${ctest_cmd[@]}" ;;
    locale-c-utf8)
      run_suite "vary $name" "$log" 0 env LC_ALL=C.UTF-8 LANG=C.UTF-8 "${ctest_cmd[@]}" ;;
    locale-8bit)
      mkdir -p "$scratch/locale"
      if localedef -i de_DE -f ISO-8859-1 "$scratch/locale/de_DE.ISO-8859-1" >/dev/null 2>&1 &&
        [ "$(LOCPATH="$scratch/locale" LC_ALL=de_DE.ISO-8859-1 locale charmap 2>/dev/null)" = ISO-8859-1 ]; then
        run_suite "vary $name" "$log" 0 env LOCPATH="$scratch/locale" LC_ALL=de_DE.ISO-8859-1 \
          LANG=de_DE.ISO-8859-1 "${ctest_cmd[@]}"
      else
        summary+=("vary $name: not run, localedef cannot build de_DE.ISO-8859-1 (package locales)")
      fi
      ;;
    cpu-baseline)
      run_suite "vary $name" "$log" 0 env QT_NO_CPU_FEATURE="ssse3 sse4.1 sse4.2 avx avx2 fma f16c \
avx512f avx512bw avx512cd avx512dq avx512vl avx512ifma avx512vbmi avx512vbmi2" "${ctest_cmd[@]}" ;;
    one-core)
      run_suite "vary $name" "$log" 0 taskset -c "${cpus[0]}" "${ctest_cmd[@]}" ;;
    two-cores)
      if [ "${#cpus[@]}" -ge 2 ]; then
        run_suite "vary $name" "$log" 0 taskset -c "${cpus[0]},${cpus[1]}" "${ctest_cmd[@]}"
      else
        summary+=("vary $name: not run, this process may use only one processor")
      fi
      ;;
    umask-077)
      run_suite "vary $name" "$log" 0 bash -c 'umask 077 && exec "$@"' umask "${ctest_cmd[@]}" ;;
    fresh-home-tmpdir)
      # Names with a blank, as a user's directories may have. (Not a quote: CMake's own compiler
      # detection, which the installation test runs, fails in a TMPDIR with one.)
      local home="$scratch/new home" tmp="$scratch/new tmp"
      mkdir -p "$home" "$tmp" && chmod 700 "$home" && chmod 1777 "$tmp"
      run_suite "vary $name" "$log" 0 env -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$tmp" \
        "${ctest_cmd[@]}" ;;
    just-booted | up-400-days | non-root)
      if [ "$(id -u)" -ne 0 ]; then
        if [ "$name" = non-root ]; then
          summary+=("vary $name: not run as a variation, the whole suite ran as user $(id -un)")
        else
          summary+=("vary $name: not run, time and mount namespaces need root")
        fi
        return 0
      fi
      if [ "$name" != non-root ] && ! unshare --mount --time --fork true 2>/dev/null; then
        summary+=("vary $name: not run, this machine allows no time or mount namespace")
        return 0
      fi
      local up
      up=$(cut -d. -f1 /proc/uptime)
      if [ "$name" = just-booted ]; then
        # A device node made now, bound over /dev/zero in a mount namespace of its own, and
        # the monotonic and boot clocks set back to 30 s after boot.
        mkdir -p "$scratch/dev"
        run_suite "vary $name" "$log" 0 unshare --mount --time --fork \
          --monotonic="-$((up - 30))" --boottime="-$((up - 30))" bash -c '
            mount -t tmpfs -o mode=755 ver2-dev "$1" && mknod -m 666 "$1/zero" c 1 5 &&
              mount --bind "$1/zero" /dev/zero && shift && exec "$@"' booted "$scratch/dev" \
          "${ctest_cmd[@]}"
      elif [ "$name" = up-400-days ]; then
        run_suite "vary $name" "$log" 0 unshare --time --fork --monotonic=$((400 * 86400)) \
          --boottime=$((400 * 86400)) "${ctest_cmd[@]}"
      else
        # nobody may only read the build tree: ctest keeps its Testing/ folder in a scratch
        # directory of nobody's own, and where the clone lies below a directory nobody may not
        # enter (/root), tests/as-nobody.sh lets it reach the trees at their own paths.
        # The installation and package tests install this build (`cmake --install` writes its
        # manifest into the build tree), which nobody may not write: they are left out here.
        run_suite "vary $name (without $writes_build)" "$log" 0 \
          tests/as-nobody.sh --suite "$root/$build_dir" --test-dir "$scratch/nobody" \
          --output-on-failure -j "$jobs" -LE heavy -E "$writes_build"
      fi
      ;;
  esac
  return 0
}

if [ "$vary" = 1 ]; then
  if [ "$normal_ok" = 1 ]; then
    vary_logs="$root/$build_dir/test-logs/vary"
    mkdir -p "$vary_logs"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/ver2-vary-XXXXXX")
    chmod 755 "$scratch"
    trap 'rm -rf "$scratch"' EXIT
    for v in "${variations[@]}"; do
      name=${v%%|*}
      if [ -n "${VER2_TEST_VARIATIONS:-}" ] && [[ " $VER2_TEST_VARIATIONS " != *" $name "* ]]; then
        continue
      fi
      run_variation "$name"
    done
  else
    summary+=("variations: not run, the normal build failed")
  fi
fi

echo >&2
echo "test.sh: summary" >&2
for line in "${summary[@]}"; do echo "  $line" >&2; done
exit "$failed"
