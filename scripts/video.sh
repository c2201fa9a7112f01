#!/usr/bin/env bash
# A video of the intro: the headless runner's frames and sound through ffmpeg.
# See --help.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
root=${BUILD_ROOT:-$top/build}

usage() {
  cat <<'EOF'
usage: scripts/video.sh [OPTION]... OUT.mp4 [SECONDS] [-- PROGRAM ARGUMENT...]
Builds the headless runner, runs the intro on it for SECONDS virtual seconds
(1 to 3600, default 60) and writes OUT.mp4: H.264 at 60 frames per second,
the 320x240 picture scaled 3 times to 960x720 with sharp pixels, AAC sound,
sound and picture in step to the frame, ready to stream (+faststart).

  --esc S        press Esc at S seconds (0 to SECONDS): the video ends with
                 the intro's exit fade
  --script FILE  the runner's input script (lines FRAME EVENT, see
                 vexmoor-headless --help), e.g. "300 esc"
  --size SIZE    native3x (default): 960x720, the picture scaled 3 times;
                 1080p: 1920x1080, scaled 4 times to 1280x960 and centred on
                 black; 2160p: 3840x2160, scaled 9 times to 2880x2160 and
                 centred. The two large sizes are made to be uploaded and
                 encoded again: a high H.264 quality, a key frame every half
                 second, BT.709 colours, and the same bytes from every run
  --help         this text

PROGRAM ARGUMENTS are the intro's own (-nos: a silent sound track, -nok);
the runner's --script FILE may be given among them too. When the intro
ends with its exit fade, the sound fades with the picture.
The video is written beside OUT.mp4 and renamed over it at the end (a link
is followed): a failure or a signal (INT, TERM, HUP) leaves an old
OUT.mp4 as it was. A runner that fails fails the video, with its reason.
Exit code: 0 written, 2 a bad argument, 1 anything else.
EOF
}

bad() {
  echo "video.sh: $*" >&2
  exit 2
}

# A whole number of seconds from $2 to 3600, or exit 2 naming option $1.
seconds_value() {
  [[ "$3" =~ ^[0-9]{1,4}$ ]] && [ "$((10#$3))" -ge "$2" ] && [ "$((10#$3))" -le 3600 ] ||
    bad "$1: '$3' is not a whole number of seconds from $2 to 3600"
  echo "$((10#$3))"
}

# Arguments first: a bad one stops the script before anything is built.
out=
seconds=
esc=
script=
size=native3x
intro=()
size_option() {
  case $1 in
    native3x | 1080p | 2160p) size=$1 ;;
    *) bad "--size: '$1' is not native3x, 1080p or 2160p" ;;
  esac
}
script_option() {
  [ -z "$script" ] || bad "--script: given twice"
  [ -n "$1" ] || bad "--script needs a file"
  [ -f "$1" ] && [ -r "$1" ] || bad "--script: '$1' is not a readable file"
  script=$1
}
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --esc) [ $# -ge 2 ] || bad "--esc needs a value"; esc=$(seconds_value --esc 0 "$2") || exit 2; shift ;;
    --esc=*) esc=$(seconds_value --esc 0 "${1#*=}") || exit 2 ;;
    --script) [ $# -ge 2 ] || bad "--script needs a file"; script_option "$2"; shift ;;
    --script=*) script_option "${1#*=}" ;;
    --size) [ $# -ge 2 ] || bad "--size needs a value"; size_option "$2"; shift ;;
    --size=*) size_option "${1#*=}" ;;
    --)
      shift
      while [ $# -gt 0 ]; do
        case $1 in
          --script) [ $# -ge 2 ] || bad "--script needs a file"; script_option "$2"; shift ;;
          --script=*) script_option "${1#*=}" ;;
          --*) bad "'$1': only the intro's arguments and --script FILE go after --" ;;
          *) intro+=("$1") ;;
        esac
        shift
      done
      break
      ;;
    -*) bad "unknown option '$1' (see --help)" ;;
    *)
      if [ -z "$out" ]; then
        out=$1
      elif [ -z "$seconds" ]; then
        seconds=$(seconds_value SECONDS 1 "$1") || exit 2
      else
        bad "unexpected argument '$1' (see --help)"
      fi
      ;;
  esac
  shift
done
[ -n "$out" ] || bad "no output file given (see --help)"
[[ "$out" == *.mp4 ]] || bad "'$out': the output is an MP4 file, named *.mp4"
[ -d "$(dirname -- "$out")" ] || bad "'$out': the folder $(dirname -- "$out") does not exist"
[ ! -d "$out" ] || bad "'$out' is a folder"
# The file the video becomes: a link's target; a device or a FIFO is never
# replaced.
final=$out
[ ! -L "$out" ] || final=$(readlink -f -- "$out") || bad "'$out': a link that leads nowhere"
[ ! -e "$final" ] || [ -f "$final" ] || bad "'$out' is not a regular file: it is never replaced"
[ -d "$(dirname -- "$final")" ] || bad "'$out': the folder of $final does not exist"
seconds=${seconds:-60}
[ -z "$esc" ] || [ "$esc" -lt "$seconds" ] || bad "--esc: $esc is not before the end of the video ($seconds s)"
[ -z "$esc" ] || [ -z "$script" ] || bad "--esc and --script: give the Esc in the script instead"

