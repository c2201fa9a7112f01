#!/usr/bin/env bash
# scripts/run.sh, scripts/video.sh and scripts/web/run.sh refuse a bad
# argument with one line naming it and exit 2, before installing or building
# anything: they run from a copy of the scripts whose install and build
# steps only leave a mark and fail.
# Usage: script_arguments_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-script-args.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/scripts/web"
cp "$source_dir/scripts/run.sh" "$source_dir/scripts/video.sh" "$work/scripts/"
cp "$source_dir/scripts/web/run.sh" "$work/scripts/web/"
for step in scripts/install-deps.sh scripts/build.sh scripts/web/build.sh; do
  printf '#!/bin/sh\ntouch "%s/work-started"\nexit 99\n' "$work" >"$work/$step"
  chmod +x "$work/$step"
done
script=$work/script.txt
echo "10 esc" >"$script"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# SCRIPT|WORDS THE LINE MUST HOLD|ARGUMENT... (arguments split on blanks;
# EMPTY stands for an empty argument).
cases=(
  "run.sh|--seconds|--headless --seconds 0"
  "run.sh|--seconds|--headless --seconds 3601"
  "run.sh|--seconds|--headless --seconds 1.5"
  "run.sh|--seconds|--headless --seconds=abc"
  "run.sh|--seconds needs a value|--headless --seconds"
  "run.sh|--seconds|--headless --seconds EMPTY"
  "run.sh|--wine|--wine --headless"
  "run.sh|--window takes no value|--window=1"
  "run.sh|--bogus|--bogus"
  "run.sh|'x'|x"
  "run.sh|--port|--web --port 0"
  "run.sh|--port|--web --port 65536"
  "run.sh|--port|--web --port http"
  "run.sh|--port needs a value|--web --port"
  "run.sh|--port|--web --port=-1"
  "run.sh|--bogus|--web --bogus"
  "web/run.sh|--port|--port 99999"
  "web/run.sh|--port|--port 1e3"
  "web/run.sh|--port|--port EMPTY"
  "web/run.sh|--loud|--loud"
  "video.sh|no output file|"
  "video.sh|*.mp4|out.avi"
  "video.sh|SECONDS|@/out.mp4 0"
  "video.sh|SECONDS|@/out.mp4 3601"
  "video.sh|SECONDS|@/out.mp4 ten"
  "video.sh|unexpected argument|@/out.mp4 10 11"
  "video.sh|--esc|@/out.mp4 10 --esc 10"
  "video.sh|--esc|@/out.mp4 --esc -1"
  "video.sh|--esc needs a value|@/out.mp4 --esc"
  "video.sh|--script|@/out.mp4 --script @/missing"
  "video.sh|--script needs a file|@/out.mp4 --script"
  "video.sh|--esc and --script|@/out.mp4 --esc 1 --script $script"
  "video.sh|does not exist|@/missing/out.mp4"
  "video.sh|--frames|@/out.mp4 -- --frames 3"
  "video.sh|--fast|@/out.mp4 --fast"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name words line <<<"$entry"
  args=()
  for a in $line; do
    [ "$a" != EMPTY ] || a=
    args+=("${a//@/$work/out}")
  done
  mkdir -p "$work/out"
  rm -f "$work/work-started"
  set +e
  (cd "$work/out" && env -u DISPLAY -u WAYLAND_DISPLAY -u VEXMOOR_HEADLESS BUILD_ROOT="$work/build" \
    bash "$work/scripts/$name" "${args[@]}" >"$work/stdout" 2>"$work/stderr")
  code=$?
  set -e
  err=$(cat "$work/stderr")
  what="$name ${args[*]}"
  [ "$code" = 2 ] || fail "$what: exit $code, not 2 ($err)"
  [ ! -e "$work/work-started" ] || fail "$what: installed or built before refusing"
  [ ! -s "$work/stdout" ] || fail "$what: wrote to standard output: $(cat "$work/stdout")"
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$what: not one line: $err"
  [[ "$err" == *"$words"* ]] || fail "$what: the line does not name $words: $err"
  [ -z "$(ls -A "$work/out")" ] || fail "$what: left files: $(ls -A "$work/out")"
  rm -rf "$work/out"
done

# --help lists every option and exits 0, also before any work.
helps=(
  "run.sh|--window --wine --web --headless --seconds --help -nos -nok"
  "video.sh|--esc --script --help SECONDS"
  "web/run.sh|--port --help -nos -nok"
)
for entry in "${helps[@]}"; do
  IFS='|' read -r name options <<<"$entry"
  rm -f "$work/work-started"
  text=$(bash "$work/scripts/$name" --help) || fail "$name --help: exit $?"
  [ ! -e "$work/work-started" ] || fail "$name --help: installed or built"
  for option in $options; do
    [[ "$text" == *"$option"* ]] || fail "$name --help does not list $option"
  done
done

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all ${#cases[@]} refusals and ${#helps[@]} help texts as expected"
