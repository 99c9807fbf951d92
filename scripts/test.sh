#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#
#   scripts/test.sh              the normal build in build/ and its tests
#   scripts/test.sh --sanitize   also builds the suite with the address and undefined-behaviour
#                                sanitizers in build-asan/ (without Qt) and runs it there
#   scripts/test.sh --windows    also cross-builds the Windows programs into build-win/ and runs
#                                their tests and the comparison with Linux under Wine
# VER2_TEST_SANITIZE=1 in the environment is the same as --sanitize.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=${VER2_TEST_SANITIZE:-0}
windows=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    --windows) windows=1 ;;
    *) echo "test.sh: unknown option '$arg' (use --sanitize, --windows or nothing)" >&2; exit 2 ;;
  esac
done

# Warnings fail the build here, as they do in CI.
VER2_CMAKE_ARGS="-DVER2_WERROR=ON ${VER2_CMAKE_ARGS:-}" scripts/setup.sh
ctest --test-dir "${VER2_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"

if [ "$sanitize" = 1 ]; then
  asan_dir=${VER2_ASAN_BUILD_DIR:-build-asan}
  # -O1 as the sanitizer documentation advises: fast enough to run, and it compiles in a third
  # of the time -O2 -g takes; -g1 keeps file and line in the sanitizer's stack traces.
  if [ ! -f "$asan_dir/build.ninja" ]; then
    cmake -S . -B "$asan_dir" -G Ninja -DVER2_SANITIZE=ON -DVER2_QT=OFF -DVER2_WERROR=ON \
      -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >&2
  fi
  cmake --build "$asan_dir" >&2
  # Undefined behaviour fails the test instead of only printing a line.
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
    ctest --test-dir "$asan_dir" --output-on-failure -j "$(nproc)"
fi

if [ "$windows" = 1 ]; then
  scripts/test-windows.sh
fi
