#!/usr/bin/env bash
# End-to-end run of the page in a real browser: builds the web folder, serves
# it from a plain static server on 127.0.0.1, and drives Debian's chromium
# with a window on a virtual X server with a sound server of its own
# (drive.js says what is checked).
#
# Usage: tests/web/run.sh VEXMOOR_HEADLESS SITE_DIR
#
# Installs what it needs when it can (the project's packages as root, the
# pinned puppeteer-core from npm into SITE_DIR-modules).
# Exit 0 passed, 1 failed, 77 skipped (a tool is missing and cannot be installed).
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -u

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

headless=${1:-}
site=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ -n "$headless" ] && [ -x "$headless" ] || skip "vexmoor-headless is missing: nothing to compare with"
[ -n "$site" ] || skip "no folder given for the page"

# ------------------------------------------------------------------ tools
missing_tools() {
  local tool
  for tool in emcmake chromium node Xvfb pulseaudio pactl python3; do
    command -v "$tool" >/dev/null || echo "$tool"
  done
}
if [ -n "$(missing_tools)" ] && [ "$(id -u)" -eq 0 ]; then
  "$top/scripts/install-deps.sh" web test >/dev/null || fail "the packages could not be installed"
fi
[ -z "$(missing_tools)" ] || skip "missing: $(missing_tools | tr '\n' ' ')"
if ! command -v npm >/dev/null; then
  # Debian's nodejs comes without npm; some node builds bring their own.
  [ "$(id -u)" -eq 0 ] || skip "npm is not installed"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 --no-install-recommends npm >/dev/null ||
    fail "npm could not be installed"
fi

# ---------------------------------------------- the page and the driver
"$top/scripts/web/build.sh" "$site" >/dev/null || fail "the web build failed"
modules=$site-modules
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [ ! -d "$modules/node_modules" ]; then
  rm -rf "$modules"
  mkdir -p "$modules"
  cp "$here/package.json" "$here/package-lock.json" "$modules/"
  (cd "$modules" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null 2>&1) ||
    fail "puppeteer-core could not be installed from npm"
fi

. "$top/tests/support/e2e.sh"
e2e_begin web-test

# --------------------------------------------------- the headless references
refs=$work/refs
mkdir -p "$refs"
"$headless" --frames 1000 --rgb - -- -nos 2>/dev/null | python3 "$here/frame_hashes.py" 320 240 >"$refs/plain320.txt"
"$headless" --frames 1000 --refuse 320x240x8 --rgb - -- -nos 2>/dev/null |
  python3 "$here/frame_hashes.py" 640 480 >"$refs/plain640.txt"
"$headless" -- -h >"$refs/help.txt" 2>/dev/null
"$headless" --refuse 320x240x8 --refuse 640x480x8 -- -nos >"$refs/fatal.txt" 2>/dev/null
"$headless" --seconds 5 --wav "$refs/ref.wav" >/dev/null 2>&1
[ "$(wc -l <"$refs/plain320.txt")" -eq 1000 ] && [ "$(wc -l <"$refs/plain640.txt")" -eq 1000 ] ||
  fail "the headless runs gave no frames to compare with"

# ---------------------------------------------------------------- X server
e2e_start_xvfb 1024x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# ------------------------------------------------------------ sound server
e2e_start_sound || fail "the sound server did not start: $(cat "$work/pulse.log")"

# ---------------------------------------------------- a plain static server
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$site" >"$work/server.log" 2>&1 &
pids+=($!)
server_port() { sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/server.log" | head -1; }
e2e_wait_for 10 test -n "$(server_port)" || true
e2e_wait_for 10 sh -c "grep -q ' port ' '$work/server.log'" || fail "the static server did not start"
port=$(server_port)
echo "page served at http://127.0.0.1:$port/"

NODE_PATH=$modules/node_modules node "$here/drive.js" "http://127.0.0.1:$port/" "$refs" "$work/capture.raw" "$work"
