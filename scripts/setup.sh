#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs what Ver2 needs on a Debian 12 machine (as root, or through sudo) and builds it into
# build/. Safe to run again: apt is skipped when every package is present, and the build is
# incremental.
#
#   scripts/setup.sh         what `./ver2 demo` needs: building and running the panel, its
#                            window and the monitoring service (a new build leaves out the
#                            tests and the QML module)
#   scripts/setup.sh --all   everything else too: the test suite, the QML module and the Designer
#                            plugin, the sanitizer and Windows builds, the Debian packages, the
#                            plant tests' servers (scripts/test.sh runs this)
#
# Standard error gets one line per step; what apt and the build print is appended to
# build/setup.log (VER2_BUILD_DIR/setup.log), one header line per run, and its last lines are
# shown when a step fails. The build is configured again when VER2_CMAKE_ARGS differ from the
# ones it was configured with (so -DVER2_WERROR=ON from scripts/test.sh holds after a plain run).
set -euo pipefail
cd "$(dirname "$0")/.."

all=0
case "${1:-}" in
  "") ;;
  --all) all=1 ;;
  *)
    echo "setup.sh: unknown option '$1' (use --all or nothing)" >&2
    exit 2
    ;;
esac

# Building and running the panel, its window and the monitoring service (`./ver2 demo`).
demo_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev libqt6gui6 libqt6widgets6 fonts-dejavu-core
  nlohmann-json3-dev libcli11-dev libgif-dev
  libsensors-dev lm-sensors libupsclient-dev libsystemd-dev
)
# The rest, for `scripts/setup.sh --all` (scripts/test.sh).
# The test suite and the benchmarks, with the real daemons the tests start:
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev googletest
  nut-server strace
  time tzdata locales util-linux
  xvfb libxcb1-dev
)
# The QML module, its QML tests and the Qt Designer plugin:
test_packages+=(
  qt6-tools-dev libqt6opengl6-dev
  qt6-declarative-dev qt6-declarative-dev-tools qml6-module-qttest qml6-module-qtquick
  qml6-module-qtquick-window qml6-module-qtqml qml6-module-qtqml-models
  qml6-module-qtqml-workerscript
)
# The sanitizer build, the format check and the fuzz targets:
test_packages+=(clang clang-format libclang-rt-14-dev)
# The Debian packages, the manual pages and the clean-root (debootstrap) test:
test_packages+=(dpkg-dev file lintian man-db debootstrap systemd)
# The plant tests' servers:
test_packages+=(prometheus prometheus-node-exporter prometheus-alertmanager victoria-metrics python3)
# The Windows cross-builds and their tests under Wine (wine32 from the i386 architecture):
test_packages+=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
  g++-mingw-w64-i686-posix wine32:i386 msitools wixl uuid-runtime osslsigncode
)
packages=("${demo_packages[@]}")
[ "$all" = 0 ] || packages+=("${test_packages[@]}")

build_dir=${VER2_BUILD_DIR:-build}
mkdir -p "$build_dir"
log="$build_dir/setup.log"
echo "==== setup.sh $(date -u '+%Y-%m-%d %H:%M:%S UTC') in $(pwd), VER2_CMAKE_ARGS='${VER2_CMAKE_ARGS:-}'" >>"$log"

# step WHAT COMMAND...: one line for the step, the command's output into the log.
step() {
  local what=$1
  shift
  echo "setup: $what" >&2
  echo "==== $what: $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    echo "setup: $what failed; the end of $log:" >&2
    tail -n 30 "$log" | sed 's/^/  /' >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  # The 32-bit Wine (wine32:i386, for the 32-bit Windows build's tests) comes from the i386
  # architecture, which a fresh amd64 machine does not have yet.
  if [[ " ${missing[*]} " == *":i386 "* ]] && [ "$(dpkg --print-architecture)" = amd64 ] &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    step "adding the i386 architecture (for wine32)" "${sudo[@]}" dpkg --add-architecture i386
  fi
  # No questions and no notices on the screen: debconf answers with the defaults, and another
  # apt at work on the machine is waited for instead of failing.
  apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -q -y)
  step "updating the package lists (details in $log)" "${apt[@]}" update
  step "installing ${#missing[@]} packages: ${missing[*]}" \
    "${apt[@]}" install --no-install-recommends "${missing[@]}"
  # The plant tests start their own node exporter, Prometheus, Alertmanager and VictoriaMetrics
  # on 127.0.0.1; the daemons the packages start at install time (on every interface, ports
  # 9100, 9090, 9093 and 8428) are not wanted on a build machine. Only the ones installed
  # just now are stopped and disabled.
  for unit in prometheus prometheus-node-exporter prometheus-alertmanager victoria-metrics; do
    if [[ " ${missing[*]} " == *" $unit "* ]] && command -v systemctl >/dev/null &&
      [ -d /run/systemd/system ]; then
      "${sudo[@]}" systemctl disable --now "$unit" >>"$log" 2>&1 || true
    fi
  done
fi

# The options the build was last configured with by this script. The demo's packages build no
# tests and no QML module: a new build leaves them out, --all turns them on, and a build that
# exists keeps what it has.
args_file="$build_dir/setup-cmake-args"
if [ "$all" = 1 ]; then
  args="-DBUILD_TESTING=ON -DVER2_QUICK=ON"
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  args="-DBUILD_TESTING=OFF -DVER2_QUICK=OFF"
else
  args=""
fi
args="$args${VER2_CMAKE_ARGS:+ $VER2_CMAKE_ARGS}"
if [ ! -f "$build_dir/build.ninja" ] || [ "$(cat "$args_file" 2>/dev/null)" != "$args" ]; then
  # shellcheck disable=SC2086  # VER2_CMAKE_ARGS holds several arguments
  step "configuring the build in $build_dir/" cmake -S . -B "$build_dir" -G Ninja $args
  printf '%s\n' "$args" >"$args_file"
fi
step "building into $build_dir/ (details in $log)" cmake --build "$build_dir"
