#!/usr/bin/env bash
# The main job: sets up what it needs, builds the command and the module
# quietly, and meters the built-in test signal (four channels: tone bursts,
# a decay to silence, a peak over full scale, rising steps), or the audio
# file given, named from wherever this is called. Writes out/meter.png and
# out/report.csv in the repository and prints the run's summary; further
# arguments go to `minihost run`.
set -euo pipefail
caller=$PWD
root=$(cd "$(dirname "$0")/.." && pwd)

# Words that name an existing file from the caller's folder become absolute,
# so the run finds them from the repository.
args=()
for word in "$@"; do
  if [[ "$word" != -* && "$word" != /* && -e "$caller/$word" ]]; then
    args+=("$caller/$word")
  else
    args+=("$word")
  fi
done

cd "$root"
scripts/setup.sh demo
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { cmake --preset default && cmake --build --preset default -j 8 --target minihost; } >"$log" 2>&1; then
  tail -n 30 "$log" >&2
  echo "demo: the build failed" >&2
  exit 1
fi
mkdir -p out
build/default/bin/minihost run --png out/meter.png --report out/report.csv "${args[@]}"
echo "wrote $root/out/meter.png and $root/out/report.csv"
