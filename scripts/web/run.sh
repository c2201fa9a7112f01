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

# Before the build: a port asked for must be free, and TMPDIR must take
# the server's log (a full one would leave the server's failure unsaid).
if [ "$port" != 0 ]; then
  python3 -c 'import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # as the server binds
try:
    s.bind(("127.0.0.1", int(sys.argv[1])))
except OSError as e:
    sys.exit(e.strerror)' "$port" 2>/dev/null ||
    { echo "run.sh --web: port $port is busy on 127.0.0.1 (another program listens there): give another --port or none" >&2; exit 1; }
fi
log=$(mktemp 2>/dev/null) && head -c 65536 /dev/zero 2>/dev/null >"$log" && : >"$log" ||
  { [ -z "${log:-}" ] || rm -f "$log"; echo "run.sh --web: TMPDIR (${TMPDIR:-/tmp}) cannot hold the server's log: it is full or not writable" >&2; exit 1; }
trap 'rm -f "$log"' EXIT
"$top/scripts/web/build.sh" "$site"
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
# The server ends with this script, however it ends (kill -9 included):
# the kernel sends it TERM when its parent goes (PR_SET_PDEATHSIG).
python3 -u -c 'import ctypes, os, runpy, signal, sys
ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
if os.getppid() != int(sys.argv[1]):
    sys.exit(0)  # the parent went before the line above
sys.argv = ["http.server"] + sys.argv[2:]
runpy.run_module("http.server", run_name="__main__")' "$$" "$port" --bind 127.0.0.1 --directory "$site" >"$log" 2>&1 &
server=$!
trap cleanup EXIT
trap 'exit 0' INT TERM
for _ in $(seq 50); do
  grep -q ' port ' "$log" && break
  kill -0 "$server" 2>/dev/null ||
    { echo "run.sh --web: the server did not start: $(tail -1 "$log" | grep . || echo 'no message')" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$log" | head -1)
[ -n "$port" ] || { echo "run.sh --web: the server did not start: $(tail -1 "$log" | grep . || echo 'no message')" >&2; exit 1; }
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
