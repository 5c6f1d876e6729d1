#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build, the sanitizer
# build, then the 64-bit Windows build checked under wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for preset in default sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/windows-check.sh
