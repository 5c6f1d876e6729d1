#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build, the address and
# undefined-behaviour sanitizer build, the thread-sanitizer build of the
# tests that run real threads, then the 64-bit Windows build checked under
# wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)
for preset in default sanitize thread; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
scripts/windows-check.sh
