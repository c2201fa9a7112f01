#!/usr/bin/env bash
# Renders the benchmark modules in every output kind at the ends and middle
# of the rate range and compares the checksums with checksums.txt.
# VEXMOOR_REGENERATE=1 rewrites checksums.txt instead (only for a change
# meant to move the mixer's output).
# Usage: check.sh NATIVE_BUILD_DIR
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: check.sh NATIVE_BUILD_DIR}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-bench-modules.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/modules/vexmoor-bench-modules" "$work"
for m in "$work"/bench-*.xm; do
  base=$(basename "$m" .xm)
  for kind in "" "--stereo" "--8bit" "--stereo --8bit"; do
    for rate in 8000 22050 44100 96000; do
      # shellcheck disable=SC2086
      "$build/tools/render/vexmoor-render" "$m" -o "$work/out.wav" --loops 10000 --seconds 50 --rate "$rate" $kind \
        >/dev/null 2>&1 </dev/null
      echo "$(sha256sum <"$work/out.wav" | cut -d' ' -f1)  $base/${rate}${kind// /}"
    done
  done
  "$build/tools/render/vexmoor-render" "$m" -o "$work/out.wav" --loops 10000 --seconds 50 --trace "$work/t" \
    >/dev/null 2>&1 </dev/null
  echo "$(sha256sum <"$work/t" | cut -d' ' -f1)  $base/trace"
done >"$work/now"
if [ "${VEXMOOR_REGENERATE:-0}" = 1 ]; then
  cp "$work/now" "$here/checksums.txt"; echo "checksums rewritten"; exit 0
fi
if diff -u "$here/checksums.txt" "$work/now"; then
  echo "benchmark modules: $(wc -l <"$work/now") renders unchanged"
else
  echo "benchmark modules: renders moved (lines marked + above)" >&2; exit 1
fi
