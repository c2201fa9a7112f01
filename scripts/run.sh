#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (as root), builds the intro and runs it.
# With a display: the native SDL build full screen (or, with --wine, the
# Windows exe under Wine). Without a display: a short headless run whose
# capture (PNG frames and a WAV of the sound) lands in ./capture.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh" "$root"

if [ -n "${DISPLAY:-}" ]; then
  if [ "${1:-}" = "--wine" ]; then
    shift
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINE_D3D_CONFIG=renderer=gdi
    exec wine "$root/win64/platform/win32/vexmoor.exe" "$@"
  fi
  if [ -x "$root/native/platform/sdl/vexmoor" ]; then
    exec "$root/native/platform/sdl/vexmoor" "$@"
  fi
fi

out="$top/capture"
mkdir -p "$out"
echo "No display here: running the intro headless for 20 virtual seconds."
"$root/native/platform/headless/vexmoor-headless" --seconds 20 \
  --png "$out" --keep 1,60,300,600,900,1200 --wav "$out/sound.wav" -- "$@" || true
echo "Capture written to $out (frame-*.png, sound.wav)."
