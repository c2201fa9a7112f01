#!/usr/bin/env bash
# End-to-end runs of the real vexmoor.exe under Wine, each case in an X
# server of its own and (for the sound case) a sound server whose sink is
# captured, both from tests/support/e2e.sh, in one Wine prefix made for the
# run; the sound case compares what the exe played with the headless render.
#
# Usage: run_wine_tests.sh EXE [HEADLESS]
#   EXE       vexmoor.exe, x86_64 or i686 (or the environment variable that
#             $VEXMOOR_EXE_VARIABLE names, VEXMOOR_EXE by default)
#   HEADLESS  vexmoor-headless, to check screenshots against its frames
#             (optional; or $VEXMOOR_HEADLESS)
# Exit code: 0 all passed, 1 a case failed or something is missing.
# KEEP_WORK=1 (or VEXMOOR_WINE_KEEP=1) keeps the work folder.
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -u

here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
exe_variable=${VEXMOOR_EXE_VARIABLE:-VEXMOOR_EXE}
exe=${1:-${!exe_variable:-}}
headless=${2:-${VEXMOOR_HEADLESS:-}}
python=/usr/bin/python3

if [ -z "$exe" ]; then
    echo "FAIL: no vexmoor.exe given (configure with -D$exe_variable=PATH or set $exe_variable)"
    exit 1
fi
if [ ! -f "$exe" ]; then
    echo "FAIL: $exe does not exist"
    exit 1
fi
for tool in wine wineboot wineserver Xvfb xdotool xdpyinfo import x86_64-w64-mingw32-gcc \
    timeout pulseaudio pactl "$python"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed"
        exit 1
    fi
done
if [ -n "$headless" ] && [ ! -x "$headless" ]; then
    echo "FAIL: $headless is not an executable"
    exit 1
fi

# shellcheck source=../../scripts/wine/env.sh
. "$top/scripts/wine/env.sh"
# shellcheck source=../support/e2e.sh
. "$here/../support/e2e.sh"

[ "${VEXMOOR_WINE_KEEP:-0}" != 1 ] || export KEEP_WORK=1
e2e_begin wine
finish() {
    end_case
    wine_cleanup
    e2e_cleanup
}
trap finish EXIT
trap 'exit 130' INT TERM

# shellcheck source=../support/checks.sh
. "$here/../support/checks.sh"

cp "$exe" "$work/vexmoor.exe" || exit 1
if ! x86_64-w64-mingw32-gcc -Os -s -o "$work/boxtext.exe" "$here/boxtext.c" 2>"$work/boxtext.log"; then
    cat "$work/boxtext.log"
    echo "FAIL: cannot build the message box reader"
    exit 1
fi

# Each case gets its own X server of the size it needs, Wine's server
# started afresh and the desktop setting it needs; the prefix is made once
# per run, in this run's work folder.
case_dir=
case_name=
end_case() {
    local strays
    [ -n "$case_name" ] || return 0
    timeout 30 wineserver -k >/dev/null 2>&1
    sleep 0.5
    strays=$(wine_stray_pids)
    strays=${strays//$'\n'/,}
    if [ -n "$strays" ]; then
        fail "$case_name: Wine processes outlived the case:"
        ps -o pid,ppid,stat,etime,args -p "$strays" 2>/dev/null | sed 's/^/    /'
    fi
    wine_cleanup
    [ -z "${e2e_xvfb:-}" ] || e2e_stop "$e2e_xvfb"
    e2e_xvfb=
    case_name=
}
session() {
    local size=$1 desktop=$2 name=$3
    end_case
    case_name=$name
    case_dir="$work/cases/$name"
    mkdir -p "$case_dir" || return 1
    if [ -z "${WINEPREFIX:-}" ]; then
        wine_env_setup "$work/wine" || return 1
    fi
    e2e_start_xvfb "$size" || { echo "cannot start Xvfb: $(cat "$work/xvfb.log")"; return 1; }
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine_prefix_init || { echo "wineboot failed"; return 1; }
    fi
    wine_virtual_desktop "$desktop" || { echo "cannot set the virtual desktop"; return 1; }
}

# Starts the program with the given arguments; sets program_pid.
program_pid=
start_program() {
    (cd "$work" && exec wine vexmoor.exe "$@" >"$case_dir/program.out" 2>&1) &
    program_pid=$!
    WINE_HELPER_PIDS+=("$program_pid")
}

box_text() {  # the static texts of the box with caption $1, NUL after each
    (cd "$work" && timeout 30 wine boxtext.exe "$1" 2>/dev/null)
}

# Takes screenshots until one shows the program's picture in a known mode;
# prints "MODE FILE" of the last one taken.
wait_picture() {
    local seconds=$1 i shot mode=none
    for ((i = 0; i < seconds * 2; i++)); do
        shot="$case_dir/shot$i.png"
        import -window root "$shot" 2>/dev/null || { sleep 0.5; continue; }
        mode=$("$python" "$here/screen_check.py" mode "$shot")
        case $mode in 320 | 640) break ;; esac
        sleep 0.5
    done
    echo "$mode $shot"
}

