#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The plant at scale: scripts/plant-scale.sh N [--minutes M] [--repeat R] [--keep]
# generates N PCs' history in the monitor's metric names, backfills it into a scratch
# Prometheus on 127.0.0.1 at a free port, runs every dashboard query and alert expression,
# checks what they return against what was generated and prints their timings (scratch data
# in a temporary directory, removed at the end). A benchmark: docs/PLANT.md holds its figures.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in python3 prometheus promtool; do
  command -v "$tool" >/dev/null || { echo "plant-scale: $tool is missing (scripts/setup.sh --all installs it)" >&2; exit 1; }
done
exec python3 scripts/plant_scale.py "$@"