# VEXMOOR_HEADLESS names a runner already built (the tests give theirs):
# then nothing is installed or built.
runner=${VEXMOOR_HEADLESS:-}
if [ -z "$runner" ]; then
  "$top/scripts/install-deps.sh" video
  "$top/scripts/build.sh" "$root" native >/dev/null
  runner=$root/native/tools/headless/vexmoor-headless
fi
[ -x "$runner" ] || { echo "video.sh: $runner is not an executable" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "video.sh: ffmpeg is not installed (scripts/install-deps.sh video)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-video.XXXXXX")
runner_pid=
ffmpeg_pid=
partial=
cleanup() {
  for pid in $ffmpeg_pid $runner_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -z "$partial" ] || rm -f -- "$partial"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# A run of the runner failed when it says so in a line of its own (a
# normal stop says only how long it ran), shows the intro's error box or
# would have waited for ever; the intro's own exit code is no failure.
runner_failed() {  # runner_failed STATUS OUTPUT TRACE: the reason, or nothing
  local reason
  reason=$(grep '^vexmoor-headless: ' "$2" | grep -v '^vexmoor-headless: stopped after ' | head -1) || true
  if [ -n "$reason" ]; then
    echo "the headless runner failed (exit code $1): ${reason#vexmoor-headless: }"
  elif [ "$1" = 125 ]; then
    echo "the intro stopped: it would have waited for ever"
  elif [ -n "$3" ] && grep -q ' MessageBoxA ' "$3"; then
    echo "the intro showed an error box: $(grep -m1 ' MessageBoxA ' "$3" | sed 's/^[^ ]* MessageBoxA //')"
  elif [ "$1" -gt 128 ] && [ "$1" != 124 ]; then
    echo "the headless runner ended by signal $(($1 - 128))"
  fi
}

refresh=60  # the runner's default: one presented frame per vertical blank
run=(--seconds "$seconds")
if [ -n "$esc" ]; then
  # Events of frame N come once N - 1 frames are shown: Esc at ESC seconds.
  echo "$((esc * refresh + 1)) esc" >"$work/script"
  script=$work/script
fi
[ -z "$script" ] || run+=(--script "$script")

# First the sound and the timing: a run costs a fraction of a second and
# every run of the same arguments is the same to the byte.
status=0
"$runner" "${run[@]}" --wav "$work/sound.wav" --trace "$work/trace" -- "${intro[@]}" \
  >"$work/runner.out" 2>&1 || status=$?
if [ "$status" = 2 ] && grep -q '^vexmoor-headless: ' "$work/runner.out"; then
  sed 's/^/video.sh: /' "$work/runner.out" >&2
  exit 2
fi
reason=$(runner_failed "$status" "$work/runner.out" "$work/trace")
[ -z "$reason" ] || { echo "video.sh: $reason" >&2; exit 1; }
# Frame N is presented at its vertical blank; the sound starts at Play.
read -r frames first play < <(awk '
  $2 == "IDirectSoundBuffer_Play" && play == "" { play = $1 }
  $2 == "frame" && $4 == "presented" { n = $3; if (n == 1) first = $1; t[n] = $1 }
  END {
    for (i = 2; i <= n; i++)
      if (t[i] - first - (i - 1) * 1000 / '"$refresh"' > 0.01 || first + (i - 1) * 1000 / '"$refresh"' - t[i] > 0.01) {
        n = -i; break
      }
    print n + 0, first, (play == "" ? first : play)
  }' "$work/trace")
if [ "$frames" -lt 0 ]; then
  echo "video.sh: frame $((-frames)) came late: not one frame per vertical blank" >&2
  exit 1
fi
if [ "$frames" -eq 0 ]; then
  echo "video.sh: the intro showed no picture (exit code $status):" >&2
  sed 's/^/    /' "$work/runner.out" >&2
  exit 1
fi
read -r width height < <(awk '$2 == "IDirectDraw_SetDisplayMode" { w = $3; h = $4 } END { print w, h }' "$work/trace")
# The picture's last fade, when the intro ended by itself (its exit fade):
# the run of frames whose palette changes that ends the video, from the
# script's last event on (the fade-in may run into the exit fade). The
# palette set after frame N is presented shows from frame N + 1, at video
# time N / refresh; an event of frame F comes once F - 1 are shown.
fade=
if [ "$status" != 124 ]; then
  read -r fade_first fade_last < <(awk '
    $2 == "frame" && $4 == "presented" { f = $3 }
    $2 == "IDirectDrawPalette_SetEntries" { if (f + 0 > last + 1) first = f + 0; last = f + 0 }
    $2 == "script" && $5 == "frame" { event = $6 - 1 }
    BEGIN { last = -2 }
    END { print (event > first ? event : first), last }' "$work/trace")
  if [ "$fade_last" -gt 0 ] && [ "$fade_last" -ge $((frames - 3)) ]; then
    fade=$(awk -v a="$fade_first" -v b="$fade_last" -v r="$refresh" \
      'BEGIN { printf ",afade=t=out:st=%.6f:d=%.6f", a / r, (b + 1 - a) / r }')
  fi
fi
[ "$width" = 320 ] && [ "$height" = 240 ] ||
  { echo "video.sh: the intro took a ${width}x${height} display, not 320x240" >&2; exit 1; }

# The picture of frame N stays from its blank to the next: video time 0 is
# frame 1's blank, and the sound is cut to start there too and to end with
# the last frame (padded with silence when the intro stopped it first).
if [ -s "$work/sound.wav" ]; then
  rate=$(od -An -t u4 -j 24 -N 4 "$work/sound.wav" | tr -d ' ')
  sound=(-i "$work/sound.wav")
else
  rate=44100
  sound=(-f lavfi -i "anullsrc=r=$rate:cl=mono")
fi
skip=$(awk -v a="$first" -v b="$play" -v r="$rate" 'BEGIN { printf "%d", (a - b) * r / 1000 + 0.5 }')
length=$((frames * rate / refresh))
# The picture scaled by a whole number with sharp pixels; the large sizes
# centre it on a black frame of the size and encode for a further encoder
# (ask little of its quality loss): near-lossless, short closed groups of
# pictures, BT.709 colours, and fixed threads and no tool version in the
# file, so that a run gives the same bytes on any machine.
case $size in
  native3x) scale=3 frame= encode=(-preset medium -crf 16) ;;
  1080p) scale=4 frame=1920:1080 level=4.2 ;;
  2160p) scale=9 frame=3840:2160 level=5.2 ;;
