#!/usr/bin/env bash
# Runs every benchmark of the native build and prints its figures. They
# inform; a slow figure does not fail anything, only a benchmark that cannot
# run does. Usage: scripts/bench.sh BUILD_ROOT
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
exit "$status"
