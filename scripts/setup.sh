#!/usr/bin/env bash
# Installs what Ver2 needs on a Debian 12 machine (as root, or through sudo) and builds it into
# build/. Safe to run again: apt is skipped when every package is present, and the build is
# incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6gui6 libqt6widgets6 fonts-dejavu-core
  nlohmann-json3-dev libcli11-dev libgif-dev
  libsensors-dev lm-sensors libupsclient-dev nut-server libsystemd-dev
  clang clang-format libclang-rt-14-dev
  qt6-tools-dev libqt6opengl6-dev dpkg-dev file lintian systemd
  time
  systemd
  prometheus prometheus-node-exporter
  xvfb libxcb1-dev
  g++-mingw-w64-x86-64-posix wine wine64 googletest dpkg-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  # The plant test starts its own node exporter and Prometheus on 127.0.0.1; the daemons the
  # packages start at install time (on every interface, ports 9100 and 9090) are not wanted
  # on a build machine. Only the ones installed just now are stopped and disabled.
  for unit in prometheus prometheus-node-exporter; do
    if [[ " ${missing[*]} " == *" $unit "* ]] && command -v systemctl >/dev/null &&
      [ -d /run/systemd/system ]; then
      $sudo systemctl disable --now "$unit" >&2 2>/dev/null || true
    fi
  done
fi

build_dir=${VER2_BUILD_DIR:-build}
if [ ! -f "$build_dir/build.ninja" ]; then
  cmake -S . -B "$build_dir" -G Ninja ${VER2_CMAKE_ARGS:-} >&2
fi
cmake --build "$build_dir" >&2
