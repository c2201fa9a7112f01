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
# window is the active one. Four runs at a time. The status line's frame
# rate counts real time (the headless run shows its virtual 61): those three
# digits are left out of the comparison.
digits=128,0,151,9
declare -A display_of run_of
start_run() {  # HZ
  e2e_start_xvfb 800x600 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  display_of[$1]=$DISPLAY
  mkdir "$work/$1"
  VEXMOOR_SDL_TEST_REFRESH=$1 VEXMOOR_SDL_RECORD=$work/$1 VEXMOOR_SDL_RECORD_PICTURES=0 \
    VEXMOOR_SDL_RECORD_UNCHECKED=$digits SDL_AUDIODRIVER=dummy \
    "$vexmoor" --window -- -nos >"$work/$1/out" 2>"$work/$1/err" &
  run_of[$1]=$!
  pids+=($!)
}
keys() {  # KEY HZ...
  local key=$1 hz
  shift
  for hz in "$@"; do DISPLAY=${display_of[$hz]} xdotool key "$key"; done
}
run_batch() {  # HZ...
  local hz pid
  for hz in "$@"; do start_run "$hz"; done
  sleep 8
  keys space "$@"  # the bars slide in
  sleep 4
  keys space "$@"  # and out
  sleep $((seconds - 12 + 2))
  keys Escape "$@"
  for hz in "$@"; do
    pid=${run_of[$hz]}
    for _ in $(seq 150); do e2e_running "$pid" || break; sleep 0.1; done
    e2e_running "$pid" && fail "the run at $hz Hz did not end within 15 s of Esc: $(cat "$work/$hz/err")"
    e2e_stop "$pid"
  done
}
run_batch "${rates[@]:0:4}"
run_batch "${rates[@]:4}"
failed=0
for hz in "${rates[@]}"; do
  label="$hz Hz"; [ "$hz" = 0 ] && label="unthrottled"
  "$headless" --script "$work/$hz/input.script" --rgb - -- -nos 2>/dev/null |
    python3 "$here/rate_check.py" crc 320 240 ${digits//,/ } >"$work/$hz/headless.crc"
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

# ------------------------------------- the sound server gone and back
# The server is killed 5 s in and started again 3 s later: the program says
# once that it retries, the music is back within 2 s of the server, and the
# picture kept its pace throughout.
mkdir "$work/lost"
VEXMOOR_SDL_RECORD=$work/lost VEXMOOR_SDL_RECORD_PICTURES=0 \
  "$vexmoor" --window >"$work/lost/out" 2>"$work/lost/err" &
run=$!
pids+=($run)
sleep 5
e2e_stop "$e2e_sound_server" "$e2e_sound_reader"
sleep 3
e2e_start_sound || fail "the sound server did not start again: $(cat "$work/pulse.log")"
back=$(date +%s%N)
music() {
  python3 -c '
import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h")
samples.frombytes(data[:len(data) // 2 * 2])
sys.exit(0 if any(samples) else 1)' "$work/capture.raw"
}
e2e_wait_for 5 music || fail "the music did not come back within 5 s of the sound server"
took=$((($(date +%s%N) - back) / 1000000))
echo "the sound server gone for 3 s: the music was back ${took} ms after it"
[ "$took" -le 2000 ] || fail "the music came back later than 2 s after the sound server"
sleep 3
e2e_running "$run" || fail "the program ended: $(cat "$work/lost/err")"
e2e_stop "$run"
[ "$(cat "$work/lost/err")" = "vexmoor: sound device lost: retrying" ] ||
  fail "not the one line while the device was away: $(head -c 600 "$work/lost/err")"
python3 "$here/rate_check.py" frames "$work/lost/shown.txt" - 10 "the sound server gone and back" ||
  fail "the picture lost its pace while the sound device was away"

echo "PASSED"
