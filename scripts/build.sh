#!/usr/bin/env bash
# Builds everything: the native tree (headless runner, SDL executable, tools,
# tests, benchmarks) and the Windows executables (x86_64 and i686).
# Usage: scripts/build.sh [BUILD_ROOT]   (default: ./build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build}
jobs=$(nproc)

cmake -S "$top" -B "$root/win64" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$root/win64" -j "$jobs"
cmake -S "$top" -B "$root/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" >/dev/null
cmake --build "$root/win32" -j "$jobs"

exe="$root/win64/platform/win32/vexmoor.exe"
cmake -S "$top" -B "$root/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEXMOOR_EXE="$exe" >/dev/null
cmake --build "$root/native" -j "$jobs"
