#!/usr/bin/env bash
# The checks after the normal test run (called by scripts/test.sh with the
# build root): the native suite under ASan+UBSan, the player's threading
# tests under TSan, the loader fuzzer for a bounded time, the size and memory
# budgets, the benchmarks' figures and the hardening tests' figures.
# Fails if any check fails; the benchmarks only inform.
# The summary at the end gives each check's time; BUILD_ROOT/extra-checks/
# summary keeps it for scripts/test.sh.
# Usage: scripts/extra-checks.sh BUILD_ROOT
# Environment: VEXMOOR_FUZZ_RUNS (default 1000000), VEXMOOR_FUZZ_SECONDS (its
# time cap, default 1800).
set -uo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
if [ $# -ne 1 ] || [ -z "$1" ] || [ "${1:0:1}" = - ]; then
  echo "extra-checks.sh: needs one argument, the build root (see --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(mkdir -p "$1" && cd "$1" && pwd)
fuzz_runs=${VEXMOOR_FUZZ_RUNS:-1000000}
fuzz_seconds=${VEXMOOR_FUZZ_SECONDS:-1800}
logs="$root/extra-checks"
mkdir -p "$logs"
declare -a names=() results=() seconds=()

note() {  # note NAME STATUS [SECONDS_TAKEN]
  names+=("$1")
  if [ "$2" = 0 ]; then results+=("passed"); elif [ "$2" = informs ]; then results+=("informs"); else results+=("FAILED"); fi
  seconds+=("${3:-0}")
}
heading() { printf '\n==== %s\n' "$1"; }

# The fuzzer runs on one core beside the sanitizer builds.
(fuzz_start=$SECONDS
 VEXMOOR_FUZZ_BUILD="$root/fuzz" sh "$top/tests/fuzz/run.sh" "$fuzz_runs" "$fuzz_seconds" >"$logs/fuzz.log" 2>&1
 echo $? >"$logs/fuzz.rc"
 echo $((SECONDS - fuzz_start)) >"$logs/fuzz.seconds") &
fuzz_pid=$!

heading "(a) native suite under AddressSanitizer + UndefinedBehaviorSanitizer ($root/asan)"
echo "left out: the Wine and browser tests (labels wine, web): they run the mingw vexmoor.exe and the WebAssembly build, which the native sanitizers cannot instrument"
start=$SECONDS
"$top/scripts/sanitize.sh" asan "$root" 2>&1 | tee "$logs/asan.log" | grep -E '^[0-9]+% tests|tests passed|Failed|\*\*\*|ERROR|runtime error|^The following' ; rc=${PIPESTATUS[0]}
echo "asan+ubsan: exit $rc after $((SECONDS - start)) s; full log $logs/asan.log"
note "asan+ubsan native suite" "$rc" $((SECONDS - start))

heading "(b) playback cycles and the player's output tests under ThreadSanitizer ($root/tsan)"
start=$SECONDS
"$top/scripts/sanitize.sh" tsan "$root" 2>&1 | tee "$logs/tsan.log" | grep -E '^-- |PASSED|FAILED|WARNING: ThreadSanitizer|SUMMARY' ; rc=${PIPESTATUS[0]}
echo "tsan: exit $rc after $((SECONDS - start)) s; full log $logs/tsan.log"
note "tsan threading tests" "$rc" $((SECONDS - start))

heading "(c) loader fuzzer, $fuzz_runs runs within $fuzz_seconds s (tests/fuzz/run.sh)"
wait "$fuzz_pid"
fuzz_took=$(cat "$logs/fuzz.seconds" 2>/dev/null || echo 0)
rc=$(cat "$logs/fuzz.rc" 2>/dev/null || echo 1)
grep -E '^stat::|^Done |ERROR|SUMMARY|crash-|timeout-|leak-|oom-' "$logs/fuzz.log"
if ls "$root/fuzz"/crash-* "$root/fuzz"/timeout-* "$root/fuzz"/leak-* "$root/fuzz"/oom-* >/dev/null 2>&1; then
  echo "findings left in $root/fuzz:"; ls "$root/fuzz" | grep -E '^(crash|timeout|leak|oom)-'
  rc=1
fi
echo "fuzzer: exit $rc; full log $logs/fuzz.log"
note "fuzzer (beside (a) and (b))" "$rc" "$fuzz_took"

heading "(d) budgets"
start=$SECONDS
"$top/scripts/budgets.sh" "$root"; rc=$?
note "budgets" "$rc" $((SECONDS - start))

heading "(e) benchmarks (figures only)"
start=$SECONDS
# Three timed pairs a figure here (bench.sh alone takes five): the figures
# inform, and the whole test command must fit a small machine's time.
VEXMOOR_BENCH_PAIRS=${VEXMOOR_BENCH_PAIRS:-3} "$top/scripts/bench.sh" "$root" ||
  echo "(a benchmark did not run; not counted as a failure)"
note "benchmarks" informs $((SECONDS - start))

heading "(f) fault matrix, soak and intro invariants (native build)"
start=$SECONDS
rc=0
hard="$root/native/tests/hardening"
for t in hardening_fault_tests hardening_soak_tests hardening_core_tests; do
  "$hard/$t" >"$logs/$t.log" 2>&1 || { rc=1; echo "FAIL: $t (log $logs/$t.log)"; }
  grep -E '^(fault|soak|intro):' "$logs/$t.log"
done
note "hardening figures" "$rc" $((SECONDS - start))

heading "summary (minutes:seconds)"
status=0
: >"$logs/summary"
for i in "${!names[@]}"; do
  printf '%-30s %-7s %4d:%02d\n' "${names[$i]}" "${results[$i]}" $((seconds[i] / 60)) $((seconds[i] % 60)) |
    tee -a "$logs/summary" | sed 's/^/  /'
  [ "${results[$i]}" != FAILED ] || status=1
done
exit "$status"
