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
cp "$source_dir/scripts/release.sh" "$source_dir/scripts/video.sh" "$repo/scripts/"
git -C "$repo" init -q
git -C "$repo" add -A
git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm scripts
release=$repo/scripts/release.sh

mkdir -p "$work/out/other" "$work/out/empty"
echo keep >"$work/out/other/notes.txt"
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

out=$(bash "$repo/scripts/video.sh" --size 720p "$work/out/v.mp4" 2>&1)
got=$?
[ "$got" = 2 ] && [[ "$out" == *"--size: '720p'"* ]] && pass "video.sh --size 720p: $out" ||
  fail "video.sh --size 720p: exit $got: $out"

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
