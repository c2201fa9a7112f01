#!/usr/bin/env bash
# Builds the page, serves it on 127.0.0.1 on a free port, prints the address
# and, with a display, opens it in a browser (as root, Chromium with its
# sandbox turned off); else it says to open the address. Ends (and stops the
# server and the browser it started) on Ctrl-C.
# See --help.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
root=${BUILD_ROOT:-$top/build}
site=$root/web

usage() {
  cat <<'EOF'
usage: scripts/web/run.sh [--port N] [-h | -nos | -nok]...
Builds the web page into BUILD_ROOT/web (default ./build/web), serves it on
127.0.0.1 and prints its address; with a display, opens it in a browser
(as root: Chromium with --no-sandbox, or Firefox), else says to open it.

  --port N        the port, 1 to 65535 (default: a free one)
  -h, -nos, -nok  the intro's own options, given to the page as ?h, ?nos, ?nok
  --help          this text

Exit code: 0 after Ctrl-C, 2 a bad argument, 1 the page or the server failed.
EOF
}

bad() {
  echo "run.sh --web: $*" >&2
  exit 2
}

# Arguments first: a bad one stops the script before anything is built.
port=0
query=""
while [ $# -gt 0 ]; do
  case "$1" in
    --help) usage; exit 0 ;;
    --port | --port=*)
      if [ "$1" = --port ]; then
        [ $# -ge 2 ] || bad "--port needs a value"
        value=$2
        shift
      else
        value=${1#--port=}
      fi
      [[ "$value" =~ ^[0-9]{1,5}$ ]] && [ "$((10#$value))" -ge 1 ] && [ "$((10#$value))" -le 65535 ] ||
        bad "--port: '$value' is not a port number from 1 to 65535"
      port=$((10#$value))
      shift
      ;;
    -h|-\?|-nos|-nok) query="$query${query:+&}${1#-}"; shift ;;
    --) shift ;;
    *) bad "unknown argument $1 (--help lists them; the intro takes -h, -nos, -nok)" ;;
  esac
done
query=${query//\?/h}

"$top/scripts/web/build.sh" "$site"
log=$(mktemp)
profile=""
browser=""
cleanup() {  # every step, whatever the one before did
  kill "$server" 2>/dev/null || true
  if [ -n "$browser" ]; then
    kill "$browser" 2>/dev/null || true
    # Its profile is removed once it has stopped writing there.
    for _ in $(seq 50); do kill -0 "$browser" 2>/dev/null || break; sleep 0.1; done
    wait "$browser" 2>/dev/null || true
  fi
  rm -f "$log"
  [ -z "$profile" ] || rm -rf "$profile"
}
python3 -u -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$log" 2>&1 &
server=$!
trap cleanup EXIT
trap 'exit 0' INT TERM
for _ in $(seq 50); do
  grep -q ' port ' "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$log" | head -1)
[ -n "$port" ] || { echo "run.sh --web: the server did not start" >&2; cat "$log" >&2; exit 1; }
address="http://127.0.0.1:$port/${query:+?$query}"
echo "The intro is served at $address (Ctrl-C ends the server)."

# With a display, a browser: as root Chromium starts only with its sandbox
# turned off (xdg-open would start it without the flag, and it would refuse),
# in a profile of its own removed at the end; Firefox takes root as it is.
open_page() {
  local command=()
  if [ "$(id -u)" = 0 ]; then
    profile=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-browser.XXXXXX")
    if command -v chromium >/dev/null; then
      command=(chromium --no-sandbox --user-data-dir="$profile" --no-first-run)
    elif command -v firefox-esr >/dev/null; then
      command=(firefox-esr --new-instance --profile "$profile")
    fi
  elif command -v xdg-open >/dev/null; then
    command=(xdg-open)
  elif command -v chromium >/dev/null; then
    command=(chromium)
  elif command -v firefox-esr >/dev/null; then
    command=(firefox-esr)
  fi
  if [ ${#command[@]} -eq 0 ]; then
    echo "No browser found here: open this address in a browser."
    return
  fi
  "${command[@]}" "$address" >/dev/null 2>&1 &
  browser=$!
  # A browser that cannot start here gives up within a moment.
  sleep 2
  if ! kill -0 "$browser" 2>/dev/null; then
    local rc=0
    wait "$browser" || rc=$?
    browser=""
    [ "$rc" = 0 ] || echo "${command[0]} did not start (exit $rc): open this address in a browser."
  fi
}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  open_page
else
  echo "No display here: open this address in a browser."
fi
wait "$server"
