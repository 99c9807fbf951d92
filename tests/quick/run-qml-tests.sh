#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the QML test cases of the Ver2 module with qmltestrunner in a fresh directory of its own:
# the values file the cases rewrite, a base with a broken background picture, an offscreen
# screen of 1280 x 1024, and, for the comparison, the widget's screenshot and the headless
# dump of the same files.
#   run-qml-tests.sh SOURCE_DIR BIN_DIR QML_DIR QMLTESTRUNNER [qmltestrunner options]
set -eu
src=$1 bin=$2 qml=$3 runner=$4
shift 4
dir=$(mktemp -d "${TMPDIR:-/tmp}/ver2-qml.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
mkdir -p "$dir/values" "$dir/tests" "$dir/broken/Kastrel" "$dir/runtime"
chmod 700 "$dir/runtime"
cp "$src/examples/values/MBDiagValues.ini" "$dir/values/"
cp -r "$src/examples/install/Parameter" "$dir/broken/"
printf 'BM not a picture' >"$dir/broken/Kastrel/KastrelVer2_1280.bmp"
cat >"$dir/screen.json" <<JSON
{"screens": [{"name": "Ver2", "x": 0, "y": 0, "width": 1280, "height": 1024,
  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
for f in "$src"/tests/quick/tst_*.qml; do ln -s "$f" "$dir/tests/"; done
cat >"$dir/tests/Paths.js" <<JS
.pragma library
var base = "$src/examples/install/";
var broken = "$dir/broken/";
var valuesFile = "$dir/values/MBDiagValues.ini";
var sampleValues = "$src/examples/values/MBDiagValues.ini";
var widgetShot = "$dir/widget.png";
var headlessDump = "$dir/show.json";
JS

export Temp="$dir/values" VER2_DRIVE_C="$src/examples/drive-c" XDG_RUNTIME_DIR="$dir/runtime"
# The widget's rendering and the headless panel's dump of the sample files, for the comparison.
"$bin/ver2" gui --base "$src/examples/install/" --screen 1280x1024 --screenshot "$dir/widget.png"
"$bin/ver2" show --base "$src/examples/install/" --screen 1280x1024 --json >"$dir/show.json"
cp "$src/examples/values/MBDiagValues.ini" "$dir/values/"

export QML_IMPORT_PATH="$qml" QT_QPA_PLATFORM="offscreen:configfile=$dir/screen.json" \
  QT_QUICK_BACKEND=software QML_XHR_ALLOW_FILE_READ=1 QML_XHR_ALLOW_FILE_WRITE=1
status=0
"$runner" -input "$dir/tests" "$@" || status=$?
exit $status
