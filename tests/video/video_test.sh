#!/usr/bin/env bash
# scripts/video.sh end to end: bad arguments are refused before any work;
# a 6-second video has the promised streams, length, rate and size, its
# picture at a time is the headless frame of that time scaled 3 times, its
# sound is the played sound at the same time; an Esc makes a video that
# ends with the exit fade.
#
# Usage (the test suite runs it): video_test.sh VIDEO_SH VEXMOOR_HEADLESS
#
# Exit 0 passed, 1 failed (ffmpeg not installed among them: the test command
# installs it).
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -u

video=$1
headless=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
for tool in ffmpeg ffprobe "$python"; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed"; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-video-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
export VEXMOOR_HEADLESS=$headless

# shellcheck source=../support/checks.sh
. "$here/../support/checks.sh"

# ------------------------------------------------------------ bad arguments
printf '1 esc\n' >"$work/good.script"
bad_cases=(
  ""
  "$work/out.mp4 0"
  "$work/out.mp4 3601"
  "$work/out.mp4 1.5"
  "$work/out.mp4 ten"
  "$work/out.mp4 6 7"
  "$work/out.avi"
  "$work/no-such-folder/out.mp4"
  "--esc $work/out.mp4"
  "--esc -1 $work/out.mp4"
  "--esc 6 $work/out.mp4 6"
  "--script $work/missing $work/out.mp4"
  "--esc 1 --script $work/good.script $work/out.mp4"
  "--frames 5 $work/out.mp4"
  "$work/out.mp4 6 -- --refresh 50"
)
for args in "${bad_cases[@]}"; do
  # shellcheck disable=SC2086
  "$video" $args >"$work/bad.out" 2>"$work/bad.err"
  status=$?
  lines=$(wc -l <"$work/bad.err")
  if [ "$status" = 2 ] && [ "$lines" = 1 ] && [ ! -s "$work/bad.out" ] && [ ! -e "$work/out.mp4" ]; then
    pass "bad arguments '$args': $(cat "$work/bad.err")"
  else
    fail "bad arguments '$args': exit code $status, $lines line(s) on stderr:"
    cat "$work/bad.out" "$work/bad.err"
  fi
done

probe() {  # probe FILE STREAM ENTRY: one value
  ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=noprint_wrappers=1:nokey=1 "$1"
}

# ------------------------------------------------------------ a 6 s video
seconds=6
if ! "$video" "$work/six.mp4" "$seconds" >"$work/six.log" 2>&1; then
  fail "video.sh $work/six.mp4 $seconds:"
  cat "$work/six.log"
else
  facts="$(probe "$work/six.mp4" v:0 stream=codec_name) $(probe "$work/six.mp4" v:0 stream=width) \
$(probe "$work/six.mp4" v:0 stream=height) $(probe "$work/six.mp4" v:0 stream=r_frame_rate) \
$(probe "$work/six.mp4" v:0 stream=nb_frames) $(probe "$work/six.mp4" a:0 stream=codec_name)"
  facts=$(echo $facts)
  if [ "$facts" = "h264 960 720 60/1 $((seconds * 60)) aac" ]; then
    pass "streams: $facts"
  else
    fail "streams: '$facts', not 'h264 960 720 60/1 $((seconds * 60)) aac'"
  fi
  said=$(tail -1 "$work/six.log")
  [ "$said" = "Written $work/six.mp4: 360 frames (6.00 s)" ] && pass "a normal stop: $said" ||
    fail "a normal stop says: $said"
  duration=$(probe "$work/six.mp4" "" format=duration)
  if awk -v d="$duration" -v s="$seconds" 'BEGIN { exit !(d > s - 0.02 && d < s + 0.02) }'; then
    pass "duration $duration s"
  else
    fail "duration $duration s, not $seconds"
  fi
  # The moov box comes before the media data.
  boxes=$(head -c 4096 "$work/six.mp4" | od -An -c | tr -d ' \n')
  moov=${boxes%%moov*}
  mdat=${boxes%%mdat*}
  if [ ${#moov} -lt ${#mdat} ]; then pass "+faststart: moov before mdat"; else fail "moov is not before mdat"; fi

  # Video frame 270 (from 0, at 4.5 s, the floor turning) is headless frame
  # 271 (from 1); its neighbours show the picture one frame early and late.
  index=270
  ffmpeg -nostdin -v error -i "$work/six.mp4" -vf "select=eq(n\\,$index)" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/shot.rgb"
  "$headless" --frames $((index + 2)) --rgb - -- 2>/dev/null | tail -c $((3 * 320 * 240 * 3)) >"$work/frames.rgb"
  if verdict=$("$python" "$here/video_check.py" frame "$work/shot.rgb" 320 240 3 "$work/frames.rgb"); then
    pass "picture at 4.5 s: $verdict"
  else
    fail "picture at 4.5 s: $verdict"
  fi

  # Frame 1 is shown at 1/60 s: the video's time 0 is 735 samples into the
  # played sound.
  ffmpeg -nostdin -v error -i "$work/six.mp4" -vn -f s16le -ac 1 -ar 44100 "$work/decoded.raw"
  "$headless" --seconds "$seconds" --wav "$work/played.wav" >/dev/null 2>&1
  if verdict=$("$python" "$here/video_check.py" sound "$work/decoded.raw" "$work/played.wav" 735); then
    pass "sound: $verdict"
  else
    fail "sound: $verdict"
  fi
fi

# --------------------------------------------------- Esc: ends with the fade
printf '181 esc\n' >"$work/esc.script"
"$headless" --seconds 20 --script "$work/esc.script" --trace "$work/esc.trace" >/dev/null 2>&1
frames=$(awk '$2 == "frame" { n = $3 } END { print n + 0 }' "$work/esc.trace")
if ! "$video" --esc 3 "$work/esc.mp4" 20 >"$work/esc.log" 2>&1; then
  fail "video.sh --esc 3:"
  cat "$work/esc.log"
else
  got=$(probe "$work/esc.mp4" v:0 stream=nb_frames)
  last=$(ffmpeg -nostdin -v error -i "$work/esc.mp4" -vf "select=eq(n\\,$((got - 1)))" -frames:v 1 \
    -f rawvideo -pix_fmt gray - | od -An -v -t u1 | awk '{ for (i = 1; i <= NF; i++) { s += $i; n++ } } END { printf "%d", s / n }')
  if [ "$got" = "$frames" ] && [ "$frames" -lt 1200 ] && [ "$last" -le 4 ]; then
    pass "Esc at 3 s: the video stops with the program after $got frames, faded to black (mean $last)"
  else
    fail "Esc at 3 s: $got frames (the program showed $frames), last frame's mean $last"
  fi
  # The sound fades with the picture: its last frame's worth is near
  # silence against the half second before the Esc (frame 181).
  first=180
  ffmpeg -nostdin -v error -i "$work/esc.mp4" -vn -f s16le -ac 1 -ar 44100 "$work/esc.raw"
  if verdict=$("$python" - "$work/esc.raw" "$first" <<'EOF2'
import struct, sys
data = open(sys.argv[1], "rb").read()
s = struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])
start = int(sys.argv[2]) * 735
def level(part): return sum(abs(v) for v in part) / max(1, len(part))
before, end = level(s[max(0, start - 22050):start]), level(s[-735:])
print("mean level %.1f before the fade, %.1f in the last frame" % (before, end))
sys.exit(0 if before > 20 and end * 10 < before else 1)
EOF2
  ); then
    pass "Esc: the sound fades with the picture: $verdict"
  else
    fail "Esc: the sound does not fade with the picture: $verdict"
  fi
