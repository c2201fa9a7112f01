#!/usr/bin/env bash
# Builds everything: the native tree (headless runner, SDL executable, tools,
# tests, benchmarks) and the Windows executables (x86_64 and i686).
# Usage: scripts/build.sh [BUILD_ROOT [TREE...]]   (default: ./build; TREE is
# native, win64 or win32, default all three)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build}
[ $# -gt 0 ] && shift
trees=" ${*:-win64 win32 native} "
jobs=$(nproc)

if [[ "$trees" == *" win64 "* ]]; then
  cmake -S "$top" -B "$root/win64" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$root/win64" -j "$jobs"
fi
if [[ "$trees" == *" win32 "* ]]; then
  cmake -S "$top" -B "$root/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" >/dev/null
  cmake --build "$root/win32" -j "$jobs"
fi

if [[ "$trees" == *" native "* ]]; then
  # The Wine tests run both exes.
  cmake -S "$top" -B "$root/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXMOOR_EXE="$root/win64/platform/win32/vexmoor.exe" \
    -DVEXMOOR_EXE32="$root/win32/platform/win32/vexmoor.exe" >/dev/null
  cmake --build "$root/native" -j "$jobs"
fi
