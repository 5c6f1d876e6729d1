#!/usr/bin/env bash
# Sets up, builds, and meters the built-in test signal: writes out/meter.png
# and out/report.csv.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
mkdir -p out
build/default/bin/minihost run --png out/meter.png --report out/report.csv "$@"
echo "wrote out/meter.png and out/report.csv"
