#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Debian packages in a clean Debian 12 root (debootstrap --variant=minbase): installed with
# apt, the units enabled and started by the maintainer scripts, the programs run, the unit's
# link into the node exporter's directory made at its start and removed at its stop, an
# upgrade to a newer version (the units stay enabled and are restarted; the conffile, changed by
# the administrator and by the package, kept unattended, the shipped one beside it as
# .dpkg-dist), removal (the units stopped and masked, the link gone) and purge (nothing of the
# packages left, the helper's links and state included). Systemd does not run in the root: a
# stand-in systemctl records the start, restart and stop that the scripts ask for through
# deb-systemd-invoke.
#
# Before that, the cases that drop to nobody run from a clone below a directory only root may
# enter; after it, `./ver2 demo` runs in a new root from a clone in /root and must install none
# of the test suite's toolchain.
#
#   clean-root.sh BUILD_DIR CACHE_DIR WORK
#
# The packages are made from BUILD_DIR with cpack twice: as configured, and once more with a
# higher version for the upgrade.
#
# Needs root and debootstrap (exit 77 with the reason otherwise). CACHE_DIR keeps the minbase
# root as a tarball (made again after a day, so the package lists stay fresh) and apt's
# downloaded packages; both are made again when missing.
set -euo pipefail
build=$1 cache=$2 work=$3
suite=bookworm
mirror=${VER2_DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a clean root (debootstrap, chroot) needs root"
  exit 77
fi
if ! command -v debootstrap >/dev/null; then
  echo "skipped: debootstrap is not installed (scripts/setup.sh --all installs it)"
  exit 77
fi
if ! unshare --mount true 2>/dev/null; then
  echo "skipped: this machine allows no mount namespace for the clean root"
  exit 77
fi

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

mkdir -p "$cache/archives/partial"
tarball="$cache/minbase-$suite.tar"
if [ ! -f "$tarball" ] || [ -n "$(find "$tarball" -mmin +1440)" ]; then
  echo "making the minbase root (debootstrap, cached in $tarball)"
  rm -rf "$cache/root.new"
  debootstrap --variant=minbase "--cache-dir=$cache/archives" "$suite" "$cache/root.new" \
    "$mirror" >"$cache/debootstrap.log" 2>&1 || { tail -20 "$cache/debootstrap.log"; fail "debootstrap"; }
  echo "deb $mirror $suite main" >"$cache/root.new/etc/apt/sources.list"
  cp /etc/resolv.conf "$cache/root.new/etc/resolv.conf"
  chroot "$cache/root.new" apt-get -q update >"$cache/update.log" 2>&1 ||
    { tail -20 "$cache/update.log"; fail "apt-get update in the root"; }
  tar -C "$cache/root.new" -cf "$tarball.tmp" . && mv "$tarball.tmp" "$tarball"
  rm -rf "$cache/root.new"
fi

rm -rf "$work"
mkdir -p "$work"

# The cases that drop to the user nobody, from a clone below a directory only root may enter (a
# clone in /root): the tree's parent is made such a directory in a mount namespace of its own,
# so the build is not made anew. As root, the cases that drop privileges themselves; as nobody
# (the non-root variation of scripts/test.sh), the same cases on the tree that nobody only reads.
echo "== the privilege-dropping cases from a clone below a directory only root may enter"
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
drops='install_prefix_stays_inside_for_an_unprivileged_user|ReportsReadOnlyWhenThisProcessCannotWrite|HostileUnreadable|HostilePath|HostileValuesFile'
mkdir -p "$work/as-root"
echo "subdirs(\"$(realpath "$build")\")" >"$work/as-root/CTestTestfile.cmake"
clone_log="$work/clone-under-root.log"
# The cases make their temporary directories in TMPDIR, which must stay reachable while the
# clone's parent is closed (a clone in /tmp closes /tmp itself): a new one outside that parent.
parent=$(dirname "$source_dir")
for base in /dev/shm /var/tmp /tmp; do [[ "$base" == "$parent" || "$base" == "$parent"/* ]] || break; done
cases_tmp=$(mktemp -d -p "$base")
chmod 1777 "$cases_tmp"
trap 'rm -rf "$cases_tmp"' EXIT
TMPDIR=$cases_tmp "$source_dir/tests/as-nobody.sh" --root-only-parent "$source_dir" "$(realpath "$build")" -- bash -c '
  set -e
  [ -z "$(setpriv --reuid=nobody --regid=nogroup --clear-groups ls "$1" 2>/dev/null)" ] ||
    { echo "nobody still reaches $1"; exit 1; }
  ctest --test-dir "$3/as-root" --no-tests=error --output-on-failure -R "$4"
  "$1/tests/as-nobody.sh" --suite "$2" --test-dir "$3/as-nobody" --no-tests=error \
    --output-on-failure -R "$4" -E "^install_"' \
  clone "$source_dir" "$(realpath "$build")" "$work" "$drops" >"$clone_log" 2>&1 ||
  { tail -n 40 "$clone_log"; fail "the privilege-dropping cases from a clone below a directory only root may enter"; }
grep -q "install_prefix_stays_inside_for_an_unprivileged_user .*Passed" "$clone_log" ||
  fail "the installation as nobody did not run from the closed clone"
grep -E "tests passed, 0 tests failed out of" "$clone_log" | sed 's/^/  /'

old="$work/debs-old" new="$work/debs-new"
cpack -G DEB -B "$old" --config "$build/CPackConfig.cmake" >"$work/cpack-old.log" 2>&1 ||
  { tail -20 "$work/cpack-old.log"; fail "cpack"; }
version=$(dpkg-deb -f "$(ls "$old"/ver2_*.deb)" Version)
version=${version%-*}
cpack -G DEB -R "$version.1" -B "$new" --config "$build/CPackConfig.cmake" >"$work/cpack-new.log" 2>&1 ||
  { tail -20 "$work/cpack-new.log"; fail "cpack -R $version.1"; }
# The newer ver2 package ships a changed configuration file, so that the upgrade meets a
# conffile that both the administrator and the package changed.
repack="$work/repack"
deb=$(ls "$new"/ver2_*.deb)
dpkg-deb -R "$deb" "$repack"
echo "; shipped with $version.1" >>"$repack/etc/ver2/ver2-monitor.ini"
if [ -f "$repack/DEBIAN/md5sums" ]; then
  sum=$(cd "$repack" && md5sum etc/ver2/ver2-monitor.ini)
  sed -i "s|^[0-9a-f]*  etc/ver2/ver2-monitor.ini\$|$sum|" "$repack/DEBIAN/md5sums"
fi
dpkg-deb -b "$repack" "$deb" >/dev/null
rm -rf "$repack"
root="$work/root"
mkdir -p "$root"
tar -C "$root" -xf "$tarball"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/debs/old" "$root/tmp/debs/new"
cp "$old"/*.deb "$root/tmp/debs/old/"
cp "$new"/*.deb "$root/tmp/debs/new/"

# The steps run inside a mount namespace of their own: /proc, /dev and apt's package cache are
# mounted for the root and go away with the namespace.
cat >"$work/steps.sh" <<'STEPS'
set -euo pipefail
root=$1 cache=$2
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive "$@"
}
# Systemd cannot run as the root's init, so a stand-in systemctl records what the maintainer
# scripts ask of it through deb-systemd-invoke, answering as systemd 252 with every unit enabled
# and active; /run/systemd/system tells the scripts that systemd runs. It lives in /usr/sbin, on
# the PATH but not where deb-systemd-helper looks for systemctl (/bin, /usr/bin), so the helper
# still makes the enable links itself, as it does in a root without systemd.
mkdir -p "$root/run/systemd/system"
cat >"$root/usr/sbin/systemctl" <<'FAKE'
#!/bin/sh
echo "$*" >>/tmp/systemctl.log
case "$*" in
  --version*) echo "systemd 252 (252)" ;;
  *is-enabled*) echo enabled ;;
esac
exit 0
FAKE
chmod 755 "$root/usr/sbin/systemctl"
asked() { grep -E -- "$1" "$root/tmp/systemctl.log" >/dev/null 2>&1; }
step_log() { mv -f "$root/tmp/systemctl.log" "$root/tmp/systemctl.$1.log" 2>/dev/null || true; }
fail() { echo "FAILED: $*" >&2; exit 1; }
apt_log="$root/../apt.log"
apt_get() {
  in_root apt-get -q -y -o DPkg::Lock::Timeout=600 "$@" >>"$apt_log" 2>&1 ||
    { tail -n 30 "$apt_log"; fail "apt-get $*"; }
}
names=$(for deb in "$root"/tmp/debs/old/*.deb; do dpkg-deb -f "$deb" Package; done)
wants=/etc/systemd/system/multi-user.target.wants/ver2-monitor.service
timer=/etc/systemd/system/timers.target.wants/ver2-smart.timer

echo "== install"
debs() { (cd "$root" && ls tmp/debs/"$1"/*.deb | sed 's|^|/|'); }
apt_get install --no-install-recommends $(debs old)
for link in $wants $timer; do
  [ "$(readlink "$root$link")" = "/lib/systemd/system/${link##*/}" ] ||
    fail "the postinst did not enable ${link##*/} ($link)"
done
# The helper's state: what it enabled, so that purge removes exactly that.
for unit in ver2-monitor.service ver2-smart.timer; do
  [ -f "$root/var/lib/systemd/deb-systemd-helper-enabled/$unit.dsh-also" ] ||
    fail "deb-systemd-helper keeps no state for $unit"
done
mkdir -m 755 "$root/tmp/values"
in_root ver2-monitor --once --simulate healthy --out /tmp/values >/dev/null ||
  fail "ver2-monitor does not run"
grep -q "^\[" "$root/tmp/values/MBDiagValues.ini" || fail "ver2-monitor wrote no values file"
in_root env Temp=/tmp/values ver2 show --base /usr/share/ver2/examples/install/ >"$root/tmp/show.txt" ||
  fail "ver2 show does not run: $(cat "$root/tmp/show.txt")"
in_root ldconfig -p | grep -q libver2-widget.so.2 || fail "the ldconfig trigger did not run"
asked "start ver2-monitor.service ver2-smart.timer" || fail "the postinst did not start the units"
# The unit's link into the node exporter's text-file directory (which the node exporter's
# package makes): its ExecStartPre and ExecStopPost run as systemd runs them, as root.
prom=/var/lib/prometheus/node-exporter/ver2.prom
unit_command() {
  sed -n "s/^$1=[-+@:!]*//p" "$root/lib/systemd/system/ver2-monitor.service" | sed 's/[$][$]/$/g'
}
start_pre=$(unit_command ExecStartPre) stop_post=$(unit_command ExecStopPost)
[ -n "$start_pre" ] && [ -n "$stop_post" ] || fail "the unit has no ExecStartPre or ExecStopPost"
mkdir -p "$root${prom%/*}"
in_root sh -c "$start_pre"
[ "$(readlink "$root$prom")" = /run/ver2/ver2.prom ] || fail "the unit's start made no link $prom"
in_root sh -c "$stop_post"
[ ! -L "$root$prom" ] && [ ! -e "$root$prom" ] || fail "the unit's stop left $prom"
in_root sh -c "$start_pre"  # running again: the removal must take the link
step_log install
echo "; changed by the plant" >>"$root/etc/ver2/ver2-monitor.ini"

echo "== upgrade"
old_version=$(in_root dpkg-query -W -f '${Version}' ver2)
# As a plant rolls it out unattended (README, Installing): no one answers dpkg's conffile
# question, the administrator's file is kept and the shipped one lands beside it.
apt_get -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  install --no-install-recommends $(debs new) </dev/null
new_version=$(in_root dpkg-query -W -f '${Version}' ver2)
[ "$new_version" != "$old_version" ] || fail "the upgrade left version $old_version"
[ "$(in_root dpkg-query -W -f '${db:Status-Abbrev}' ver2)" = "ii " ] ||
  fail "the unattended upgrade left ver2 $(in_root dpkg-query -W -f '${Status}' ver2)"
grep -q "shipped with" "$root/etc/ver2/ver2-monitor.ini.dpkg-dist" ||
  fail "the upgrade did not leave the shipped configuration as /etc/ver2/ver2-monitor.ini.dpkg-dist"
! grep -q "shipped with" "$root/etc/ver2/ver2-monitor.ini" ||
  fail "the unattended upgrade merged the shipped configuration into the administrator's"
for link in $wants $timer; do
  [ -L "$root$link" ] || fail "the upgrade lost $link"
done
grep -q "changed by the plant" "$root/etc/ver2/ver2-monitor.ini" || fail "the upgrade replaced the changed conffile"
asked "restart ver2-monitor.service ver2-smart.timer" || fail "the upgrade did not restart the units"
! asked "stop ver2-monitor" || fail "the upgrade stopped the monitor instead of restarting it"
step_log upgrade

echo "== remove"
apt_get remove $names
[ ! -e "$root/usr/bin/ver2-monitor" ] || fail "the removal left /usr/bin/ver2-monitor"
[ "$(readlink "$root/etc/systemd/system/ver2-monitor.service")" = /dev/null ] ||
  fail "the removal did not mask ver2-monitor.service"
[ -f "$root/etc/ver2/ver2-monitor.ini" ] || fail "the removal took the conffile (only purge does)"
asked "stop ver2-monitor.service ver2-smart.timer" || fail "the removal did not stop the units"
[ ! -L "$root$prom" ] || fail "the removal left the link $prom (it dangles once /run/ver2 is gone)"
step_log remove

echo "== purge"
# Packages without conffiles are gone with the removal already; the rest is purged.
known=$(in_root dpkg-query -W -f '${Package} ${db:Status-Abbrev}\n' $names 2>/dev/null |
  awk '$2 == "rc" { print $1 }' || true)
[ -n "$known" ] || fail "after the removal dpkg keeps no package to purge (ver2 has a conffile)"
apt_get purge $known
left=$(cd "$root" && find etc lib usr var/lib/systemd var/lib/prometheus -name '*ver2*' 2>/dev/null || true)
rm -f "$root/usr/sbin/systemctl"
[ -z "$left" ] || fail "the purge left: $left"
[ -z "$(in_root dpkg-query -W -f '${Package} ${Status}\n' $names 2>/dev/null | grep -v 'not-installed' || true)" ] ||
  fail "dpkg still knows: $(in_root dpkg-query -W $names 2>&1)"
echo "clean root: install, upgrade $old_version -> $new_version, remove and purge as expected"
STEPS
unshare --mount --propagation private --fork bash "$work/steps.sh" "$root" "$cache"

# A newcomer's first look: `./ver2 demo` in a new minbase root, from a clone in /root (mode
# 0700), with nothing installed before. It must install only the demo's packages (none of the
# test suite's toolchain: no Wine, no i386 architecture, no cross-compilers, clang, servers,
# debootstrap or lintian) and write one screenshot per scenario without a display.
echo "== ./ver2 demo in a new root, from a clone in /root"
fresh="$work/fresh"
mkdir -p "$fresh"
tar -C "$fresh" -xf "$tarball"
cp /etc/resolv.conf "$fresh/etc/resolv.conf"
[ "$(stat -c %a "$fresh/root")" = 700 ] || fail "the minbase root's /root is not mode 0700"
mkdir "$fresh/root/ver2"
# The files of the tree as a clone has them (the build trees left out).
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -r sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' files |
    tar --null -T - -cf -) | tar -C "$fresh/root/ver2" -xf -
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$fresh/root/ver2" -xf -
fi
cat >"$work/demo.sh" <<'DEMO'
set -euo pipefail
root=$1 cache=$2 jobs=$3
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root CMAKE_BUILD_PARALLEL_LEVEL="$jobs" \
  bash -c 'cd /root/ver2 && ./ver2 demo --simulate --shots /tmp/shots' </dev/null
DEMO
demo_log="$work/demo.log"
start=$(date +%s)
unshare --mount --propagation private --fork bash "$work/demo.sh" "$fresh" "$cache" \
  "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >"$demo_log" 2>&1 ||
  { tail -n 30 "$demo_log"; tail -n 30 "$fresh/root/ver2/build/setup.log" 2>/dev/null; fail "./ver2 demo in a new root"; }
shots=$(find "$fresh/tmp/shots" -name 'ver2-*.png' | wc -l)
[ "$shots" -ge 7 ] || { cat "$demo_log"; fail "./ver2 demo wrote $shots screenshots, not one per scenario (7)"; }
test_only="wine wine64 wine32:i386 g++-mingw-w64-x86-64-posix clang lintian debootstrap prometheus victoria-metrics nut-server libgtest-dev qt6-declarative-dev"
# Each installed package as NAME and as NAME:ARCH.
installed=$(chroot "$fresh" dpkg-query -W -f '${db:Status-Abbrev} ${Package} ${Package}:${Architecture}\n' |
  awk '$1 == "ii" { print $2; print $3 }')
for p in $test_only; do
  ! grep -qx -- "$p" <<<"$installed" || fail "./ver2 demo installed $p, which only the tests need"
done
[ -z "$(chroot "$fresh" dpkg --print-foreign-architectures)" ] ||
  fail "./ver2 demo added the architecture $(chroot "$fresh" dpkg --print-foreign-architectures)"
echo "./ver2 demo: $(($(grep -c . <<<"$installed") / 2)) packages in the root, $shots screenshots, $(($(date +%s) - start)) s"
rm -rf "$work"
