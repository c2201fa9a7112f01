#!/usr/bin/env bash
# The checks after the normal test run (called by scripts/test.sh with the
# build root): the native suite under ASan+UBSan, the player's threading
# tests under TSan, the loader fuzzer for a bounded time, the size and memory
# budgets, the benchmarks' figures and the hardening tests' figures.
# Fails if any check fails; the benchmarks only inform.
# Usage: scripts/extra-checks.sh BUILD_ROOT
# Environment: VEXMOOR_FUZZ_RUNS (default 1000000), VEXMOOR_FUZZ_SECONDS (its
# time cap, default 1800).
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(mkdir -p "${1:?usage: extra-checks.sh BUILD_ROOT}" && cd "$1" && pwd)
fuzz_runs=${VEXMOOR_FUZZ_RUNS:-1000000}
fuzz_seconds=${VEXMOOR_FUZZ_SECONDS:-1800}
logs="$root/extra-checks"
mkdir -p "$logs"
declare -a names=() results=()

note() {  # note NAME STATUS
  names+=("$1")
  if [ "$2" = 0 ]; then results+=("passed"); else results+=("FAILED"); fi
}
heading() { printf '\n==== %s\n' "$1"; }

# The fuzzer runs on one core beside the sanitizer builds.
(VEXMOOR_FUZZ_BUILD="$root/fuzz" sh "$top/tests/fuzz/run.sh" "$fuzz_runs" "$fuzz_seconds" >"$logs/fuzz.log" 2>&1
 echo $? >"$logs/fuzz.rc") &
fuzz_pid=$!

heading "(a) native suite under AddressSanitizer + UndefinedBehaviorSanitizer ($root/asan)"
echo "left out: the Wine and browser tests (labels wine, web): they run the mingw vexmoor.exe and the WebAssembly build, which the native sanitizers cannot instrument"
start=$SECONDS
"$top/scripts/sanitize.sh" asan "$root" 2>&1 | tee "$logs/asan.log" | grep -E '^[0-9]+% tests|tests passed|Failed|\*\*\*|ERROR|runtime error|^The following' ; rc=${PIPESTATUS[0]}
echo "asan+ubsan: exit $rc after $((SECONDS - start)) s; full log $logs/asan.log"
note "asan+ubsan native suite" "$rc"

heading "(b) playback cycles and the player's output tests under ThreadSanitizer ($root/tsan)"
start=$SECONDS
"$top/scripts/sanitize.sh" tsan "$root" 2>&1 | tee "$logs/tsan.log" | grep -E '^-- |PASSED|FAILED|WARNING: ThreadSanitizer|SUMMARY' ; rc=${PIPESTATUS[0]}
echo "tsan: exit $rc after $((SECONDS - start)) s; full log $logs/tsan.log"
note "tsan threading tests" "$rc"

heading "(c) loader fuzzer, $fuzz_runs runs within $fuzz_seconds s (tests/fuzz/run.sh)"
wait "$fuzz_pid"
rc=$(cat "$logs/fuzz.rc" 2>/dev/null || echo 1)
grep -E '^stat::|^Done |ERROR|SUMMARY|crash-|timeout-|leak-|oom-' "$logs/fuzz.log"
if ls "$root/fuzz"/crash-* "$root/fuzz"/timeout-* "$root/fuzz"/leak-* "$root/fuzz"/oom-* >/dev/null 2>&1; then
  echo "findings left in $root/fuzz:"; ls "$root/fuzz" | grep -E '^(crash|timeout|leak|oom)-'
  rc=1
fi
echo "fuzzer: exit $rc; full log $logs/fuzz.log"
note "fuzzer" "$rc"

heading "(d) budgets"
"$top/scripts/budgets.sh" "$root"; rc=$?
note "budgets" "$rc"

heading "(e) benchmarks (figures only)"
"$top/scripts/bench.sh" "$root" || echo "(a benchmark did not run; not counted as a failure)"

heading "(f) fault matrix, soak and intro invariants (native build)"
rc=0
hard="$root/native/tests/hardening"
for t in hardening_fault_tests hardening_soak_tests hardening_core_tests; do
  "$hard/$t" >"$logs/$t.log" 2>&1 || { rc=1; echo "FAIL: $t (log $logs/$t.log)"; }
  grep -E '^(fault|soak|intro):' "$logs/$t.log"
done
note "hardening figures" "$rc"

heading "summary"
status=0
for i in "${!names[@]}"; do
  printf '  %-28s %s\n' "${names[$i]}" "${results[$i]}"
  [ "${results[$i]}" = passed ] || status=1
done
exit "$status"
