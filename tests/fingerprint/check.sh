#!/usr/bin/env bash
# Compares the fingerprint of a native build with the committed baseline.
# VEXMOOR_REGENERATE=1 rewrites the baseline instead (only for a change that
# is meant to move an output; say which in the commit).
# Usage: check.sh NATIVE_BUILD_DIR   (the test suite runs it: ctest -R fingerprint)
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: check.sh NATIVE_BUILD_DIR}
now=$(mktemp "${TMPDIR:-/tmp}/vexmoor-fingerprint-now.XXXXXX")
trap 'rm -f "$now"' EXIT
"$here/fingerprint.sh" "$build" >"$now"
if [ "${VEXMOOR_REGENERATE:-0}" = 1 ]; then
  cp "$now" "$here/baseline.txt"; echo "baseline rewritten"; exit 0
fi
if diff -u "$here/baseline.txt" "$now"; then
  echo "fingerprint: $(wc -l <"$now") outputs unchanged"
else
  echo "fingerprint: outputs moved (lines marked + above)" >&2; exit 1
fi