# Checks a screenshot against the frames of a headless run of the same
# program; the picture is one of them. A screenshot can catch the screen in
# the middle of a copy or a palette change, which no whole frame shows: then
# a few fresh screenshots are tried before the case fails.
match_headless() {
    local mode=$1 shot=$2 found attempt
    if [ -z "$headless" ]; then
        skip "$3: no headless runner given, screenshot not compared with its frames"
        return 0
    fi
    for attempt in 1 2 3 4; do
        found=$(timeout 120 "$headless" --frames 6000 --raw - -- -nos 2>/dev/null |
            "$python" "$here/screen_check.py" match "$shot" "$mode")
        if [ "$found" != none ] && [ -n "$found" ]; then
            pass "$3: the screen is headless frame $found (screenshot $attempt)"
            return 0
        fi
        sleep 0.3
        shot="$case_dir/again$attempt.png"
        import -window root "$shot" 2>/dev/null || true
    done
    fail "$3: four screenshots were none of the first 6000 headless frames"
}

# ------------------------------------------------------------------ help box
case_help() {
    session 640x480 off help || { fail "help: set-up: $?"; return; }
    start_program -h
    local caption="VEXMOOR iNTRO LOADER" box text expected status
    if ! box=$(wine_wait_window "$caption" 30); then
        fail "help: no box with caption \"$caption\""
        return
    fi
    started=yes
    expected=$(printf 'Allowed command line parameters are:\r\n\r\n-h -?    View this help screen\r\n-nos     Disable sound\r\n-nok     Disable keys/mouse (Alt-F4 to quit)\r\n_')
    expected=${expected%_}
    text=$(box_text "$caption" | tr '\0' '\n'; printf _)
    text=${text%_}
    if [ "$text" = "$expected"$'\n' ]; then
        pass "help: the box shows the help text exactly"
    else
        fail "help: box text differs:"
        printf '%s' "$text" | od -c | head -20
    fi
    if xdotool search --name '^Vexmoor Intro$' >/dev/null 2>&1; then
        fail "help: the program's window was created"
    fi
    xdotool key --window "$box" Return
    wine_wait_exit "$program_pid" 20
    status=$?
    if [ "$status" = 0 ]; then pass "help: Return closes it, exit code 0"; else fail "help: exit code $status"; fi
}

# --------------------------------------------- display taken, then Alt-F4
# $1 desktop on/off, $2 the mode expected, $3 the case's name.
case_display() {
    local desktop=$1 want=$2 name=$3 mode shot status
    session 640x480 "$desktop" "$name" || { fail "$name: set-up"; return; }
    start_program
    if ! wine_wait_window "Vexmoor Intro" 30 >/dev/null; then
        fail "$name: the program's window did not appear"
        return
    fi
    read -r mode shot < <(wait_picture 20)
    if [ "$mode" = "$want" ]; then
        pass "$name: the screen shows the program's picture in the ${want}-wide mode"
        match_headless "$mode" "$shot" "$name"
    else
        fail "$name: screen is \"$mode\", not the ${want}-wide mode"
    fi
    if ! kill -0 "$program_pid" 2>/dev/null; then
        fail "$name: the program ended by itself"
        return
    fi
    xdotool key alt+F4
    wine_wait_exit "$program_pid" 20
    status=$?
    # The exit code is the wParam of the last message retrieved: the
    # WM_SYSCOMMAND SC_CLOSE (0xF060) that Alt-F4 posts; Wine passes its low byte.
    if [ "$status" = 96 ]; then
        pass "$name: Alt-F4 ends the program (exit code 0xF060 & 0xFF)"
    else
        fail "$name: Alt-F4: exit status $status"
    fi
}

