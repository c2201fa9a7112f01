#!/usr/bin/env bash
# The contract of the emulating backends on the page's backend: its files and
# the contract's cases built with Emscripten, run in Node.
#
# Usage: run_web.sh SOURCE_TOP   (the test suite runs it)
#
# Exit 0 every case held, 1 one failed or the build failed, 77 skipped
# (emcc or node missing: say so).
set -u
if [ "${1:-}" = --help ] || [ "$#" -ne 1 ]; then
  sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = --help ] && exit 0 || exit 2
fi
top=$1
command -v emcc >/dev/null || { echo "SKIPPED: emcc is not installed (scripts/install-deps.sh web): the web backend's contract is not run"; exit 77; }
command -v node >/dev/null || { echo "SKIPPED: node is not installed: the web backend's contract is not run"; exit 77; }
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
work=$(mktemp -d "${TMPDIR:-/tmp}/web-contract.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
sources=()
for file in "$top"/platform/emulation/*.cpp "$top"/platform/web/*.cpp "$top"/tests/emulation/contract/*.cpp; do
  case "$file" in
    */platform/web/main.cpp|*/contract/host_headless.cpp|*/contract/host_sdl.cpp) ;;
    *) sources+=("$file") ;;
  esac
done
if ! emcc -O1 -std=c++17 -fno-exceptions -fno-rtti -I"$top" "${sources[@]}" -o "$work/contract.js" \
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['WebWaitAnimationFrame','WebParkForever','WebMessageBox']" \
    -sASYNCIFY_STACK_SIZE=16384 -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576 \
    -sSUPPORT_LONGJMP=0 -sSINGLE_FILE=1 --pre-js "$top/tests/emulation/contract/node_page.js" >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "FAILED: the web backend's contract did not build"
  exit 1
fi
node "$work/contract.js"
