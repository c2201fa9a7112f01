#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds everything and runs
# every test: the native suite (unit tests, whole-program runs through the
# headless backend, the real exe under Wine in Xvfb, the SDL build under
# Xvfb with a sound server), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and prints the size budget; last, two
# releases of the commit compared byte by byte and the package installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}
jobs=$(nproc)

# Everything in scripts/packages.txt, the 32-bit Wine for the i686 exe too.
"$top/scripts/install-deps.sh" test
"$top/scripts/build.sh" "$root"

echo "== native tests"
ctest --test-dir "$root/native" --output-on-failure -j "$jobs" --timeout 900

echo "== further checks"
"$top/scripts/extra-checks.sh" "$root"

echo "== release: two builds to the same bytes, the package installed and removed"
"$top/tests/release/release_test.sh" "$root"
echo "== all tests passed"
