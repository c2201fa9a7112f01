#!/usr/bin/env bash
# End-to-end run of the native intro on a virtual X server with a sound
# server of its own: the picture after the fade-in against the headless run
# of the same build, every frame of a recorded run (the fade-in and the Esc
# fade) against the headless replay of its input, Space shows the bars, Esc fades out and ends the
# process, the captured sound is the module's music, without a sound server
# the intro still shows (here in the 640x480 mode), -nok leaves only Alt-F4,
# the help comes in a message box, and SIGTERM or the end of the program
# ends that box too.
#
# Usage: tests/sdl/run.sh VEXMOOR [VEXMOOR_HEADLESS]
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
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
python=/usr/bin/python3
[ -x "$python" ] && "$python" -c "import PIL" 2>/dev/null || python=python3
"$python" -c "import PIL" 2>/dev/null || skip "python3 with PIL is not installed"
[ -n "$headless" ] && [ -x "$headless" ] || skip "vexmoor-headless is missing: nothing to compare with"

. "$here/../support/e2e.sh"
e2e_begin sdl-test
notes=()

# ---------------------------------------------------------------- X server
e2e_start_xvfb 1024x768 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"

# ------------------------------------------------------------ sound server
export SDL_AUDIODRIVER=pulseaudio
sound=no
if command -v pulseaudio >/dev/null && command -v pactl >/dev/null; then
  if e2e_start_sound; then sound=yes; else notes+=("the sound server did not start: sound not checked"); fi
  pulse=$e2e_sound_server reader=$e2e_sound_reader
else
  export XDG_RUNTIME_DIR=$work/xdg HOME=$work
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  notes+=("pulseaudio is not installed: sound not checked")
fi

# --------------------------------------------------- the headless references
mkdir -p "$work/ref" "$work/ref-bars"
"$headless" --frames 601 --png "$work/ref" --keep 600 >/dev/null 2>&1
[ -f "$work/ref/frame-00600.png" ] || fail "the headless run wrote no frame 600"
printf '300 space\n' >"$work/space.script"
"$headless" --frames 451 --script "$work/space.script" --png "$work/ref-bars" --keep 450 >/dev/null 2>&1
"$headless" --seconds 5 --wav "$work/ref.wav" >/dev/null 2>&1

shot() { import -window root "$work/$1.png" || fail "no screenshot $1"; }

