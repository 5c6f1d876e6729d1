#!/usr/bin/env bash
# Sets up, checks the formatting, builds and runs every test: the default
# build, the address and undefined-behaviour sanitizer build, the
# thread-sanitizer build of the tests that run real threads, the fuzz build
# (clang, libFuzzer) with its seed replays and bounded smoke runs, then the
# 64-bit Windows build checked under wine. Build and test output goes to
# build/logs/; the terminal gets one line a stage, what failed, and a last
# line counting every test and check: "N passed, M failed".
set -uo pipefail
cd "$(dirname "$0")/.."
logs=build/logs
mkdir -p "$logs"
jobs=$(nproc)
passed=0
failed=0

stage() { printf '%-34s' "$1"; }

# A stage that failed shows the end of its log, so the cause is on screen.
show_failure() { # log file
  echo "failed (log: $1)"
  tail -n 40 "$1" | sed 's/^/    /'
}

stage "set-up"
if scripts/setup.sh >"$logs/setup.log" 2>&1; then
  echo "ok"
else
  show_failure "$logs/setup.log"
  echo "tests: 0 passed, 1 failed"
  exit 1
fi

stage "formatting (clang-format)"
mapfile -t sources < <(git ls-files '*.c' '*.h' '*.cpp' '*.hpp')
if clang-format --dry-run --Werror "${sources[@]}" >"$logs/format.log" 2>&1; then
  echo "ok (${#sources[@]} files)"
  passed=$((passed + 1))
else
  show_failure "$logs/format.log"
  failed=$((failed + 1))
fi

for preset in default sanitize thread fuzz; do
  stage "build and test: $preset"
  log=$logs/$preset.log
  if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
    show_failure "$log"
    failed=$((failed + 1))
    continue
  fi
  ctest --preset "$preset" -j "$jobs" >>"$log" 2>&1
  status=$?
  # ctest closes with "N% tests passed, F tests failed out of T".
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [[ $summary =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    f=${BASH_REMATCH[1]}
    t=${BASH_REMATCH[2]}
    passed=$((passed + t - f))
    failed=$((failed + f))
    if ((status == 0 && f == 0)); then
      echo "ok ($t tests)"
    else
      echo "$f of $t failed (log: $log)"
      sed -n '/The following tests FAILED/,$p' "$log" | sed 's/^/    /'
    fi
  else
    show_failure "$log"
    failed=$((failed + 1))
  fi
done

stage "Windows build under wine"
log=$logs/windows.log
scripts/windows-check.sh >"$log" 2>&1
status=$?
ok=$(grep -c '^ok:' "$log")
bad=$(grep -c '^FAILED:' "$log")
passed=$((passed + ok))
if ((status == 0 && bad == 0)); then
  echo "ok ($ok checks)"
else
  ((bad == 0)) && bad=1
  failed=$((failed + bad))
  echo "$bad failed (log: $log)"
  grep '^FAILED:' "$log" | sed 's/^/    /'
  ((bad == 1)) && tail -n 20 "$log" | sed 's/^/    /'
fi

echo "tests: $passed passed, $failed failed"
((failed == 0))
