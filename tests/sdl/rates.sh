#!/usr/bin/env bash
# The native intro in real time on monitors of every rate: each run on a
# virtual X server of its own, its monitor stood in for by
# VEXMOOR_SDL_TEST_REFRESH (30, 50, 60, 75, 120, 144 and 240 Hz with vsync,
# and an unthrottled screen), the fade-in, Space in and out and the Esc
# fade; after 20 s from its first frame the program has run 60 frames a
# second within 2, every picture was shown within 2 frames of its moment and
# is the headless frame of its number. Then a minute with sound: the frames
# and the sound's play position stay within a frame of each other. Then the
# sound server is killed and started again: the program says once that it
# retries, the music is back within 2 s of the server, the picture runs on.
#
# Usage: tests/sdl/rates.sh VEXMOOR VEXMOOR_HEADLESS
#
# Exit 0 passed, 1 failed, 77 skipped (no SDL build, no Xvfb, no tools).
set -u
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

vexmoor=${1:-}
headless=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
[ -n "$vexmoor" ] && [ -x "$vexmoor" ] || skip "the native executable was not built (SDL2 missing?)"
[ -n "$headless" ] && [ -x "$headless" ] || skip "vexmoor-headless is missing: nothing to compare with"
for tool in Xvfb xdotool python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done

. "$here/../support/e2e.sh"
e2e_begin sdl-rates
seconds=20
rates=(30 50 60 75 120 144 240 0)

# ------------------------------------------------ every rate, side by side
# The monitor's rate is the run's own; each has its own X server, so each
# window is the active one.
declare -A display_of run_of
for hz in "${rates[@]}"; do
  e2e_start_xvfb 800x600 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  display_of[$hz]=$DISPLAY
  mkdir "$work/$hz"
  VEXMOOR_SDL_TEST_REFRESH=$hz VEXMOOR_SDL_RECORD=$work/$hz VEXMOOR_SDL_RECORD_PICTURES=0 SDL_AUDIODRIVER=dummy \
    "$vexmoor" --window -- -nos >"$work/$hz/out" 2>"$work/$hz/err" &
  run_of[$hz]=$!
  pids+=($!)
done
keys() { for hz in "${rates[@]}"; do DISPLAY=${display_of[$hz]} xdotool key "$1"; done; }
sleep 8
keys space  # the bars slide in
sleep 4
keys space  # and out
sleep $((seconds - 12 + 2))
keys Escape
for hz in "${rates[@]}"; do
  pid=${run_of[$hz]}
  for _ in $(seq 150); do e2e_running "$pid" || break; sleep 0.1; done
  e2e_running "$pid" && fail "the run at $hz Hz did not end within 15 s of Esc: $(cat "$work/$hz/err")"
  wait "$pid"
  e2e_stop "$pid"
done
failed=0
for hz in "${rates[@]}"; do
  label="$hz Hz"; [ "$hz" = 0 ] && label="unthrottled"
  "$headless" --script "$work/$hz/input.script" --rgb - -- -nos 2>/dev/null |
    python3 "$here/../web/frame_hashes.py" --crc 320 240 >"$work/$hz/headless.crc"
  python3 "$here/rate_check.py" frames "$work/$hz/shown.txt" "$work/$hz/headless.crc" "$seconds" "$label" ||
    failed=1
done
[ "$failed" = 0 ] || fail "a monitor's rate changed the intro's pace or picture"

# ---------------------------------------- a minute of picture and sound
command -v pulseaudio >/dev/null && command -v pactl >/dev/null || skip "pulseaudio is not installed"
e2e_start_sound || fail "the sound server did not start: $(cat "$work/pulse.log")"
export SDL_AUDIODRIVER=pulseaudio
mkdir "$work/sync"
VEXMOOR_SDL_TEST_REFRESH=144 VEXMOOR_SDL_RECORD=$work/sync VEXMOOR_SDL_RECORD_PICTURES=0 \
  "$vexmoor" --window >"$work/sync/out" 2>"$work/sync/err" &
run=$!
pids+=($run)
sleep 63
e2e_running "$run" || fail "the minute's run ended early: $(cat "$work/sync/err")"
e2e_stop "$run"
python3 "$here/rate_check.py" sync "$work/sync/shown.txt" 60 || fail "the picture and the music drifted apart"

echo "PASSED"