# ----------------------------------------------- Esc: exit after the fade
case_escape() {
    session 640x480 on escape || { fail "escape: set-up"; return; }
    start_program
    if ! wine_wait_window "Vexmoor Intro" 30 >/dev/null; then
        fail "escape: the program's window did not appear"
        return
    fi
    local mode shot status i
    read -r mode shot < <(wait_picture 20)
    # The exit fade starts only after the fade-in is complete.
    sleep 6
    xdotool key Escape
    wine_wait_exit "$program_pid" 30
    status=$?
    if [ "$status" = 124 ]; then
        fail "escape: the program did not end after Esc"
    else
        pass "escape: Esc ends the program after its fade (exit status $status)"
    fi
}

# --------------------------------------------- no mode accepted: fatal box
case_fatal() {
    session 1024x768 off fatal || { fail "fatal: set-up"; return; }
    start_program
    local caption="** VEXMOOR LOADER ERROR**" box text status
    if ! box=$(wine_wait_window "$caption" 30); then
        fail "fatal: no box with caption \"$caption\""
        return
    fi
    text=$(box_text "$caption" | tr '\0' '\n')
    if [ "$text" = "FATAL: UNABLE TO SET DiSPLAY MODE." ]; then
        pass "fatal: the box says FATAL: UNABLE TO SET DiSPLAY MODE."
    else
        fail "fatal: box text \"$text\""
    fi
    if xdotool search --onlyvisible --name '^Vexmoor Intro$' >/dev/null 2>&1; then
        fail "fatal: the program's window is still shown under the box"
    fi
    xdotool key --window "$box" Return
    wine_wait_exit "$program_pid" 20
    status=$?
    if [ "$status" = 0 ]; then pass "fatal: Return closes it, exit code 0"; else fail "fatal: exit code $status"; fi
}

# ---------------------------------------------------------------- sound
# The exe's DirectSound through Wine into a sound server whose sink is
# captured; the program is started after the server is up. A capture in
# real time on a loaded machine can miss stretches: one that does not match
# the render is taken once more (an "again" line), and the second must.
case_sound() {
    sound_once first || sound_once last
}

# Returns 1 only for a first capture that did not match the render.
sound_once() {
    local attempt=$1
    session 640x480 on sound || { fail "sound: set-up";  return 0; }
    local capture="$work/capture.raw"
    if ! e2e_start_sound; then
        fail "sound: the sound server did not start: $(tail -3 "$work/pulse.log")"
        return 0
    fi
    start_program
    sleep 6
    if ! kill -0 "$program_pid" 2>/dev/null; then
        fail "sound: the program ended by itself"
    fi
    xdotool key alt+F4
    wine_wait_exit "$program_pid" 20
    local status=$?
    [ "$status" = 96 ] || fail "sound: Alt-F4: exit status $status"
    # The server first: the reader ends when the sink's pipe closes.
    e2e_stop "$e2e_sound_server"
    e2e_wait_for 5 eval '! e2e_running "$e2e_sound_reader"' || true
    e2e_stop "$e2e_sound_reader"
    local render=
    if [ -n "$headless" ]; then
        render="$case_dir/render.wav"
        # Stopped by --seconds: exit code 124 is the expected end.
        timeout 120 "$headless" --seconds 8 --wav "$render" >/dev/null 2>&1
        [ -s "$render" ] || { fail "sound: the headless render wrote nothing";  return 0; }
    else
        skip "sound: no headless runner given, capture not compared with a render"
    fi
    local verdict
    if verdict=$("$python" "$here/sound_check.py" "$capture" $render); then
        pass "sound: $(echo $verdict)"
    elif [ "$attempt" = first ]; then
        echo "again: sound: $(echo $verdict)"
        return 1
    else
        fail "sound: $(echo $verdict)"
    fi
}

# Wine exits 0 when it cannot start an exe at all (a 32-bit one without
# 32-bit Wine): unless the help box came up, no other case can tell anything.
started=no
case_help
if [ "$started" != yes ]; then
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        echo "FAIL: the exe did not start (Wine's exit status $?); Wine said:"
        sed 's/^/    /' "$case_dir/program.out"
    fi
    end_case
    echo "the exe did not show its help box: the other cases are not run"
    exit 1
fi
case_display off 640 "fallback 640x480"
case_display on 320 "virtual desktop 320x240"
case_fatal
case_escape
case_sound
end_case

if [ "$failures" -gt 0 ]; then
    echo "$failures Wine case(s) failed"
    exit 1
fi
echo "all Wine cases passed"
exit 0
