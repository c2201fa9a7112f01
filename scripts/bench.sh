#!/usr/bin/env bash
# Runs every benchmark of the native build and prints its figures, then
# times vexmoor-render against xmp and openmpt123 on the benchmark modules.
# They inform; a slow figure does not fail anything, only a benchmark that
# cannot run does. Usage: scripts/bench.sh BUILD_ROOT
# VEXMOOR_BENCH_PAIRS sets the timed pairs per figure (default 5).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "${1:-$top/build}" && pwd)
status=0
found=0
for bench in "$root"/native/bench/*/*_bench; do
  [ -x "$bench" ] || continue
  found=1
  echo "-- $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2 2>&1 | grep -v '^\*\*\*WARNING' || status=1
done
if [ "$found" = 0 ]; then
  echo "no benchmark executables under $root/native/bench"
  status=1
fi

# The peers are Debian's players; installed here when missing, since a fresh
# CI machine has neither.
if ! command -v xmp >/dev/null || ! command -v openmpt123 >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q xmp openmpt123 >/dev/null 2>&1 ||
      { apt-get update -q >/dev/null 2>&1 &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q xmp openmpt123 >/dev/null 2>&1; } || true
  fi
fi
render="$root/native/tools/render/vexmoor-render"
makeModules="$root/native/bench/modules/vexmoor-bench-modules"
measure="$root/native/bench/modules/vexmoor-measure"
if [ ! -x "$render" ] || [ ! -x "$makeModules" ] || [ ! -x "$measure" ]; then
  echo "no vexmoor-render, vexmoor-bench-modules or vexmoor-measure under $root/native"
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$makeModules" "$work"
echo "-- side by side: whole-process wall time, median of ${VEXMOOR_BENCH_PAIRS:-5} alternating pairs"
python3 "$top/scripts/bench_peers.py" "$measure" "$render" "${VEXMOOR_BENCH_PAIRS:-5}" \
  "$top/assets/module.xm:791" "$work/bench-8ch.xm:300" "$work/bench-16ch.xm:300" "$work/bench-32ch.xm:300" ||
  status=1
exit "$status"
