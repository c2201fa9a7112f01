#!/usr/bin/env bash
# scripts/release.sh refuses what it must not do, before or instead of any
# work: a bad argument (one line, exit 2), an output that is a link, a file
# or a folder of other things (left as it was), a tree with uncommitted
# changes (exit 1); a failing step is named, exit 1, and leaves neither the
# output folder nor its temporary sibling. --help prints the usage.
# scripts/video.sh refuses a size it does not know.
# Usage: refusals_test.sh SOURCE_DIR
set -uo pipefail
case ${1:-} in
  "" | --help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
esac
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-release-refusals.XXXXXX")
trap 'rm -rf "$work"' EXIT

# shellcheck source=../support/checks.sh
. "$source_dir/tests/support/checks.sh"

# A repository of its own holding the scripts only: a build step fails at
# once (there is nothing to configure), so a refusal that comes too late
# shows as a step's failure instead.
repo=$work/repo
mkdir -p "$repo/scripts"
cp "$source_dir/scripts/release.sh" "$source_dir/scripts/video.sh" "$source_dir/scripts/manifest.sh" "$repo/scripts/"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm scripts
release=$repo/scripts/release.sh

mkdir -p "$work/out/other" "$work/out/empty" "$work/out/checksums" "$work/out/forged"
echo keep >"$work/out/other/notes.txt"
# A folder of downloads with checksums of their own, and a manifest that
# would reach outside its folder.
echo keep >"$work/out/checksums/disc.iso"
(cd "$work/out/checksums" && sha256sum disc.iso >SHA256SUMS)
printf '# the files scripts/release.sh wrote here: it replaces only these\n../other/notes.txt\n' \
  >"$work/out/forged/.vexmoor-release"
echo keep >"$work/out/file"
ln -s "$work/out/empty" "$work/out/link"

# EXIT CODE|TEXT THE ONE LINE HOLDS|ARGUMENT... (split on blanks; @ is $work/out)
cases=(
  "2|unknown option '--bogus'|--bogus"
  "2|unexpected argument|@/a @/b"
  "2|does not exist|@/missing/dist"
  "2|is not a folder|@/file"
  "2|is not a folder|@/link"
  "2|not an earlier release|@/other"
  "2|not an earlier release|@/checksums"
  "2|lists '../other/notes.txt'|@/forged"
  "2|not an earlier release|/"
  "2|not an earlier release|//"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r code text line <<<"$entry"
  args=()
  for a in $line; do args+=("${a//@/$work/out}"); done
  (cd "$repo" && bash "$release" "${args[@]}" >"$work/stdout" 2>"$work/stderr")
  got=$?
  if [ "$got" = "$code" ] && [ "$(wc -l <"$work/stderr")" = 1 ] && grep -qF -- "$text" "$work/stderr" &&
    [ ! -s "$work/stdout" ]; then
    pass "release.sh $line: $(cat "$work/stderr")"
  else
    fail "release.sh $line: exit $got (not $code):"
    cat "$work/stdout" "$work/stderr" | sed 's/^/    /'
  fi
done
[ "$(cat "$work/out/other/notes.txt")" = keep ] && [ "$(cat "$work/out/file")" = keep ] &&
  [ "$(ls -A "$work/out/checksums" | tr '\n' ' ')" = "SHA256SUMS disc.iso " ] &&
  [ -L "$work/out/link" ] && [ ! -e "$work/out/a" ] && [ ! -e "$repo/dist" ] &&
  pass "the refused outputs are as they were" || fail "a refused output was changed"

out=$(bash "$release" --help 2>&1)
[ $? = 0 ] && [[ "$out" == "usage: scripts/release.sh "* ]] && [[ "$out" == *"--dirty"* ]] &&
  pass "release.sh --help" || fail "release.sh --help: $out"

# Uncommitted changes: refused, unless --dirty.
echo change >"$repo/new-file"
(cd "$repo" && bash "$release" "$work/out/dirty" >"$work/stdout" 2>"$work/stderr")
got=$?
if [ "$got" = 1 ] && grep -q 'uncommitted changes' "$work/stderr" && grep -q 'new-file' "$work/stderr" &&
  [ ! -e "$work/out/dirty" ]; then
  pass "a tree with uncommitted changes is refused"
else
  fail "a tree with uncommitted changes: exit $got:"
  cat "$work/stdout" "$work/stderr" | sed 's/^/    /'
fi

# A failing step (here the first build: the repository holds no program).
(cd "$repo" && bash "$release" --dirty "$work/out/dist" >"$work/stdout" 2>"$work/stderr")
got=$?
if grep -q 'not installed:' "$work/stderr"; then
  echo "SKIPPED: the failing step: $(tail -1 "$work/stderr")"
elif [ "$got" = 1 ] && [ "$(tail -1 "$work/stderr")" = "release.sh: step win64 failed" ] &&
  [ ! -e "$work/out/dist" ] && [ -z "$(ls -A "$work/out" | grep '^\.dist')" ]; then
  pass "a failing step is named, and nothing is left under the output's name or beside it"
else
  fail "a failing step: exit $got, output folder: $(ls -A "$work/out" | tr '\n' ' '):"
  cat "$work/stdout" "$work/stderr" | tail -5 | sed 's/^/    /'
fi

# A signal in the middle of a step (a configure that takes a while): the
# step's processes end with it, then the temporary folders go, and the exit
# code is the signal's.
cat >"$repo/CMakeLists.txt" <<'EOF2'
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND sh -c "echo $$ > \"$ENV{STEP_PID_FILE}\"; exec sleep 60")
project(slow NONE)
EOF2
git -C "$repo" add -A
git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm slow
for signal in HUP INT TERM; do
  rm -f "$work/step.pid"
  mkdir -p "$work/tmp"
  (cd "$repo" && STEP_PID_FILE=$work/step.pid TMPDIR=$work/tmp exec bash "$release" "$work/out/sig" \
    >"$work/stdout" 2>"$work/stderr") &
  runner=$!
  for _ in $(seq 300); do [ -s "$work/step.pid" ] || grep -q 'not installed:' "$work/stderr" || ! kill -0 "$runner" 2>/dev/null ||
    { sleep 0.05; continue; }; break; done
  if grep -q 'not installed:' "$work/stderr"; then
    wait "$runner"
    echo "SKIPPED: a signal in a step: $(tail -1 "$work/stderr")"
    break
  fi
  kill "-$signal" "$runner"
  wait "$runner"
  got=$?
  inner=$(cat "$work/step.pid" 2>/dev/null)
  sleep 0.2
  if [ -n "$inner" ] && ! kill -0 "$inner" 2>/dev/null && [ -z "$(ls -A "$work/tmp")" ] && [ ! -e "$work/out/sig" ] &&
    [ -z "$(ls -A "$work/out" | grep '^\.sig')" ] && [ "$got" -gt 128 ]; then
    pass "$signal in a step: the step ended, nothing left (exit $got)"
  else
    fail "$signal in a step: exit $got, step process ${inner:-none} $(kill -0 "$inner" 2>/dev/null && echo alive),"\
      "left: $(ls -A "$work/tmp" "$work/out" | tr '\n' ' ')"
    [ -z "$inner" ] || kill "$inner" 2>/dev/null
  fi
  rm -rf "$work/tmp"
done

out=$(bash "$repo/scripts/video.sh" --size 720p "$work/out/v.mp4" 2>&1)
got=$?
[ "$got" = 2 ] && [[ "$out" == *"--size: '720p'"* ]] && pass "video.sh --size 720p: $out" ||
  fail "video.sh --size 720p: exit $got: $out"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
