#!/usr/bin/env bash
# Size and memory budgets: the 32-bit vexmoor.exe (i686, stripped, no
# packer) at most 64 KiB, the x86_64 one's size beside it; no heap call after
# start-up and GlobalAlloc blocks flat during playback (native build).
# Usage: scripts/budgets.sh [BUILD_ROOT]   (the layout scripts/build.sh makes;
# default ./build)
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
if [ $# -gt 1 ] || { [ $# = 1 ] && [ "${1:0:1}" = - ]; }; then
  echo "budgets.sh: takes one argument, the build root (see --help)" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "${1:-$top/build}" && pwd)
limit=65536
status=0

exe32="$root/win32/platform/win32/vexmoor.exe"
exe64="$root/win64/platform/win32/vexmoor.exe"
if [ ! -f "$exe32" ]; then
  cmake -S "$top" -B "$root/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" >/dev/null
  cmake --build "$root/win32" -j "$(nproc)" >/dev/null
fi

# Measured as shipped: a stripped copy (the MinSizeRel link strips already).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$exe32" "$work/vexmoor32.exe"
i686-w64-mingw32-strip "$work/vexmoor32.exe"
size32=$(stat -c %s "$work/vexmoor32.exe")
built32=$(stat -c %s "$exe32")
if grep -aq -e 'UPX0' -e 'UPX!' "$exe32"; then
  echo "FAIL: $exe32 is packed"
  status=1
fi
echo "vexmoor.exe i686:   $size32 bytes stripped ($built32 as built), budget $limit"
if [ "$size32" -gt "$limit" ]; then
  echo "FAIL: the 32-bit vexmoor.exe is $((size32 - limit)) bytes over the 64 KiB budget"
  status=1
fi
if [ -f "$exe64" ]; then
  cp "$exe64" "$work/vexmoor64.exe"
  x86_64-w64-mingw32-strip "$work/vexmoor64.exe"
  echo "vexmoor.exe x86_64: $(stat -c %s "$work/vexmoor64.exe") bytes stripped (reported, no budget)"
else
  echo "vexmoor.exe x86_64: not built ($exe64)"
fi

native="$root/native"
if [ -d "$native/tests/hardening" ]; then
  echo "-- heap and GlobalAlloc after start-up"
  "$top/tests/hardening/core_heap_symbols.sh" nm "$native/shell/libvexmoor_shell.a" \
    "$native/intro/libvexmoor_intro.a" "$native/player/libvexmoor_player.a" \
    "$native/assets/libvexmoor_assets.a" | sed "s|$native/||g" || status=1
  "$native/tests/hardening/hardening_no_allocation_tests" >"$work/alloc.log" 2>&1 || {
    cat "$work/alloc.log"
    status=1
  }
  grep '^no allocation:' "$work/alloc.log" || true
else
  echo "FAIL: no native build with the hardening tests in $native"
  status=1
fi
exit "$status"
