#!/usr/bin/env bash
# The release end to end: the commit is cloned into two temporary folders
# of different names, scripts/release.sh runs in each (one after the other,
# with another umask and time zone around the second), and every file of
# the two release folders must be the same to the byte; the first
# difference is shown. Then the package is installed with apt-get as a user
# installs it, its programs run, and it is removed again.
# With the test command's build root, the archive's exes must be the ones
# its Wine tests ran, and the installed vexmoor-render must mix as its own.
# Usage: tests/release/release_test.sh [--no-video] [BUILD_ROOT]
#   --no-video  leave the video out of both releases
# Exit code: 0 passed, 1 failed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
release_args=()
build_root=
for arg in "$@"; do
  case $arg in
    --help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --no-video) release_args+=(--no-video) ;;
    *) build_root=$(cd "$arg" && pwd) || exit 1 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-release-test.XXXXXX")
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then
    apt-get remove --purge -y -o DPkg::Lock::Timeout=600 vexmoor >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=../support/checks.sh
. "$here/../support/checks.sh"

# ------------------------------------------------------------ two builds
commit=$(git -C "$top" rev-parse HEAD)
build() {  # build FOLDER [ENV...]
  local dir=$work/$1
  shift
  git clone -q --no-hardlinks "$top" "$dir/src" && git -C "$dir/src" checkout -q --detach "$commit" || return 1
  local start=$SECONDS
  (umask "${UMASK:-022}"; env "$@" "$dir/src/scripts/release.sh" "${release_args[@]}" "$dir/dist") \
    >"$dir/release.log" 2>&1
  local status=$?
  echo "release in $dir/src: exit $status after $((SECONDS - start)) s"
  [ "$status" = 0 ] || sed 's/^/    /' "$dir/release.log"
  return "$status"
}
first=$work/a/dist
second=$work/second-build-in-a-longer-folder-name/dist
build a || fail "the first release failed"
UMASK=077 build second-build-in-a-longer-folder-name TZ=Pacific/Kiritimati LANG=C ||
  fail "the second release failed"

# Every file of both folders, and the first difference; inside an archive
# or a package, the first member that differs. SHA256SUMS, which only sums
# the others up, comes last.
first_member() {  # first_member A B: the members of two archives that differ
  local x=$work/inner-a y=$work/inner-b
  rm -rf "$x" "$y"
  case $1 in
    *.zip) python3 -m zipfile -e "$1" "$x" && python3 -m zipfile -e "$2" "$y" ;;
    *.deb) dpkg-deb -R "$1" "$x" && dpkg-deb -R "$2" "$y" ;;
    *) return 0 ;;
  esac
  diff -rq "$x" "$y" | sed "s|$work/inner-.||g" | head -5
}
if [ -d "$first" ] && [ -d "$second" ]; then
  names_a=$(cd "$first" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | grep -vx SHA256SUMS; echo SHA256SUMS)
  names_b=$(cd "$second" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | grep -vx SHA256SUMS; echo SHA256SUMS)
  if [ "$names_a" != "$names_b" ]; then
    fail "the two releases hold different files:"
    diff <(echo "$names_a") <(echo "$names_b") | sed 's/^/    /'
  else
    different=
    while read -r name; do
      if ! cmp -s "$first/$name" "$second/$name"; then
        different=$name
        break
      fi
    done <<<"$names_a"
    if [ -z "$different" ]; then
      pass "two builds, the same bytes: $(echo "$names_a" | wc -l) files ($(echo "$names_a" | tr '\n' ' '))"
    else
      fail "first difference: $different: $(cmp "$first/$different" "$second/$different" 2>&1 | sed "s|$work/||g" | head -1)"
      first_member "$first/$different" "$second/$different" | sed 's/^/    /'
    fi
  fi
  (cd "$first" && sha256sum --quiet -c SHA256SUMS) && pass "SHA256SUMS checks the release" ||
    fail "SHA256SUMS does not check the release"
fi

# The archive's exes are the build root's, to the byte: the build folder's
# name and place leave no trace in them.
if [ -n "$build_root" ] && [ -n "$(git -C "$top" status --porcelain)" ]; then
  echo "SKIPPED: the archive's exes against $build_root: the tree has uncommitted changes, the clones only the commit"
elif [ -n "$build_root" ] && [ -d "$first" ]; then
  python3 -m zipfile -e "$first"/vexmoor-*.zip "$work/archive"
  for pair in "vexmoor.exe win64" "vexmoor32.exe win32"; do
    read -r name tree <<<"$pair"
    cmp -s "$work/archive/$name" "$build_root/$tree/platform/win32/vexmoor.exe" &&
      pass "the archive's $name is $build_root/$tree's, which the Wine tests ran" ||
      fail "the archive's $name is not $build_root/$tree/platform/win32/vexmoor.exe"
  done
