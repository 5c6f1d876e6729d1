#!/usr/bin/env bash
# Memory check of the default build under valgrind's memcheck: the test
# suites that run in-process (the module, the host, the drawing, the
# allocation-failure sweep, the script readers) and 10,000 cycles of
# new / dsp / perform / paint / free through `minihost script`. Any memory
# error, and any block definitely or indirectly lost, fails the check.
#   scripts/valgrind-check.sh [CYCLES]
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-10000}
bin=build/default/bin
if ! command -v valgrind >/dev/null; then
  echo "valgrind-check: valgrind is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
cmake --preset default >/dev/null
cmake --build --preset default -j 8 >/dev/null

memcheck=(valgrind --leak-check=full --errors-for-leak-kinds=definite,indirect
          --show-leak-kinds=definite,indirect --error-exitcode=1 --num-callers=30)

status=0
# run NAME OUTPUT COMMAND...: the command's standard output goes to OUTPUT,
# valgrind's report to the log; the verdict and the leak summary are shown.
run() {
  local name=$1 output=$2
  shift 2
  local start=$SECONDS
  if "${memcheck[@]}" --log-file="$log_dir/$name.log" "$@" >"$output" 2>&1; then
    local lost
    lost=$(grep -hoE "(definitely|indirectly) lost: [0-9,]+ bytes|All heap blocks were freed" \
             "$log_dir/$name.log" | tr '\n' ' ' || true)
    echo "valgrind-check: $name clean ($((SECONDS - start)) s): ${lost:-no leak summary}"
  else
    echo "valgrind-check: $name FAILED ($((SECONDS - start)) s), see $log_dir/$name.log" >&2
    status=1
  fi
}

log_dir=build/default/valgrind
mkdir -p "$log_dir"

# The suites that run in this process alone (those that start the minihost
# command would check the child's memory too, through the suite's own).
for suite in module_test minihost_box_test minihost_class_test draw_geometry_test \
             draw_paint_test validate_allocation_test cli_json_atoms_test; do
  run "$suite" "$log_dir/$suite.out" "$bin/$suite" --gtest_brief=1
done

# Cycles of a whole box life: creation, a set-up whose width changes,
# a perform, both paints, free.
scenario="$log_dir/cycles.jsonl"
awk -v n="$cycles" 'BEGIN {
  for (i = 0; i < n; i++) {
    c = 1 + i % 8
    v = ""
    for (k = 0; k < c; k++) v = v (k ? "," : "") "[0.5,-0.25,0.75]"
    print "{\"do\":\"new\",\"box\":{}}"
    print "{\"do\":\"dsp\",\"channels\":" c ",\"samplerate\":48000,\"vector\":3}"
    print "{\"do\":\"perform\",\"vectors\":[" v "]}"
    print "{\"do\":\"advance\",\"ms\":25}"
    print "{\"do\":\"paint\"}"
    print "{\"do\":\"paint\",\"view\":\"presentation\"}"
    print "{\"do\":\"free\"}"
  }
}' >"$scenario"
run "cycles" /dev/null "$bin/minihost" script "$scenario"

exit $status
