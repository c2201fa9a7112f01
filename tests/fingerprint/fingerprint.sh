#!/usr/bin/env bash
# Prints one checksum per line for the outputs that a change to the house must
# not move: whole-program captures (picture, palette, sound, platform-call
# trace) of scripted headless runs, and renders of every module we ship, in
# every output kind and at the ends of the rate range.
# Usage: fingerprint.sh NATIVE_BUILD_DIR   (prints "SHA256  NAME" lines)
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: fingerprint.sh NATIVE_BUILD_DIR}" && pwd)
headless="$build/tools/headless/vexmoor-headless"
render="$build/tools/render/vexmoor-render"
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-fingerprint.XXXXXX")
trap 'rm -rf "$work"' EXIT

sum() { sha256sum | cut -d' ' -f1; }

# name | runner arguments | script lines (';' separates lines)
runs=(
  "plain|--frames 900|"
  "overlay|--frames 1400|100 space;700 space"
  "esc|--frames 2000|300 esc"
  "click|--frames 2000|120 lbutton"
  "altf4|--frames 200|60 altf4"
  "mode640|--frames 700 --refuse 320x240x8|200 space"
  "pause|--frames 900|100 pause;400 pause;600 esc"
  "inactive|--frames 900|100 deactivate;300 activate"
  "nosound|--frames 600 -- -nos|"
  "nokeys|--frames 600 -- -nok|50 esc"
  "fault-lock|--frames 400 --fail Surface.Lock@20|"
  "fault-sound|--frames 400 --fail CreateSoundBuffer.stream|"
  "fault-nomode|--frames 10 --refuse 320x240x8 --refuse 640x480x8|"
  "lost|--frames 600|150 lose:surface;300 lose:sound"
)
for r in "${runs[@]}"; do
  IFS='|' read -r name args script <<<"$r"
  printf '%s\n' "${script//;/$'\n'}" >"$work/script"
  # shellcheck disable=SC2086
  rc=0
  (cd "$work" && exec "$headless" --script "$work/script" --raw "$work/raw" --wav "$work/wav" \
      --trace "$work/trace" ${args} >/dev/null 2>"$work/err") || rc=$?
  echo "exit $rc" >"$work/rc"
  echo "$(cat "$work/rc" "$work/err" | sum)  headless/$name/exit+stderr"
  for f in raw wav trace; do
    [ -f "$work/$f" ] && echo "$(sum <"$work/$f")  headless/$name/$f" || echo "-  headless/$name/$f"
    rm -f "$work/$f"
  done
done

modules=("$top/assets/module.xm" "$top"/tests/fuzz/corpus/*.xm)
for m in "${modules[@]}"; do
  base=$(basename "$m" .xm)
  secs=20; [ "$base" = module ] && secs=791
  for kind in "" "--stereo" "--8bit" "--stereo --8bit"; do
    for rate in 44100 8000 96000; do
      # shellcheck disable=SC2086
      "$render" "$m" -o "$work/out.wav" --loops 10000 --seconds "$secs" --rate "$rate" $kind >/dev/null 2>&1 </dev/null
      echo "$(sum <"$work/out.wav")  render/$base/${rate}${kind// /}"
    done
  done
  "$render" "$m" -o "$work/out.wav" --loops 10000 --seconds 30 --trace "$work/t" >/dev/null 2>&1
  echo "$(sum <"$work/t")  render/$base/trace"
  "$render" "$m" -o "$work/out.wav" --loops 10000 --seconds 10 --amp 20 >/dev/null 2>&1
  echo "$(sum <"$work/out.wav")  render/$base/amp20"
done
