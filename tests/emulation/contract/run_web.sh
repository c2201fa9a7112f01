#!/usr/bin/env bash
# The contract of the emulating backends on the page's backend: the web
# tree's target vexmoor_web_contract (platform/web/CMakeLists.txt), built with
# Emscripten in TREE_DIR (made there when it is not a tree yet) and run in
# Node.
#
# Usage: run_web.sh SOURCE_TOP TREE_DIR   (the test suite runs it)
#
# Exit 0 every case held, 1 one failed or the build failed, 77 skipped
# (emcmake or node missing: say so).
set -u
if [ "${1:-}" = --help ] || [ "$#" -ne 2 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
  [ "${1:-}" = --help ] && exit 0 || exit 2
fi
top=$1
tree=$2
command -v emcmake >/dev/null || { echo "SKIPPED: emcmake is not installed (scripts/install-deps.sh web): the web backend's contract is not run"; exit 77; }
command -v node >/dev/null || { echo "SKIPPED: node is not installed: the web backend's contract is not run"; exit 77; }
# Debian's emscripten runs its JavaScript tools with node, which must find
# Debian's node modules (acorn).
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
log=$(mktemp "${TMPDIR:-/tmp}/web-contract.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT
trap 'exit 1' INT TERM
if [ ! -f "$tree/CMakeCache.txt" ] &&
  ! emcmake cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel >"$log" 2>&1; then
  cat "$log"
  echo "FAILED: the web tree of the contract could not be configured"
  exit 1
fi
if ! cmake --build "$tree" --target vexmoor_web_contract >"$log" 2>&1; then
  cat "$log"
  echo "FAILED: the web backend's contract did not build"
  exit 1
fi
node "$tree/contract/vexmoor_web_contract.js"
