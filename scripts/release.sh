#!/usr/bin/env bash
# The release: builds the current commit from nothing and writes what is
# shipped into one folder, the same bytes from every build of the commit.
# See --help.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'EOF'
usage: scripts/release.sh [--dirty] [--no-video] [OUT_DIR]
Builds the current commit from nothing (in a temporary folder) and writes
into OUT_DIR (default: dist/ at the top of the tree):

  vexmoor-VERSION.zip          the archive: vexmoor.exe (x86_64), vexmoor32.exe
                               (i686), vexmoor.nfo, file_id.diz, a screenshot
                               vexmoor.png and the browser version in web/
  vexmoor-VERSION-1080p60.mp4  a video of the whole intro: the fade-in, every
                               text page once and the Esc fade, 1920x1080
  vexmoor_VERSION_amd64.deb    the Debian package: vexmoor (the intro through
                               SDL2) and vexmoor-render, man pages, a menu entry,
                               icons, AppStream data, licence and changelog
  SHA256SUMS                   the SHA-256 of each of them

VERSION is the project's number, with the commit's date and hash for a
commit that is not a release's tag (e.g. 1.8+git20261224.56328dbdca17).
Every dated thing takes the commit's time (SOURCE_DATE_EPOCH), so two builds
of one commit give the same bytes; compare with `sha256sum -c SHA256SUMS`.

  --dirty     build a tree with uncommitted changes (otherwise refused); the
              version then ends in ".dirty"
  --no-video  leave the video out
  --help      this text

OUT_DIR must be a new folder, an empty one or an earlier release of this
script (it lists its files in OUT_DIR/.vexmoor-release); only those files
are replaced, once everything is written, and nothing else there is touched.
Any other folder is refused (exit 2) before any work. INT, TERM and HUP end
the running step, then remove what the release had made.
Environment: JOBS (parallel build jobs, default: the number of cores);
VEXMOOR_MAINTAINER ("Name <address>", the package's maintainer; default:
the commit's committer); VEXMOOR_SITE_URL (where the web folder is
published, ending in /: the AppStream screenshot and home page, and the
page's link preview and canonical link, see scripts/web/build.sh).
Exit code: 0 written, 2 a bad argument, 1 a refused tree or a failed step
(named on standard error).
EOF
}

bad() {
  echo "release.sh: $*" >&2
  exit 2
}

out=
dirty=0
video=1
while [ $# -gt 0 ]; do
  case $1 in
    --help) usage; exit 0 ;;
    --dirty) dirty=1 ;;
    --no-video) video=0 ;;
    -*) bad "unknown option '$1' (see --help)" ;;
    *) [ -z "$out" ] || bad "unexpected argument '$1' (see --help)"; out=$1 ;;
  esac
  shift
done
out=${out:-$top/dist}
[ -n "$out" ] || bad "the output folder is empty"
while [ "${out%/}" != "$out" ] && [ "$out" != / ]; do out=${out%/}; done
parent=$(dirname -- "$out")
[ -d "$parent" ] || bad "'$out': the folder $parent does not exist"
if [ -L "$out" ] || { [ -e "$out" ] && [ ! -d "$out" ]; }; then
  bad "'$out' is not a folder: it is never replaced"
fi
# A folder this script wrote holds its manifest: the files it may replace.
# shellcheck source=manifest.sh
. "$top/scripts/manifest.sh"
manifest=.vexmoor-release
manifest_head="# the files scripts/release.sh wrote here: it replaces only these"
listed=()
if [ -d "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
  status=0
  manifest_read "$out" "$manifest" "$manifest_head" || status=$?
  [ "$status" != 1 ] || bad "'$out' holds files but no $manifest: not an earlier release, so it is left alone"
  [ "$status" != 2 ] || bad "'$out': its $manifest lists '$manifest_bad'"
  listed=("${manifest_names[@]}")
fi
if [ -d "$out" ]; then
  out=$(cd -- "$out" && pwd)
  parent=$(dirname -- "$out")
else
  parent=$(cd -- "$parent" && pwd)
  out=${parent%/}/$(basename -- "$out")
fi
jobs=${JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]{0,2}$ ]] || bad "JOBS: '$jobs' is not a number of jobs from 1 to 999"

