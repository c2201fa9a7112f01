#!/usr/bin/env bash
# Builds the intro and runs it, after installing what running needs (on a
# fresh Debian 12 machine, as root): only the program the chosen way of
# running starts (the SDL executable, the x86_64 exe, the web page or the
# headless runner). See --help.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}

usage() {
  cat <<'EOF'
usage: scripts/run.sh [OPTION]... [INTRO OPTION]... [-- INTRO ARGUMENT...]
Builds the intro and runs it: with a display, the native SDL2 build full
screen; without one, 20 virtual seconds headless into the tree's capture/
folder. Builds only what the chosen way of running needs.

  --window       the native build in a window instead of the full screen
  --wine         the Windows exe under Wine, in a Wine desktop of its own
                 (needs an X display): the desktop takes the intro's 320x240
                 mode, so the picture is a 320x240 window, one to one,
                 centred on the screen
  --web          the web build, served on 127.0.0.1 (scripts/web/run.sh,
                 given the other arguments)
  --web --port N serve it on port N (default: a free one)
  --headless     the headless run even where there is a display
  --seconds S    length of the headless run in virtual seconds, 1 to 3600
                 (default 20)
  --help         this text

Intro options, handed to the intro: -h or -? its help, -nos no sound, -nok no
keys or mouse (Alt-F4 quits). Everything after -- goes to the intro as it is.
Exit code: the intro's (Esc 27, Alt-F4 96 under Wine, 0 after its help);
2 for a bad option; 1 when the intro cannot run here.
EOF
}

bad() {
  echo "run.sh: $*" >&2
  exit 2
}

# Arguments first: a bad one stops the script before anything is installed.
mode=native
window=no
seconds=20
seconds_given=no
intro=()
for arg in "$@"; do
  [ "$arg" != -- ] || break
  [ "$arg" != --web ] || mode=web
done
if [ "$mode" = web ]; then
  web=()
  for arg in "$@"; do [ "$arg" = --web ] || web+=("$arg"); done
  if [ ! -f "$top/scripts/web/run.sh" ]; then
    bad "--web: the web build is not in this tree (no scripts/web/run.sh)"
  fi
  # The page's link preview is a frame of the native headless runner: the
  # web build takes the native tree's where that tree is configured.
  export VEXMOOR_NATIVE_TREE=$root/native
  exec bash "$top/scripts/web/run.sh" "${web[@]}"
fi
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --window) window=yes ;;
    --wine)
      [ "$mode" = native ] || bad "--wine: only one of --wine and --headless"
      mode=wine
      ;;
    --headless)
      [ "$mode" = native ] || bad "--headless: only one of --wine and --headless"
      mode=headless
      ;;
    --seconds | --seconds=*)
      if [ "$1" = --seconds ]; then
        [ $# -ge 2 ] || bad "--seconds needs a value"
        value=$2
        shift
      else
        value=${1#*=}
      fi
      [[ "$value" =~ ^[0-9]{1,4}$ ]] && [ "$((10#$value))" -ge 1 ] && [ "$((10#$value))" -le 3600 ] ||
        bad "--seconds: '$value' is not a whole number of seconds from 1 to 3600"
      seconds=$((10#$value))
      seconds_given=yes
      ;;
    -h | -\? | -nos | -nok) intro+=("$1") ;;
    --) shift; intro+=("$@"); break ;;
    --window=* | --wine=* | --headless=* | --help=*) bad "${1%%=*} takes no value" ;;
    -*) bad "unknown option '$1' (see --help)" ;;
    *) bad "unexpected argument '$1': the intro's own arguments go after -- (see --help)" ;;
  esac
  shift
done
have_display=no
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then have_display=yes; fi
if [ "$mode" = native ] && [ "$have_display" = no ]; then
  mode=headless
  [ "$window" = no ] || { echo "run.sh: --window needs a display, and DISPLAY is not set" >&2; exit 1; }
  echo "No display here: running the intro headless for $seconds virtual seconds."
fi
[ "$window" = no ] || [ "$mode" = native ] || bad "--window is for the native build, not --$mode"
[ "$seconds_given" = no ] || [ "$mode" = headless ] ||
  bad "--seconds is for the headless run (--headless, or no display)"
if [ "$mode" = wine ]; then
  [ -n "${DISPLAY:-}" ] || { echo "run.sh: --wine needs an X display, and DISPLAY is not set" >&2; exit 1; }
fi

