#!/usr/bin/env bash
# Builds the page, serves it on 127.0.0.1 on a free port, prints the address
# and, with a display, opens it in a browser. Ends (and stops the server) on
# Ctrl-C.
# Usage: scripts/web/run.sh [--port N] [-h | -nos | -nok]...
#   -h, -nos, -nok  the intro's own options, given to the page as ?h, ?nos, ?nok
# The folder is BUILD_ROOT/web (default ./build/web).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
root=${BUILD_ROOT:-$top/build}
site=$root/web
port=0
query=""
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    --port=*) port=${1#--port=}; shift ;;
    -h|-\?|-nos|-nok) query="$query${query:+&}${1#-}"; shift ;;
    --) shift ;;
    *) echo "run.sh --web: unknown argument $1 (the intro takes -h, -nos, -nok)" >&2; exit 2 ;;
  esac
done
query=${query//\?/h}

"$top/scripts/web/build.sh" "$site"
log=$(mktemp)
python3 -u -m http.server "$port" --bind 127.0.0.1 --directory "$site" >"$log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; rm -f "$log"' EXIT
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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if command -v xdg-open >/dev/null; then
    xdg-open "$address" >/dev/null 2>&1 &
  elif command -v chromium >/dev/null; then
    chromium "$address" >/dev/null 2>&1 &
  fi
fi
wait "$server"
