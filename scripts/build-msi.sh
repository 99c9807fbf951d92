#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the Windows Installer package of one Windows build with wixl (Debian's msitools) from
# packaging/windows/ver2.wxs:
#
#   scripts/build-msi.sh ARCH BUILD_DIR [--version V] [--readme FILE] [-o OUT.msi]
#
# ARCH is x64 (build-win/) or x86 (build-win32/). The product version is the project's version
# (the build's CMake cache) unless --version names another one; the product code follows from
# the upgrade code and the version, so the same version always has the same product code and
# every other version is a major upgrade of it. The package lands in BUILD_DIR/msi/ as
# Ver2-VERSION-ARCH.msi unless -o names a file. The licence is LICENSE at the top of the tree,
# or packaging/debian/copyright while the tree has none (VER2_LICENSE_FILE names another).
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

usage() {
  echo "usage: scripts/build-msi.sh x64|x86 BUILD_DIR [--version V] [--readme FILE] [-o OUT.msi]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
arch=$1 build=$2
shift 2
case "$arch" in x64 | x86) ;; *) usage ;; esac
version= readme=$src/README.md out=
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version=${2:?}; shift 2 ;;
    --readme) readme=$(realpath "${2:?}"); shift 2 ;;
    -o) out=$(realpath -m "${2:?}"); shift 2 ;;
    *) usage ;;
  esac
done
build=$(realpath "$build")
if [ -z "$version" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
fi
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || {
  echo "build-msi.sh: '$version' is no product version (major.minor.build)" >&2
  exit 1
}
for f in ver2.exe ver2.dll ver2.tlb ver2-monitor.exe; do
  [ -f "$build/bin/$f" ] || { echo "build-msi.sh: $build/bin/$f is missing" >&2; exit 1; }
done
license=${VER2_LICENSE_FILE:-$src/LICENSE}
[ -f "$license" ] || license=$src/packaging/debian/copyright

case "$arch" in
  # The monitor's components have fixed codes (an upgrade keeps the configuration as a shared
  # component); the 32-bit package installs the service only on 32-bit Windows.
  x64) upgrade_code=1B03B286-21CE-4A10-A171-4A06F83F2FE2 win64=yes bits=64
       monitor_guid=5C7B2E41-8D1A-4F0B-9E36-0B8F1D2C7A64 config_guid=A3E6F0D2-4B7C-4E19-8C55-6D2F9B1E0C37
       monitor_condition=VersionNT64 ;;
  x86) upgrade_code=097CE752-2B9A-47A2-85E3-D46D3333B982 win64=no bits=32
       monitor_guid=2F4D8A6C-1E3B-4C7D-A59E-7B0C3D1F8E25 config_guid=D81C5B3A-6F2E-4A90-B7D4-3E9A0F6C2B18
       monitor_condition="NOT VersionNT64" ;;
esac
program_files=ProgramFiles${bits/32/}Folder
product_code=$(uuidgen --sha1 --namespace "$upgrade_code" --name "$version" | tr a-f A-F)

work=$build/msi
out=${out:-$work/Ver2-$version-$arch.msi}
# wixl takes sources relative to its working directory: a staging directory of links.
stage=$work/stage-$arch
rm -rf "$stage"
mkdir -p "$stage"
ln -s "$build/bin" "$stage/bin"
ln -s "$src" "$stage/src"
ln -s "$readme" "$stage/README.md"
ln -s "$license" "$stage/LICENSE.txt"
# The picture set, one component per picture, in INSTALLFOLDER\Kastrel (--win64 marks each
# component with $(var.Win64), which says yes or no).
(cd "$src/assets" && find Kastrel -type f \( -name '*.gif' -o -name '*.bmp' \) | LC_ALL=C sort) |
  sed 's|^|src/assets/|' |
  wixl-heat -p src/assets/ --component-group Pictures --var var.PictureDir \
    --directory-ref INSTALLFOLDER --win64 >"$stage/pictures.wxs"
(cd "$stage" && wixl -a "$arch" -o "$out" \
  -D Arch="$arch" -D Win64="$win64" -D ProgramFiles="$program_files" \
  -D TypeLibPlatform="win$bits" \
  -D UpgradeCode="$upgrade_code" -D ProductName="Ver2 ($bits-bit)" -D Version="$version" \
  -D ProductCode="$product_code" -D MonitorGuid="$monitor_guid" \
  -D MonitorConfigGuid="$config_guid" -D BinDir=bin -D SourceDir=src -D PictureDir=src/assets \
  -D ReadmeFile=README.md -D LicenseFile=LICENSE.txt \
  "$src/packaging/windows/ver2.wxs" pictures.wxs)
# What wixl does not write: the service's values folder is emptied on removal (its files are
# the service's, not the package's); the configuration is never overwritten (a changed one is
# kept); the service is installed on one architecture only; an upgrade removes the older product after installing this one, so the configuration,
# a component both share, is never removed in between.
# (The files by name as well: Wine's installer takes no wildcards. ver2.prom is removed from
# windows_exporter's default folder; one configured elsewhere is the plant's.)
while read -r key name folder; do
  msibuild "$out" -q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`FileName\`, \`DirProperty\`, \`InstallMode\`) VALUES ('$key', 'Monitor', '$name', '$folder', 2)"
done <<'ROWS'
RemoveMonitorOutput * MonitorFolder
RemoveMonitorValues MBDiagValues.ini MonitorFolder
RemoveMonitorReserve .MBDiagValues.ini.reserve MonitorFolder
RemoveMonitorMetrics ver2.prom ExporterTextfileFolder
ROWS
for folder in MonitorFolder DataFolder; do
  msibuild "$out" -q "INSERT INTO \`RemoveFile\` (\`FileKey\`, \`Component_\`, \`DirProperty\`, \`InstallMode\`) VALUES ('Remove$folder', 'Monitor', '$folder', 2)"
done
msibuild "$out" -q "UPDATE \`Component\` SET \`Attributes\` = $([ "$win64" = yes ] && echo 384 || echo 128) WHERE \`Component\` = 'MonitorConfig'"
msibuild "$out" -q "UPDATE \`Component\` SET \`Condition\` = '$monitor_condition' WHERE \`Component\` = 'Monitor' OR \`Component\` = 'MonitorConfig'"
msibuild "$out" -q "UPDATE \`InstallExecuteSequence\` SET \`Sequence\` = 6700 WHERE \`Action\` = 'RemoveExistingProducts'"
echo "$out"
