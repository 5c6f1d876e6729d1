#!/usr/bin/env bash
# The main job: sets up, builds the command and the module, and meters the
# built-in test signal (four channels: tone bursts, a decay to silence, a
# peak over full scale, rising steps). Writes out/meter.png and
# out/report.csv; further arguments go to `minihost run`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target minihost
mkdir -p out
build/default/bin/minihost run --png out/meter.png --report out/report.csv "$@"
echo "wrote out/meter.png and out/report.csv"