fail() {
  echo "release.sh: $*" >&2
  exit 1
}

# The tree: committed, unless --dirty.
git -C "$top" rev-parse --git-dir >/dev/null 2>&1 || fail "$top is not a git checkout: the version comes from its commit"
changes=$(git -C "$top" status --porcelain --untracked-files=normal)
if [ -n "$changes" ] && [ "$dirty" = 0 ]; then
  echo "release.sh: the tree has uncommitted changes (commit them, or --dirty to mark the version):" >&2
  echo "$changes" | head -10 | sed 's/^/    /' >&2
  exit 1
fi
mark=
[ "$dirty" = 0 ] || [ -z "$changes" ] || mark=dirty

tools=(cmake ninja x86_64-w64-mingw32-g++ i686-w64-mingw32-g++ emcmake zip dpkg-deb dpkg-shlibdeps
  help2man lintian strip-nondeterminism iconv sha256sum gzip python3)
[ "$video" = 0 ] || tools+=(ffmpeg)
missing=()
for tool in "${tools[@]}"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
  "$top/scripts/install-deps.sh" test >&2 || fail "step install-deps failed"
  missing=()
  for tool in "${tools[@]}"; do command -v "$tool" >/dev/null || missing+=("$tool"); done
fi
[ ${#missing[@]} -eq 0 ] || fail "not installed: ${missing[*]} (scripts/install-deps.sh test, as root)"

# Everything dated takes the commit's time; the locale and time zone are fixed.
SOURCE_DATE_EPOCH=$(git -C "$top" log -1 --format=%ct)
export SOURCE_DATE_EPOCH LC_ALL=C.UTF-8 TZ=UTC
umask 022
# The package's maintainer and the changelog's signer: whoever made the
# commit, unless VEXMOOR_MAINTAINER ("Name <address>") names someone.
maintainer=${VEXMOOR_MAINTAINER:-$(git -C "$top" log -1 --format='%cn <%ce>')}
form='^[^<>]+ <[^<> ]+@[^<> ]+>$'
[[ "$maintainer" =~ $form ]] || fail "the maintainer '$maintainer' is not of the form Name <address>"

# The build trees in a temporary folder; the release in a sibling of OUT_DIR,
# renamed into place at the end.
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-release.XXXXXX")
stage=$(mktemp -d "$parent/.$(basename -- "$out").XXXXXX")
step_pid=
cleanup() {
  rm -rf "$work" "$stage"
}
# A signal ends the running step (its whole process group: the build
# tools too) and waits for it, so that nothing writes into the folders
# while they are removed.
stop() {  # stop EXIT_CODE
  trap '' INT TERM HUP
  if [ -n "$step_pid" ]; then
    kill -TERM -- "-$step_pid" 2>/dev/null || true
    wait "$step_pid" 2>/dev/null || true
  fi
  exit "$1"
}
trap cleanup EXIT
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
log=$work/log
# Each step is a job of its own process group (job control), which a
# signal ends as a whole.
set -m

# step NAME COMMAND...: runs a step with its output in the log; a failure
# names the step, shows the log's end and stops the release.
step() {
  local name=$1
  shift
  printf '  %-12s' "$name"
  local start=$SECONDS status=0
  # A subshell of its own, outside any condition, so that -e holds within.
  set +e
  (set -e; "$@") >"$log" 2>&1 </dev/null &
  step_pid=$!
  wait "$step_pid" 2>/dev/null
  status=$?
  step_pid=
  set -e
  if [ "$status" = 0 ]; then
    echo "$((SECONDS - start)) s"
  else
    echo "FAILED"
    tail -n 30 "$log" | sed 's/^/    /' >&2
    fail "step $name failed"
  fi
}

configure() {  # configure TREE [CMAKE ARGUMENT...]
  local tree=$1
  shift
  cmake -S "$top" -B "$work/$tree" -G Ninja -DVEXMOOR_VERSION_MARK="$mark" \
    ${VEXMOOR_SITE_URL:+"-DVEXMOOR_SITE_URL=$VEXMOOR_SITE_URL"} "$@"
}
build_windows() {  # build_windows TREE TOOLCHAIN
  configure "$1" -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_TOOLCHAIN_FILE="$top/cmake/$2.cmake"
  cmake --build "$work/$1" -j "$jobs" --target vexmoor
}
build_native() {
  configure native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXMOOR_BENCH=OFF
  cmake --build "$work/native" -j "$jobs" --target vexmoor vexmoor-render vexmoor-headless vexmoor_man
}
# The page's link preview comes from the native tree's headless runner.
build_web() {
  VEXMOOR_HEADLESS=$work/native/tools/headless/vexmoor-headless "$top/scripts/web/build.sh" "$work/web" "$work/web-tree"
}

echo "release of $(git -C "$top" log -1 --format='%h (%cd)' --date=format-local:'%Y-%m-%d %H:%M UTC')${mark:+, with uncommitted changes} into $out"
step win64 build_windows win64 mingw-w64-x86_64
step win32 build_windows win32 mingw-w64-i686
step native build_native
step web build_web
version=$(sed -n 's/^VERSION=//p' "$work/native/version.txt")
[ -n "$version" ] || fail "step native failed: no version in $work/native/version.txt"
day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
stamp=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
headless=$work/native/tools/headless/vexmoor-headless

# The texts of the archive: the version and the date filled in, lines ended
# as DOS ends them; the nfo in code page 437, its art included.
fill() {  # fill TEMPLATE
  sed -e "s/@VERSION@/$version/g" -e "s/@DATE@/$day/g" "$1"
}
check_width() {  # check_width FILE COLUMNS LINES
  awk -v cols="$2" -v most="$3" '
    { sub(/\r$/, ""); if (length($0) > cols) { print FILENAME ": line " NR " is " length($0) " columns, more than " cols; bad = 1 } }
    END { if (most > 0 && NR > most) { print FILENAME ": " NR " lines, more than " most; bad = 1 } exit bad }' "$1"
}
make_texts() {
  mkdir -p "$work/zip/web"
  # In code page 437 a character is a byte: the width is counted there.
  fill "$top/packaging/vexmoor.nfo.in" | iconv -f UTF-8 -t CP437 >"$work/nfo"
  LC_ALL=C check_width "$work/nfo" 79 0
  sed 's/$/\r/' "$work/nfo" >"$work/zip/vexmoor.nfo"
  fill "$top/packaging/file_id.diz.in" >"$work/diz"
  LC_ALL=C check_width "$work/diz" 45 10
  if LC_ALL=C grep -q '[^ -~]' "$work/diz"; then echo "file_id.diz: not plain ASCII"; return 1; fi
  sed 's/$/\r/' "$work/diz" >"$work/zip/file_id.diz"
}

# The screenshot: the frame the README shows, on the headless display.
screenshot() {
  "$headless" --seconds 41 --png "$work/shot" --keep 2400 -- -nos || [ $? = 124 ]
  cp "$work/shot/frame-02400.png" "$work/zip/vexmoor.png"
}

# Entries sorted, every time the commit's, the same modes on every machine;
# strip-nondeterminism then clears what zip adds of its own (extra fields).
make_zip() {
  cp "$work/win64/platform/win32/vexmoor.exe" "$work/zip/vexmoor.exe"
  cp "$work/win32/platform/win32/vexmoor.exe" "$work/zip/vexmoor32.exe"
  # The web folder as the web build wrote it, file for file.
  cp -R "$work/web/." "$work/zip/web/"
  diff -r "$work/web" "$work/zip/web" || { echo "the archive's web/ is not the web build's folder"; return 1; }
  find "$work/zip" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  find "$work/zip" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$work/zip" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | zip -X -D -9 -q "$stage/vexmoor-$version.zip" -@)
  strip-nondeterminism -t zip -T "$SOURCE_DATE_EPOCH" "$stage/vexmoor-$version.zip"
  python3 -m zipfile -t "$stage/vexmoor-$version.zip"
}

# The video: from the first black frame through every text page once, then
# Esc at the frame after the last page has cleared, and the fade to black.
# The text fades are the runs of frames that change the palette after the
# fade-in: the page count's run ends the cycle.
make_video() {
  local pages
  pages=$(($(grep -c '^~$' "$top/assets/art/pages.txt") + 1))
  "$headless" --seconds 120 --trace "$work/trace" -- -nos || [ $? = 124 ]
  local end
  end=$(awk -v pages="$pages" '
    $2 == "frame" && $4 == "presented" { frame = $3 }
    BEGIN { last = -2 }
    $2 == "IDirectDrawPalette_SetEntries" {
      if (frame > last + 1) runs++
      last = frame
      if (runs == pages + 1) end = frame
    }
    END { print end + 0 }' "$work/trace")
  [ "$end" -gt 0 ] || { echo "the intro did not show $pages text pages within 120 s"; return 1; }
  # The page's reset takes two frames after its fade; Esc comes with the next.
  local esc=$((end + 3))
  echo "$esc esc" >"$work/video.script"
  VEXMOOR_HEADLESS=$headless "$top/scripts/video.sh" --size 1080p --script "$work/video.script" \
    "$stage/vexmoor-$version-1080p60.mp4" $(((esc + 600) / 60))
}

# The package's changelog, from CHANGELOG.md: one entry per section
# ("## NUMBER" or "## NUMBER (YYYY-MM-DD)"), its "- " items as "* " items,
# without Markdown's backticks. The newest section is this build: the whole
# version and the commit's date.
debian_changelog() {  # debian_changelog CHANGELOG.md
  awk -v version="$version" -v number="${version%%+*}" -v stamp="$stamp" -v maintainer="$maintainer" '
    function close_entry() {
      if (entry) printf "\n -- %s  %s\n", maintainer, when
      entry = 0
    }
    /^## / {
      close_entry()
      n = $2; day = ""
      if (match($0, /\([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)/)) day = substr($0, RSTART + 1, 10)
      sections++
      if (sections == 1) {
        if (n != number && n != version) { print "CHANGELOG.md: the newest section is " n ", not " number > "/dev/stderr"; exit 1 }
        v = version; when = stamp
      } else {
        if (day == "") { print "CHANGELOG.md: section " n " has no date" > "/dev/stderr"; exit 1 }
        v = n
        cmd = "date -u -R -d " day "T12:00:00Z"; cmd | getline when; close(cmd)
      }
      printf "%svexmoor (%s) unstable; urgency=medium\n\n", (sections > 1 ? "\n" : ""), v
      entry = 1
      next
    }
    !entry { next }
    { gsub(/`/, "") }
    /^- / { print "  * " substr($0, 3); next }
    /^  [^ ]/ { print "  " $0; next }
    END {
      close_entry()
      if (!sections) { print "CHANGELOG.md: no section" > "/dev/stderr"; exit 1 }
    }' "$1"
}

# The package (a native one: its own changelog): the install rules' tree,
# stripped as Debian strips, the man pages compressed,
# the dependencies from the binaries' libraries.
make_deb() {
  local root=$work/deb
  DESTDIR=$root cmake --install "$work/native" --prefix /usr --strip
  # What the install rules leave out when a target was not built.
  local file
  for file in usr/games/vexmoor usr/bin/vexmoor-render usr/share/man/man6/vexmoor.6 \
    usr/share/man/man1/vexmoor-render.1 usr/share/applications/vexmoor.desktop usr/share/doc/vexmoor/copyright \
    usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/vexmoor.png; do
    [ -f "$root/$file" ] || { echo "the install rules did not install /$file"; return 1; }
  done
  [ -n "$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')" ] || { echo "no metainfo installed"; return 1; }
  local programs=("$root/usr/games/vexmoor" "$root/usr/bin/vexmoor-render")
  strip --remove-section=.comment --remove-section=.note "${programs[@]}"
  gzip -9n "$root"/usr/share/man/man1/*.1 "$root"/usr/share/man/man6/*.6
  local doc=$root/usr/share/doc/vexmoor
  debian_changelog "$top/CHANGELOG.md" | gzip -9n >"$doc/changelog.gz"
  mkdir -p "$work/shlibs/debian" "$root/DEBIAN"
  printf 'Source: vexmoor\n\nPackage: vexmoor\nArchitecture: amd64\n' >"$work/shlibs/debian/control"
  local depends
  depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${programs[@]/#/-e}" |
    sed -n 's/^shlibs:Depends=//p')
  [ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies"; return 1; }
  local size
  size=$(find "$root/usr" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", (s + 1023) / 1024 }')
  fill "$top/packaging/control.in" | sed -e "s/@DEPENDS@/$depends/" -e "s/@SIZE@/$size/" \
    -e "s/@MAINTAINER@/$(printf '%s' "$maintainer" | sed 's/[\/&]/\\&/g')/" >"$root/DEBIAN/control"
  (cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum >DEBIAN/md5sums)
  find "$root" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  chmod 755 "${programs[@]}"
  find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$root" "$stage/vexmoor_${version}_amd64.deb"
}
check_deb() {
  lintian --fail-on error --no-tag-display-limit "$stage/vexmoor_${version}_amd64.deb"
}

sums() {
  (cd "$stage" && find . -maxdepth 1 -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort |
    xargs sha256sum >SHA256SUMS)
}

step texts make_texts
step screenshot screenshot
step zip make_zip
if [ "$video" = 1 ]; then step video make_video; fi
step deb make_deb
step lintian check_deb
step sums sums

# Into place: the manifest first lists the earlier release's files and
# this one's, so that an interruption leaves no file of ours unlisted; each
# file is renamed over its name; then files of the earlier release that
# this one has not go, and the manifest lists this release's.
chmod 755 "$stage"
files=()
while IFS= read -r name; do files+=("$name"); done < <(cd "$stage" && LC_ALL=C ls)
write_manifest() {  # write_manifest FOLDER NAME...
  local folder=$1
  shift
  manifest_write "$stage/.manifest.new" "$folder/$manifest" "$manifest_head" "$@"
}
if [ ! -e "$out" ]; then
  write_manifest "$stage" "${files[@]}"
  mv -T "$stage" "$out"
else
  write_manifest "$out" "${listed[@]}" "${files[@]}"
  for name in "${files[@]}"; do mv -fT "$stage/$name" "$out/$name"; done
  for name in "${listed[@]}"; do
    [[ " ${files[*]} " == *" $name "* ]] || [ -d "$out/$name" ] || rm -f -- "$out/$name"
  done
  write_manifest "$out" "${files[@]}"
fi

echo "version $version, $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC') (SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH):"
(cd "$out" && width=0 && for f in "${files[@]}"; do [ "${#f}" -le "$width" ] || width=${#f}; done &&
  for f in "${files[@]}"; do
    printf '  %-*s %10s bytes\n' "$width" "$f" "$(stat -c %s "$f")"
  done)
echo "checksums in $out/SHA256SUMS (check a download with: sha256sum -c SHA256SUMS)"
