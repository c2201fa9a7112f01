#!/bin/sh
# Usage: tests/fuzz/run.sh [RUNS [MAX_SECONDS]]: builds the loader fuzzer with clang,
# address and undefined-behaviour sanitizers, writes the seed corpus
# (vexmoor-fuzz-corpus; the fixed seed files in corpus/ join it) and runs the fuzzer
# for RUNS executions (default 1000000), stopping early after MAX_SECONDS
# (default 1800). Fails on any finding or on fewer executions; a
# crashing input is left in the build folder as crash-*: keep it as a named
# file in tests/fuzz/regressions/. Then shows the mixer's coverage
# (coverage.sh) over the seeds and the grown corpus.
set -eu
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
runs=${1:-1000000}
seconds=${2:-1800}
for number in "$runs" "$seconds"; do
  case $number in
    '' | *[!0-9]*) echo "tests/fuzz/run.sh: RUNS and MAX_SECONDS are whole numbers, not '$number' (see --help)" >&2; exit 2 ;;
  esac
done
[ $# -le 2 ] || { echo "tests/fuzz/run.sh: unexpected argument '$3' (see --help)" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${VEXMOOR_FUZZ_BUILD:-$root/../build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DVEXMOOR_SANITIZE=address,undefined -DVEXMOOR_FUZZ=ON -DVEXMOOR_SDL=OFF -DVEXMOOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_loader vexmoor-fuzz-corpus
rm -rf "$build/seeds"
mkdir -p "$build/seeds" "$build/corpus"
"$build/tests/fuzz/vexmoor-fuzz-corpus" "$build/seeds"
cd "$build"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
./tests/fuzz/fuzz_loader -runs="$runs" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -timeout=20 -print_final_stats=1 corpus seeds "$here/corpus" "$here/regressions" >"$log" 2>&1 || status=1
cat "$log"
# The time cap ends the run quietly: too few executions is a failure too.
done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
if [ "${done:-0}" -lt "$runs" ]; then
  echo "fuzzer: ${done:-0} executions, fewer than $runs within $seconds s"
  status=1
fi
# What the run reached: the mixer's loops and conversions, over the seeds
# and the corpus it grew.
VEXMOOR_FUZZ_COVERAGE_BUILD="$build-coverage" sh "$here/coverage.sh" "$build/corpus" || status=1
exit $status