# Keeps the Wine desktop's window (which takes the size of the intro's
# display mode) in the middle of the screen while PID (this script) runs.
centre_wine_desktop() {  # centre_wine_desktop PID
  local screen width height id geometry last=
  screen=$(xdpyinfo 2>/dev/null | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) .*/\1 \2/p')
  read -r width height <<<"$screen"
  [ -n "${height:-}" ] || return 0
  command -v xdotool >/dev/null || return 0
  while kill -0 "$1" 2>/dev/null; do
    id=$(xdotool search --name '^Default - Wine desktop$' 2>/dev/null | head -n 1) || true
    if [ -n "$id" ] && geometry=$(xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/^ *Geometry: //p') &&
      [ -n "$geometry" ] && [ "$geometry" != "$last" ]; then
      xdotool windowmove "$id" $(((width - ${geometry%x*}) / 2)) $(((height - ${geometry#*x}) / 2)) 2>/dev/null || true
      last=$geometry
    fi
    sleep 0.2
  done
}

# The intro's exit code, reported and passed on.
finish() {
  echo "run.sh: exit code of the intro: $1" >&2
  exit "$1"
}

case $mode in
  native)
    "$top/scripts/install-deps.sh"
    "$top/scripts/build.sh" --target vexmoor "$root" native
    host=()
    [ "$window" = no ] || host+=(--window)
    status=0
    if [ -d "${XDG_RUNTIME_DIR:-}" ]; then
      "$root/native/platform/sdl/vexmoor" "${host[@]}" -- "${intro[@]}" || status=$?
    else
      # Without XDG_RUNTIME_DIR (a root shell) the Wayland library SDL tries
      # first says so, before the program's own lines: that line is left out.
      set +e
      {
        "$root/native/platform/sdl/vexmoor" "${host[@]}" -- "${intro[@]}" 2>&1 1>&3 3>&- |
          grep --line-buffered -v -x 'error: XDG_RUNTIME_DIR is invalid or not set in the environment.' >&2
        status=${PIPESTATUS[0]}
      } 3>&1
      set -e
    fi
    finish "$status"
    ;;

  wine)
    "$top/scripts/install-deps.sh" wine
    if ! xdpyinfo >/dev/null 2>&1; then
      echo "run.sh: cannot open the display \"$DISPLAY\"" >&2
      exit 1
    fi
    "$top/scripts/build.sh" --target vexmoor "$root" win64
    # shellcheck source=wine/env.sh
    . "$top/scripts/wine/env.sh"
    # A prefix of its own under the build folder. The user's home, sound
    # server and X authority stay as they are.
    WINE_HELPER_DIR=$root/wine
    export WINEPREFIX=$WINE_HELPER_DIR/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      WINE_D3D_CONFIG=renderer=gdi
    # Without a sound card Wine's ALSA driver only prints its failures:
    # it is left out, and the sound goes to a sound server if one runs.
    if ! compgen -G '/dev/snd/pcmC*' >/dev/null; then
      WINEDLLOVERRIDES+=";winealsa.drv=d"
      if ! { command -v pactl >/dev/null && pactl info >/dev/null 2>&1; } &&
        [ -z "${PULSE_SERVER:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/pulse/native" ]; then
        echo "run.sh: no sound card and no sound server: the intro runs silent" >&2
      fi
    fi
    # A prefix made before 32-bit Wine came (or went) does not work after.
    stamp=$(dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' wine64 wine32:i386 2>/dev/null || true)
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ "$(cat "$WINE_HELPER_DIR/made-with" 2>/dev/null)" != "$stamp" ]; then
      echo "Making the Wine prefix $WINEPREFIX"
      rm -rf "$WINEPREFIX"
      mkdir -p "$WINEPREFIX"
      # The exe sets 320x240 inside a 640x480 Wine desktop: on the screen
      # itself Wine refuses both of the intro's modes on anything larger.
      wine_prefix_init && wine_virtual_desktop on ||
        { echo "run.sh: cannot make the Wine prefix (see $WINE_HELPER_DIR/wineboot.log)" >&2; exit 1; }
      printf '%s' "$stamp" >"$WINE_HELPER_DIR/made-with"
    fi
    status=0
    centre_wine_desktop "$$" &
    centring=$!
    wine "$root/win64/platform/win32/vexmoor.exe" "${intro[@]}" || status=$?
    kill "$centring" 2>/dev/null || true
    wait "$centring" 2>/dev/null || true
    wineserver -w || true
    finish "$status"
    ;;

  headless)
    "$top/scripts/install-deps.sh"
    "$top/scripts/build.sh" --target vexmoor-headless "$root" native
    out="$top/capture"
    rm -rf "$out"
    mkdir -p "$out"
    status=0
    "$root/native/tools/headless/vexmoor-headless" --seconds "$seconds" \
      --png "$out" --keep 1,60,300,600,900,1200 --wav "$out/sound.wav" -- "${intro[@]}" || status=$?
    # A header alone when nothing played (-nos, or an intro that ended at once).
    [ "$(stat -c %s "$out/sound.wav" 2>/dev/null || echo 0)" -gt 44 ] || rm -f "$out/sound.wav"
    shopt -s nullglob
    written=("$out"/*)
    if [ ${#written[@]} -gt 0 ]; then
      echo "Capture written to $out: $(cd "$out" && echo *)"
    else
      echo "Nothing was captured."
    fi
    # 124: stopped after the seconds asked for, as planned.
    if [ "$status" = 124 ]; then exit 0; fi
    finish "$status"
    ;;
esac