fi

# ---------------------------------------- a runner that fails, a signal
# A picture run that fails or is cut short fails the video with the
# reason; an old video stays as it was, and nothing is left beside it.
real=$headless
mkdir -p "$work/runners"
printf '#!/bin/sh\ncase " $* " in *" --rgb "*) "%s" --frames 100 "$@"; echo "vexmoor-headless: --rgb: cannot write x: No space left on device" >&2; exit 1 ;; esac\nexec "%s" "$@"\n' \
  "$real" "$real" >"$work/runners/failing"
printf '#!/bin/sh\ncase " $* " in *" --rgb "*) exec "%s" --frames 100 "$@" ;; esac\nexec "%s" "$@"\n' \
  "$real" "$real" >"$work/runners/short"
chmod +x "$work/runners/failing" "$work/runners/short"
for runner in failing:"cannot write x" short:"showed 100 frames"; do
  name=${runner%%:*}
  words=${runner#*:}
  mkdir -p "$work/out-$name"
  echo "old video" >"$work/out-$name/v.mp4"
  VEXMOOR_HEADLESS=$work/runners/$name "$video" "$work/out-$name/v.mp4" 6 >"$work/$name.log" 2>&1
  got=$?
  if [ "$got" = 1 ] && grep -q "$words" "$work/$name.log" && ! grep -q '^Written' "$work/$name.log" &&
    [ "$(cat "$work/out-$name/v.mp4")" = "old video" ] && [ "$(ls -A "$work/out-$name")" = v.mp4 ]; then
    pass "a $name picture run: $(tail -1 "$work/$name.log")"
  else
    fail "a $name picture run: exit $got, $(ls -A "$work/out-$name" | tr '\n' ' '): $(cat "$work/$name.log")"
  fi
done
# Job control, so that the background script takes INT as a terminal's
# Ctrl-C gives it (not ignored as by a background job).
set -m
for signal in INT TERM HUP; do
  dir=$work/out-$signal
  mkdir -p "$dir"
  echo "old video" >"$dir/v.mp4"
  "$video" "$dir/v.mp4" 60 >"$work/$signal.log" 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ -n "$(find "$dir" -name '.v.*' -size +0 2>/dev/null)" ] && break; sleep 0.05; done
  kill "-$signal" "$pid"
  wait "$pid"
  got=$?
  if [ "$got" -gt 128 ] && [ "$(cat "$dir/v.mp4")" = "old video" ] && [ "$(ls -A "$dir")" = v.mp4 ]; then
    pass "$signal while encoding: exit $got, the old video kept, nothing beside it"
  else
    fail "$signal while encoding: exit $got, $(ls -A "$dir" | tr '\n' ' '), v.mp4 $(head -c 20 "$dir/v.mp4" | tr -dc 'a-z ')"
  fi
done
set +m

if [ "$failures" -gt 0 ]; then
  echo "$failures video case(s) failed"
  exit 1
fi
echo "all video cases passed"