esac
picture="scale=$((width * scale)):$((height * scale)):flags=neighbor"
if [ -n "$frame" ]; then
  picture="$picture,pad=$frame:(ow-iw)/2:(oh-ih)/2:black,scale=flags=neighbor:out_color_matrix=bt709:out_range=tv"
  encode=(-preset medium -crf 12 -profile:v high -level:v "$level" -g 30 -bf 2 -flags:v +cgop+bitexact
    -threads 4 -colorspace bt709 -color_primaries bt709 -color_trc bt709 -flags:a +bitexact -fflags +bitexact)
fi

# ffmpeg writes a hidden file beside the video (its muxer goes by the
# name's end), renamed over it once all went well; ffmpeg runs in the
# background so that a signal reaches this script at once.
partial=$(mktemp --suffix=.mp4 "$(dirname -- "$final")/.$(basename -- "$final" .mp4).XXXXXX") ||
  { echo "video.sh: cannot write beside $final" >&2; exit 1; }
mkfifo "$work/frames.rgb"
"$runner" "${run[@]}" --rgb "$work/frames.rgb" --trace "$work/trace2" -- "${intro[@]}" >"$work/runner2.out" 2>&1 &
runner_pid=$!
ffmpeg_status=0
ffmpeg -nostdin -hide_banner -loglevel error -y \
  -f rawvideo -pix_fmt rgb24 -s "${width}x${height}" -framerate "$refresh" -i "$work/frames.rgb" \
  "${sound[@]}" \
  -filter_complex "[0:v]$picture,format=yuv420p[v];
    [1:a]atrim=start_sample=$skip,asetpts=PTS-STARTPTS,apad=whole_len=$length,atrim=end_sample=$length$fade,asetnsamples=n=1024:p=0[a]" \
  -map '[v]' -map '[a]' -frames:v "$frames" \
  -c:v libx264 "${encode[@]}" -r "$refresh" \
  -c:a aac -b:a 160k -movflags +faststart "$partial" &
ffmpeg_pid=$!
wait "$ffmpeg_pid" || ffmpeg_status=$?
ffmpeg_pid=
status2=0
wait "$runner_pid" || status2=$?
runner_pid=
if [ "$ffmpeg_status" -ne 0 ]; then
  echo "video.sh: ffmpeg failed (exit code $ffmpeg_status)" >&2
  exit 1
fi
# The picture's run must end as the first run did, with as many frames.
reason=$(runner_failed "$status2" "$work/runner2.out" "")
shown=$(awk '$2 == "frame" && $4 == "presented" { n = $3 } END { print n + 0 }' "$work/trace2" 2>/dev/null || echo 0)
[ -n "$reason" ] || [ "$status2" = "$status" ] ||
  reason="the headless runner ended with exit code $status2 for the picture, $status for the sound"
[ -n "$reason" ] || [ "$shown" = "$frames" ] ||
  reason="the headless runner showed $shown frames for the picture, not the $frames of the sound's run"
[ -z "$reason" ] || { echo "video.sh: $reason" >&2; exit 1; }
# The file gets the old video's mode, or the usual one.
if [ -e "$final" ]; then chmod --reference="$final" -- "$partial"; else chmod "$(printf '%o' $((0666 & ~0$(umask))))" -- "$partial"; fi
mv -fT -- "$partial" "$final"
partial=
ended=
[ "$status" = 124 ] || ended=", until the intro ended (exit code $status)"
echo "Written $out: $frames frames ($(awk -v f="$frames" -v r="$refresh" 'BEGIN { printf "%.2f", f / r }') s)$ended"
