#!/usr/bin/env bash
# Builds everything: the native tree (headless runner, SDL executable, tools,
# tests, benchmarks) and the Windows executables (x86_64 and i686).
# Usage: scripts/build.sh [--target NAME]... [BUILD_ROOT [TREE...]]
#   BUILD_ROOT  default ./build; each tree goes in BUILD_ROOT/TREE
#   TREE        native, win64 or win32, default all three (the Windows trees
#               need the cross compiler: scripts/install-deps.sh wine)
#   --target    builds only that target of each tree given (e.g. vexmoor,
#               vexmoor-headless, vexmoor-render; vexmoor.exe in win64/win32)
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
bad() {
  echo "build.sh: $* (see --help)" >&2
  exit 2
}
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) [ $# -ge 2 ] && [ -n "$2" ] || bad "--target needs a target name"; targets+=(--target "$2"); shift 2 ;;
    --target=?*) targets+=(--target "${1#*=}"); shift ;;
    -*) bad "unknown option '$1'" ;;
    *) break ;;
  esac
done
top=$(cd "$(dirname "$0")/.." && pwd)
root=${1:-$top/build}
[ $# -gt 0 ] && shift
for tree in "$@"; do
  case $tree in native | win64 | win32) ;; *) bad "unknown tree '$tree' (native, win64 or win32)" ;; esac
done
trees=" ${*:-win64 win32 native} "
jobs=$(nproc)

if [[ "$trees" == *" win64 "* ]]; then
  cmake -S "$top" -B "$root/win64" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$root/win64" -j "$jobs" "${targets[@]}"
fi
if [[ "$trees" == *" win32 "* ]]; then
  cmake -S "$top" -B "$root/win32" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-i686.cmake" >/dev/null
  cmake --build "$root/win32" -j "$jobs" "${targets[@]}"
fi

if [[ "$trees" == *" native "* ]]; then
  # The Wine tests run both exes.
  cmake -S "$top" -B "$root/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXMOOR_EXE="$root/win64/platform/win32/vexmoor.exe" \
    -DVEXMOOR_EXE32="$root/win32/platform/win32/vexmoor.exe" >/dev/null
  cmake --build "$root/native" -j "$jobs" "${targets[@]}"
fi
