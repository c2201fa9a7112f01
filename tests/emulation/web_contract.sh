#!/usr/bin/env bash
# The contract table on the web backend: builds the table with the web
# backend's sound and kernel (Emscripten) and runs it in Node.
# Usage: tests/emulation/web_contract.sh   (exit 77, a skip: no em++ or node)
set -euo pipefail
if [ "${1:-}" = "--help" ]; then
  sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
if ! command -v em++ >/dev/null || ! command -v node >/dev/null; then
  echo "web contract: skipped, em++ or node not found (scripts/install-deps.sh web)" >&2
  exit 77
fi
# Debian's emscripten runs its JavaScript tools with node, which must find
# Debian's node modules (acorn) even when another node comes first.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
out=$(mktemp -d "${TMPDIR:-/tmp}/web-contract.XXXXXX")
trap 'rm -rf "$out"' EXIT
em++ -std=c++17 -O1 -fno-exceptions -fno-rtti -I"$top" \
  "$top"/tests/emulation/contract_run.cpp "$top"/tests/emulation/contract_sound.cpp \
  "$top"/tests/emulation/contract_kernel.cpp "$top"/tests/emulation/contract_web.cpp \
  "$top"/platform/web/sound.cpp "$top"/platform/web/kernel.cpp \
  "$top"/platform/emulation/sound.cpp "$top"/platform/emulation/waits.cpp \
  "$top"/platform/emulation/kernel.cpp "$top"/platform/emulation/wave_format.cpp \
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['WebWaitAnimationFrame','WebParkForever']" -sASYNCIFY_STACK_SIZE=16384 \
  -sENVIRONMENT=node -sEXIT_RUNTIME=1 -sSINGLE_FILE=1 -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576 \
  --pre-js "$top"/tests/emulation/contract_web_page.js -o "$out/contract.js"
node "$out/contract.js"