# forget PID: an ended process leaves the list, so its number is never
# signalled once the system may have given it to another process.
forget() {
  local kept=() pid
  for pid in "${pids[@]}"; do [ "$pid" = "$1" ] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

# ends PID SECONDS: waits for the process to end by itself; sets rc.
ends() {
  local tenths=$(($2 * 10))
  while kill -0 "$1" 2>/dev/null; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
  wait "$1"
  rc=$?
  forget "$1"
}

# ------------------------------------------------ run 1: full screen, sound
"$vexmoor" >"$work/run1.out" 2>"$work/run1.err" &
run=$!
pids+=($run)
sleep 7  # the fade-in is over after about 4.5 s at 60 Hz
kill -0 "$run" 2>/dev/null || fail "vexmoor ended early: $(cat "$work/run1.err")"
shot intro
"$python" "$here/picture_check.py" logo "$work/intro.png" "$work/ref/frame-00600.png" 320 ||
  fail "the logo is not shown as the headless run shows it"

xdotool key space
sleep 2  # the bars slide in
shot bars
if [ -f "$work/ref-bars/frame-00450.png" ]; then
  "$python" "$here/picture_check.py" bars "$work/bars.png" "$work/intro.png" \
    "$work/ref-bars/frame-00450.png" 320 || fail "Space did not show the bars"
else
  notes+=("the headless run wrote no overlay frame: bars not checked")
fi

xdotool key Escape
ends "$run" 15 || fail "vexmoor did not end within 15 s of Esc"
# The exit code is the wParam of the last message taken from the queue: 0,
# or VK_ESCAPE (27) when Esc's key-up was the last one.
[ "$rc" -eq 0 ] || [ "$rc" -eq 27 ] || fail "vexmoor ended with code $rc after Esc"
echo "Esc: the intro faded out and ended with code $rc"
shot after
if [ "$sound" = yes ]; then
  kill "$pulse" 2>/dev/null
  ends "$pulse" 5 || fail "the sound server did not end"
  ends "$reader" 5 || fail "the capture reader did not end"
  "$python" "$here/picture_check.py" sound "$work/capture.raw" "$work/ref.wav" ||
    fail "the captured sound is not the module's music"
fi

# ---------------------- run 1b: recorded, replayed headless, frame by frame
# The native run keeps every picture it presented and the keys it got; the
# headless runner replays those keys and must have captured the same frames.
mkdir "$work/record"
VEXMOOR_SDL_RECORD=$work/record "$vexmoor" --window -- -nos >"$work/record.out" 2>"$work/record.err" &
run=$!
pids+=($run)
sleep 6  # past the fade-in
kill -0 "$run" 2>/dev/null || fail "the recorded run ended early: $(cat "$work/record.err")"
xdotool key Escape
ends "$run" 15 || fail "the recorded run did not end within 15 s of Esc"
"$headless" --script "$work/record/input.script" --rgb "$work/record/headless.rgb" -- -nos >/dev/null 2>&1
"$python" "$here/picture_check.py" frames "$work/record/frames.rgb" "$work/record/headless.rgb" 320 240 \
  "$work/record/input.script" "$work/record/shown.txt" ||
  fail "the native run did not show the frames the headless run captured"
rm -f "$work/record/frames.rgb" "$work/record/headless.rgb"

# ----------------------------- run 2: no sound server, window, 640x480 mode
# SDL picks its sound driver itself here: past PulseAudio it tries ALSA,
# whose library would write its failure in lines of its own.
env -u SDL_AUDIODRIVER "$vexmoor" --window --refuse 320x240x8 >"$work/run2.out" 2>"$work/run2.err" &
run=$!
pids+=($run)
sleep 7
kill -0 "$run" 2>/dev/null || fail "vexmoor without a sound server ended early: $(cat "$work/run2.err")"
shot silent
# The 640x480 window sits in the middle of the screen with nothing around it.
"$python" "$here/picture_check.py" logo "$work/silent.png" "$work/ref/frame-00600.png" 640 ||
  fail "without a sound server the intro is not shown"
xdotool key Escape
ends "$run" 15 || fail "vexmoor without a sound server did not end within 15 s of Esc"
echo "no sound server: the intro ran and ended with code $rc"
# One line of the program's own, or none where ALSA found a card.
if [ -s "$work/run2.err" ] && [ "$(cat "$work/run2.err")" != "vexmoor: no sound device: running silent" ]; then
  fail "without a sound server stderr was not the one line: $(head -c 600 "$work/run2.err")"
fi

# ----------------------------------- run 3: -nok, then Alt-F4 ends it at once
"$vexmoor" --window -- -nok >"$work/run3.out" 2>"$work/run3.err" &
run=$!
pids+=($run)
sleep 3
xdotool key Escape
sleep 2
kill -0 "$run" 2>/dev/null || fail "with -nok, Esc still ended the program"
xdotool key alt+F4
ends "$run" 5 || fail "Alt-F4 did not end the program"
# The last message taken was the posted WM_SYSCOMMAND SC_CLOSE (0xF060),
# of which the process keeps the low byte.
[ "$rc" -eq 96 ] || fail "Alt-F4 ended the program with code $rc"
echo "-nok: Esc ignored; Alt-F4 ended the program at once with code $rc"

# ------------------------------------------------------------ a bad option
"$vexmoor" --bogus >"$work/bad.out" 2>"$work/bad.err"
rc=$?
[ "$rc" -eq 2 ] || fail "a bad option ended with code $rc, not 2"
[ ! -s "$work/bad.out" ] || fail "a bad option wrote to standard output"
[ "$(sed -n 2p "$work/bad.err")" = "try --help" ] && [ "$(wc -l <"$work/bad.err")" -eq 2 ] &&
  grep -q -- '--bogus' "$work/bad.err" || fail "a bad option: not its line and \"try --help\": $(cat "$work/bad.err")"
echo "a bad option: one line naming it, then \"try --help\", code 2"

# ----------------------------------------------------------- help box
"$vexmoor" -- -h >"$work/help.out" 2>"$work/help.err" &
run=$!
pids+=($run)
# The box's title is set in a form xdotool's name search does not read, so
# every window's name is asked for.
find_box() {
  local w
  for w in $(xdotool search --classname '' 2>/dev/null); do
    if [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "VEXMOOR iNTRO LOADER" ]; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
if e2e_wait_for 5 find_box; then
  box=$(find_box)
  sleep 0.5
  shot help
  xdotool mousemove --window "$box" 5 5 key Return
  echo "help: shown in a message box"
else
  notes+=("the help box could not be shown (no X fonts?): its text went to stderr")
fi
ends "$run" 10 || fail "the help did not end the program"
[ "$rc" -eq 0 ] || fail "the help ended with code $rc"
if [ -z "${box:-}" ]; then
  grep -q "Allowed command line parameters are:" "$work/help.err" ||
    fail "the help text was neither shown nor written to stderr"
fi

# ------------------------------ a box ends with the program, TERM ends both
# SDL shows the box from a process of its own; the program waits for it.
children() { ps -o pid= --ppid "$1" 2>/dev/null | tr -d ' '; }
has_child() { [ -n "$(children "$1")" ]; }
for how in TERM KILL; do
  "$vexmoor" -- -h >"$work/box-$how.out" 2>"$work/box-$how.err" &
  run=$!
  pids+=($run)
  if ! e2e_wait_for 5 has_child "$run"; then
    notes+=("the help box came without a process of its own: $how not checked")
    kill "$run" 2>/dev/null
    ends "$run" 5 || true
    continue
  fi
  box_process=$(children "$run")
  pids+=($box_process)
  kill -"$how" "$run"
  ends "$run" 5 || fail "SIG$how did not end the program showing its help box"
  gone() { ! kill -0 "$box_process" 2>/dev/null || [ "$(ps -o stat= -p "$box_process")" = Z ]; }
  e2e_wait_for 5 gone || fail "the box's process outlived the program ended by SIG$how"
  forget "$box_process"
  echo "SIG$how: the program and its box ended (code $rc)"
done

for note in "${notes[@]}"; do echo "NOT CHECKED: $note"; done
echo "PASSED"
