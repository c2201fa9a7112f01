#!/usr/bin/env bash
# End-to-end run of the page in real browsers: builds the web folder, serves
# it from a plain static server on 127.0.0.1, and drives Chromium, Firefox
# ESR and WebKitGTK with a window on a virtual X server with a sound server
# of its own (drive.js says what is checked in which).
#
# Usage: tests/web/run.sh VEXMOOR_HEADLESS SITE_DIR
#
# Installs what it needs when it can (the packages of scripts/packages.txt as
# root, the pinned puppeteer-core from npm into SITE_DIR-modules).
# VEXMOOR_WEB_ENGINES=chromium,firefox,webkit chooses the engines (all three
# by default; one that is not installed is named and left out).
# VEXMOOR_WEB_RATES=1 runs rates.js (every animation-frame rate) instead of drive.js.
# Exit 0 passed, 1 failed, 77 skipped (a tool is missing and cannot be installed).
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -u
case ${1:-} in -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

headless=${1:-}
site=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
[ -n "$headless" ] && [ -x "$headless" ] || skip "vexmoor-headless is missing: nothing to compare with"
headless=$(cd "$(dirname "$headless")" && pwd)/$(basename "$headless")
[ -n "$site" ] || skip "no folder given for the page"

# ------------------------------------------------------------------ tools
missing_tools() {
  local tool
  for tool in emcmake chromium firefox-esr WebKitWebDriver node npm Xvfb pulseaudio pactl python3; do
    command -v "$tool" >/dev/null || echo "$tool"
  done
}
if [ -n "$(missing_tools)" ] && [ "$(id -u)" -eq 0 ]; then
  "$top/scripts/install-deps.sh" web test >/dev/null || fail "the packages could not be installed"
fi
for tool in emcmake chromium node npm Xvfb pulseaudio pactl python3; do
  command -v "$tool" >/dev/null || skip "missing: $(missing_tools | tr '\n' ' ')"
done
engines=${VEXMOOR_WEB_ENGINES:-chromium,firefox,webkit}
command -v firefox-esr >/dev/null || { echo "cannot [Firefox]: firefox-esr is not installed"; engines=${engines//firefox/}; }
command -v WebKitWebDriver >/dev/null || { echo "cannot [WebKitGTK]: WebKitWebDriver is not installed"; engines=${engines//webkit/}; }

# ---------------------------------------------- the page and the driver
VEXMOOR_HEADLESS=$headless "$top/scripts/web/build.sh" "$site" >/dev/null || fail "the web build failed"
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
"$headless" --frames 1000 --rgb "$refs/plain320.rgb" -- -nos >/dev/null 2>&1
python3 "$here/frame_hashes.py" 320 240 <"$refs/plain320.rgb" >"$refs/plain320.txt"
python3 "$here/frame_hashes.py" --crc 320 240 <"$refs/plain320.rgb" >"$refs/plain320.crc"
rm -f "$refs/plain320.rgb"
"$headless" --frames 1000 --raw - -- -nos 2>/dev/null | python3 "$here/frame_hashes.py" --late-palette 320 240 >"$refs/plain320.late"
"$headless" --frames 1000 --refuse 320x240x8 --rgb - -- -nos 2>/dev/null |
  python3 "$here/frame_hashes.py" 640 480 >"$refs/plain640.txt"
"$headless" -- -h >"$refs/help.txt" 2>/dev/null
"$headless" --refuse 320x240x8 --refuse 640x480x8 -- -nos >"$refs/fatal.txt" 2>/dev/null
printf '100 altf4\n' >"$refs/altf4.script"
"$headless" --script "$refs/altf4.script" --frames 1000 -- -nos -nok >/dev/null 2>&1
echo $? >"$refs/altf4.status"
"$headless" --seconds 5 --wav "$refs/ref.wav" >/dev/null 2>&1
"$headless" --seconds 45 --wav "$refs/long.wav" >/dev/null 2>&1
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
# The page's links made from the address it is served from; the page built
# without one is kept to show they are left out then.
cp "$site/index.html" "$work/index-without-address.html"
VEXMOOR_HEADLESS=$headless "$top/scripts/web/build.sh" --site-url "http://127.0.0.1:$port/" "$site" >/dev/null ||
  fail "the web build with --site-url failed"

# VEXMOOR_WEB_RATES=1: the page at every animation-frame rate instead (rates.js).
if [ "${VEXMOOR_WEB_RATES:-0}" = 1 ]; then
  NODE_PATH=$modules/node_modules node "$here/rates.js" "http://127.0.0.1:$port/" "$work" "$headless" "$engines"
  exit
fi
NODE_PATH=$modules/node_modules node "$here/drive.js" "http://127.0.0.1:$port/" "$refs" "$work/capture.raw" "$work" \
  "$site" "$headless" "$engines"