fi

# The video: H.264 and AAC, 1920x1080 at 60 frames a second, and long
# enough for the fade-in, the pages and the exit fade (over 30 seconds).
video=$(ls "$first"/vexmoor-*-1080p60.mp4 2>/dev/null | head -1)
if [ -n "$video" ]; then
  facts=$(ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate:format=duration \
    -of default=noprint_wrappers=1 "$video" | LC_ALL=C sort | tr '\n' ' ')
  seconds=$(echo "$facts" | sed -n 's/.*duration=\([0-9]*\).*/\1/p')
  if [[ "$facts" == *"codec_name=aac codec_name=h264 "*"height=1080 "*"r_frame_rate=60/1 "*"width=1920 "* ]] &&
    [ "${seconds:-0}" -ge 30 ]; then
    pass "the video: $facts"
  else
    fail "the video: $facts"
  fi
elif [[ " ${release_args[*]} " != *" --no-video "* ]]; then
  fail "the release holds no video"
fi

# ------------------------------------------------------------ the package
deb=$(ls "$first"/vexmoor_*_amd64.deb 2>/dev/null | head -1)
if [ -z "$deb" ]; then
  fail "no package to install"
elif [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "SKIPPED: installing the package needs root and apt-get"
elif dpkg -s vexmoor >/dev/null 2>&1; then
  fail "a vexmoor package is installed already: not replaced by the test"
else
  version=${deb##*/vexmoor_}
  version=${version%_amd64.deb}
  if apt-get install -y -o DPkg::Lock::Timeout=600 "$deb" >"$work/apt.log" 2>&1; then
    installed=1
    pass "apt-get installs $(basename "$deb")"
  else
    fail "apt-get install $(basename "$deb"):"
    tail -20 "$work/apt.log" | sed 's/^/    /'
  fi
  if [ "$installed" = 1 ]; then
    # COMMAND|EXPECTED EXIT CODE|TEXT ITS OUTPUT HOLDS
    checks=(
      "/usr/bin/vexmoor-render --version|0|vexmoor-render $version"
      "/usr/bin/vexmoor --version|0|vexmoor $version"
      "/usr/bin/vexmoor --help|0|usage: vexmoor"
      "/usr/bin/vexmoor-render --help|0|usage: vexmoor-render"
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER /usr/bin/vexmoor -nos|1|no display"
      "/usr/bin/vexmoor-render --info $top/assets/module.xm|0|"
      "dpkg-deb -c $deb|0|./usr/share/man/man1/vexmoor-render.1.gz"
      "dpkg-deb -c $deb|0|./usr/share/man/man1/vexmoor.1.gz"
    )
    for entry in "${checks[@]}"; do
      IFS='|' read -r command code text <<<"$entry"
      # shellcheck disable=SC2086
      output=$($command 2>&1)
      got=$?
      if [ "$got" = "$code" ] && [[ "$output" == *"$text"* ]]; then
        pass "installed: $command"
      else
        fail "installed: $command: exit $got (not $code), output:"
        echo "$output" | head -5 | sed 's/^/    /'
      fi
    done
    for file in /usr/share/applications/vexmoor.desktop /usr/share/icons/hicolor/32x32/apps/vexmoor.png \
      /usr/share/doc/vexmoor/copyright; do
      [ -f "$file" ] && pass "installed: $file" || fail "not installed: $file"
    done
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate /usr/share/applications/vexmoor.desktop && pass "the menu entry validates" ||
        fail "desktop-file-validate finds faults in the menu entry"
    fi
    # The installed render tool mixes as the tree's own does.
    reference=$build_root/native/tools/render/vexmoor-render
    if [ -n "$build_root" ]; then
      /usr/bin/vexmoor-render -q --seconds 20 "$top/assets/module.xm" -o "$work/installed.wav" &&
        "$reference" -q --seconds 20 "$top/assets/module.xm" -o "$work/reference.wav" &&
        cmp -s "$work/installed.wav" "$work/reference.wav" &&
        pass "the installed vexmoor-render writes the tree's 20 seconds of the module to the byte" ||
        fail "the installed vexmoor-render does not write what $reference writes"
    fi
    if apt-get remove --purge -y -o DPkg::Lock::Timeout=600 vexmoor >"$work/apt.log" 2>&1 &&
      [ ! -e /usr/bin/vexmoor ] && [ ! -e /usr/bin/vexmoor-render ] && ! dpkg -s vexmoor >/dev/null 2>&1; then
      installed=0
      pass "apt-get removes the package and its files"
    else
      fail "the package did not go away cleanly"
      tail -10 "$work/apt.log" | sed 's/^/    /'
    fi
  fi
fi

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all release checks passed"
