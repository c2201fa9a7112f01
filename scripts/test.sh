#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds everything and runs
# every test: the native suite (unit tests, whole-program runs through the
# headless backend, the real exe under Wine in Xvfb, the SDL build under
# Xvfb with a sound server, the web build in Chromium, Firefox and WebKitGTK,
# the video script), then the further checks (scripts/extra-checks.sh: the
# suite under the sanitizers, the fuzzer, the budgets, the benchmarks'
# figures), and last two releases of the commit compared byte by byte with
# the package installed and removed. Ends with a summary of every stage and
# its time.
# Usage: scripts/test.sh   (no arguments; BUILD_ROOT=DIR builds into DIR,
# default ./build)
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
if [ $# -gt 0 ]; then
  echo "test.sh: unexpected argument '$1' (it takes none; see --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}
jobs=$(nproc)

# The summary: each stage with its time, also when one fails.
stages=()
began=$SECONDS
stage() {  # stage NAME COMMAND...
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  stages+=("$(printf '  %-32s %-7s %4d:%02d' "$name" "$([ "$rc" = 0 ] && echo passed || echo FAILED)" \
    $(((SECONDS - start) / 60)) $(((SECONDS - start) % 60)))")
  return "$rc"
}
summary() {
  local rc=$? line
  echo
  echo "== summary (minutes:seconds)"
  for line in "${stages[@]}"; do echo "$line"; done
  if [ -f "$root/extra-checks/summary" ]; then
    while IFS= read -r line; do echo "  further: $line"; done <"$root/extra-checks/summary"
  fi
  printf '  %-40s %4d:%02d\n' "whole run" $(((SECONDS - began) / 60)) $(((SECONDS - began) % 60))
  exit "$rc"
}
trap summary EXIT
rm -f "$root/extra-checks/summary"

# Everything in scripts/packages.txt, the 32-bit Wine for the i686 exe too.
stage "install" "$top/scripts/install-deps.sh" test
# The native tree last: its Wine tests run both exes.
for tree in win64 win32 native; do
  stage "build $tree" "$top/scripts/build.sh" "$root" "$tree"
done

echo "== native tests"
stage "native tests (ctest)" ctest --test-dir "$root/native" --output-on-failure -j "$jobs" --timeout 900

echo "== further checks"
stage "further checks" "$top/scripts/extra-checks.sh" "$root"

echo "== release: two builds to the same bytes, the package installed and removed"
stage "release" "$top/tests/release/release_test.sh" "$root"
echo "== all tests passed"
