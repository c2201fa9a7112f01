#!/usr/bin/env bash
# The daily loop: builds the native tree only (no Windows cross builds) and
# runs the unit tests (ctest label unit: in-process tests and
# the generated-data checks; no Wine, no SDL end-to-end run, no soak).
# Usage: scripts/quick.sh [BUILD_ROOT]   (default: ./build; the tree goes in
# BUILD_ROOT/native, shared with scripts/build.sh). Further arguments after
# the root go to ctest, e.g. scripts/quick.sh build -L program.
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
if [ $# -gt 0 ] && { [ -z "$1" ] || [ "${1:0:1}" = - ]; }; then
  echo "quick.sh: the first argument is the build root, not '$1' (see --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build}
shift || true
jobs=$(nproc)

cmake -S "$top" -B "$root/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/native" -j "$jobs"
if [ "$#" -eq 0 ]; then set -- -L unit; fi
ctest --test-dir "$root/native" -j "$jobs" --output-on-failure --timeout 300 "$@"
