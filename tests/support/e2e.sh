# Sourced by the end-to-end test scripts (bash): a work folder removed at
# exit, every process started ended by its id, and the servers they need:
# an Xvfb on a display number of its own choosing, and a PulseAudio server
# whose pipe sink captures what is played.
#
#   e2e_begin NAME            work folder $work (under TMPDIR), list $pids, exit trap
#   e2e_wait_for S CMD...     polls every 0.1 s, at most S seconds, until CMD succeeds
#   e2e_stop PID...           ends those processes now (TERM, KILL after 2 s) and
#                             drops them from $pids
#   e2e_start_xvfb WxH        sets DISPLAY and e2e_xvfb (its id); returns 1 when the
#                             server does not start
#   e2e_start_sound           XDG_RUNTIME_DIR and HOME in $work, the sink's bytes
#                             into $work/capture.raw; returns 1 when it does not start;
#                             e2e_sound_server and e2e_sound_reader hold the two ids
# KEEP_WORK=1 keeps the work folder. The caller's own fail() is not used here.

e2e_begin() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-$1.XXXXXX")
  pids=()
  trap e2e_cleanup EXIT
  trap 'exit 1' INT TERM
}

e2e_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -9 "$pid" 2>/dev/null
  done
  if [ -n "${KEEP_WORK:-}" ]; then echo "work files kept in $work"; else rm -rf "$work"; fi
}

e2e_wait_for() {
  local tenths=$(($1 * 10)); shift
  while ! "$@" >/dev/null 2>&1; do
    tenths=$((tenths - 1))
    [ "$tenths" -gt 0 ] || return 1
    sleep 0.1
  done
}

# A child that has ended but is not yet waited for counts as gone.
e2e_running() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ "$state" != Z* ]]
}

e2e_stop() {
  local pid kept=() i
  for pid in "$@"; do kill "$pid" 2>/dev/null; done
  for pid in "$@"; do
    for ((i = 0; i < 20; i++)); do e2e_running "$pid" || break; sleep 0.1; done
    e2e_running "$pid" && kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do [[ " $* " == *" $pid "* ]] || kept+=("$pid"); done
  pids=("${kept[@]}")
}

e2e_start_xvfb() {
  local fd number
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$1x24" -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
  e2e_xvfb=$!
  pids+=($!)
  read -r -t 10 -u "$fd" number || { exec {fd}<&-; return 1; }
  exec {fd}<&-
  export DISPLAY=:$number
}

e2e_start_sound() {
  export XDG_RUNTIME_DIR=$work/xdg HOME=$work
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  rm -f "$work/sink.fifo"  # a second server in one run makes its own
  mkfifo "$work/sink.fifo"
  # The reader first: the pipe sink blocks until someone reads.
  cat "$work/sink.fifo" >"$work/capture.raw" &
  e2e_sound_reader=$!
  pids+=($!)
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
    --load=module-native-protocol-unix \
    --load="module-pipe-sink file=$work/sink.fifo sink_name=capture format=s16le rate=44100 channels=1 use_system_clock_for_timing=yes" \
    >"$work/pulse.log" 2>&1 &
  e2e_sound_server=$!
  pids+=($!)
  e2e_wait_for 10 pactl info
}
