#!/usr/bin/env bash
# The release end to end: the commit is cloned into two temporary folders
# of different names, scripts/release.sh runs in each (one after the other,
# with another umask and time zone around the second; in the first clone
# twice in a row into its default dist/, the second replacing the first),
# and every file of the two release folders must be the same to the byte;
# the first difference is shown. The archive is unpacked into an empty
# folder as a user unpacks it: its web/ folder is served and loaded in
# Chromium (every address the page names or asks for answers 200, the
# console stays empty), and both exes run under Wine on a 1024x768 screen
# with the nfo's own command. Then the package is installed with apt-get as
# a user installs it, its programs run, its menu data is validated
# (desktop-file-validate, appstreamcli validate, every icon size), and it
# is purged again, leaving none of its files.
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
    --help) sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0 ;;
    --no-video) release_args+=(--no-video) ;;
    *) build_root=$(cd "$arg" && pwd) || exit 1 ;;
  esac
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-release-test.XXXXXX")
installed=0
server=
wine_started=0
cleanup() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; }
  if [ "$wine_started" = 1 ]; then wine_cleanup; fi
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  if [ "$installed" = 1 ]; then
    apt-get remove --purge -y -o DPkg::Lock::Timeout=600 vexmoor >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# shellcheck source=../support/checks.sh
. "$here/../support/checks.sh"
# shellcheck source=../../scripts/wine/env.sh
. "$top/scripts/wine/env.sh"
pids=()

# ------------------------------------------------------------ two builds
commit=$(git -C "$top" rev-parse HEAD)
clone() {  # clone FOLDER
  git clone -q --no-hardlinks "$top" "$work/$1/src" && git -C "$work/$1/src" checkout -q --detach "$commit"
}
release() {  # release FOLDER LOG [RELEASE ARGUMENT...]: in FOLDER/src, with UMASK and RELEASE_ENV
  local dir=$work/$1 log=$work/$1/$2
  shift 2
  local start=$SECONDS
  (cd "$dir/src" && umask "${UMASK:-022}" && env ${RELEASE_ENV:-} scripts/release.sh "$@") >"$log" 2>&1
  local status=$?
  echo "release in $dir/src $*: exit $status after $((SECONDS - start)) s"
  [ "$status" = 0 ] || sed 's/^/    /' "$log"
  return "$status"
}
# The first clone: a quick release and then the real one, both into the
# tree's own dist/, one after the other as a user runs them.
first=$work/a/src/dist
second=$work/second-build-in-a-longer-folder-name/dist
clone a || fail "cannot clone the commit"
if release a release-1.log --no-video; then
  if release a release-2.log "${release_args[@]}"; then
    [ -z "$(git -C "$work/a/src" status --porcelain --ignored=no)" ] &&
      pass "two releases in a row into dist/: the tree stays clean (dist/ is ignored)" ||
      fail "after two releases the tree has changes: $(git -C "$work/a/src" status --porcelain | head -3 | tr '\n' ' ')"
    leftovers=$(find "$work/a/src" -mindepth 1 -maxdepth 1 -name '.dist*' -printf '%f ')
    [ -z "$leftovers" ] && (cd "$first" && sha256sum --quiet -c SHA256SUMS) &&
      [ "$(find "$first" -mindepth 1 ! -name SHA256SUMS ! -name '.*' -printf x | wc -c)" = "$(wc -l <"$first/SHA256SUMS")" ] &&
      pass "the second release replaced the first: dist/ holds what its SHA256SUMS lists, nothing beside (but the script's own hidden record)" ||
      fail "the second release did not replace the first cleanly (left: $leftovers; $(ls "$first" | tr '\n' ' '))"
  else
    fail "a second release into the same dist/ failed"
  fi
else
  fail "the first release failed"
fi
clone second-build-in-a-longer-folder-name || fail "cannot clone the commit"
UMASK=077 RELEASE_ENV="TZ=Pacific/Kiritimati LANG=C" release second-build-in-a-longer-folder-name release.log \
  "${release_args[@]}" "$second" || fail "the release in the second clone failed"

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

# ------------------------------------------------------------ the archive
# Unpacked into an empty folder: the files the nfo lists, and web/.
zip=$(ls "$first"/vexmoor-*.zip 2>/dev/null | head -1)
unpacked=$work/unpacked
if [ -z "$zip" ]; then
  fail "no archive to unpack"
else
  mkdir "$unpacked" && python3 -m zipfile -e "$zip" "$unpacked"
  for name in vexmoor.exe vexmoor32.exe vexmoor.nfo file_id.diz vexmoor.png web/index.html web/vexmoor.js \
    web/vexmoor.wasm; do
    [ -f "$unpacked/$name" ] || fail "the archive holds no $name"
  done
fi

# The web folder served as it is: every address index.html names (href,
# src, content) and every one Chromium asks for while the page loads and
# runs answers 200, and the page writes nothing to the console.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
if [ -f "$unpacked/web/index.html" ]; then
  port=$(free_port)
  python3 -u -m http.server --bind 127.0.0.1 --directory "$unpacked/web" "$port" >"$work/http.log" 2>&1 &
  server=$!
  base=http://127.0.0.1:$port
  for ((i = 0; i < 50; i++)); do python3 -c "import urllib.request; urllib.request.urlopen('$base/')" 2>/dev/null && break; sleep 0.1; done
  named=$(python3 - "$unpacked/web" <<'PY'
import json, os, re, sys
site = sys.argv[1]
def files(values):
    # Relative addresses of files: a path of plain characters (no scheme,
    # no blank) whose last part has an ending.
    for value in values:
        path = value.split("?")[0].split("#")[0]
        if re.fullmatch(r"[A-Za-z0-9_][A-Za-z0-9_./-]*", path) and re.search(r"\.[A-Za-z0-9]+$", path) and ".." not in path:
            yield path
text = open(os.path.join(site, "index.html"), encoding="utf-8").read()
named = set(files(re.findall(r'(?:href|src|content)="([^"]+)"', text)))
# A web manifest names its icons and screenshots in turn.
for path in list(named):
    if path.endswith((".webmanifest", "manifest.json")) and os.path.isfile(os.path.join(site, path)):
        manifest = json.load(open(os.path.join(site, path), encoding="utf-8"))
        for key in ("icons", "screenshots"):
            named.update(files(item.get("src", "") for item in manifest.get(key, []) if isinstance(item, dict)))
print("\n".join(sorted(named)))
PY
)
  for address in $named; do
    code=$(python3 -c "
import sys, urllib.request, urllib.error
try: print(urllib.request.urlopen(sys.argv[1]).status)
except urllib.error.HTTPError as e: print(e.code)" "$base/$address")
    [ "$code" = 200 ] || fail "web/: $address, which index.html names, answers $code"
  done
  [ -n "$named" ] && pass "web/: every address index.html names answers 200: $(echo $named)" ||
    fail "web/: index.html names no file"
  browser=$(command -v chromium || true)
  if [ -z "$browser" ]; then
    skip "web/ in a browser: chromium is not installed"
  else
    loads=0
    for page in / "/?nos"; do
      # A profile of its own each time: nothing comes from a cache.
      loads=$((loads + 1))
      lines_before=$(wc -l <"$work/http.log")
      timeout 120 "$browser" --headless=new --no-sandbox --user-data-dir="$work/chromium-$loads" --enable-logging=stderr \
        --log-level=0 --no-first-run --virtual-time-budget=10000 --dump-dom "$base$page" >"$work/dom.html" \
        2>"$work/chromium.log"
      asked=$(tail -n +"$((lines_before + 1))" "$work/http.log" | sed -n 's/.*"GET \([^ ]*\) HTTP[^"]*" \([0-9]*\).*/\1 \2/p')
      refused=$(echo "$asked" | awk '$2 != 200' | tr '\n' ' ')
      console=$(grep -F ':CONSOLE' "$work/chromium.log" | head -3)
      if [ -z "$refused" ] && [ -z "$console" ] && echo "$asked" | grep -q 'vexmoor.wasm 200'; then
        pass "web/ in Chromium ($page): every address answers 200 ($(echo "$asked" | awk '{ print $1 }' | tr '\n' ' ')), the console stays empty"
      else
        fail "web/ in Chromium ($page): refused: ${refused:-none}; console: ${console:-empty}; asked: $(echo $asked)"
      fi
    done
  fi
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  server=
fi

# Both exes under Wine on a screen larger than either of the intro's modes,
# with the command the nfo gives (the 32-bit exe's name in place for the
# second): the intro's window, its picture in the Wine desktop, no error box,
# and the end after Esc.
nfo_command=
[ -f "$unpacked/vexmoor.nfo" ] &&
  nfo_command=$(iconv -f CP437 -t UTF-8 "$unpacked/vexmoor.nfo" | tr -d '\r' | sed -n 's/^ *\(wine explorer .*vexmoor\.exe\) *$/\1/p' | head -1)
if [ -z "$nfo_command" ]; then
  fail "the nfo gives no wine explorer command"
elif ! command -v wine >/dev/null || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  skip "the archive's exes under Wine: wine, Xvfb or xdotool is not installed"
else
  # shellcheck source=../support/e2e.sh
  . "$here/../support/e2e.sh"
  if ! e2e_start_xvfb 1024x768; then
    fail "Xvfb did not start"
  else
    wine_env_setup "$work/wine"
    wine_started=1
    if ! wine_prefix_init; then
      fail "cannot make a Wine prefix: $(tail -3 "$work/wine/wineboot.log")"
    else
      for exe in vexmoor.exe vexmoor32.exe; do
        read -ra words <<<"${nfo_command% vexmoor.exe} $exe"
        (cd "$unpacked" && exec "${words[@]}") >"$work/wine-$exe.log" 2>&1 &
        run=$!
        WINE_HELPER_PIDS+=("$run")
        shown=no colours=0
        if wine_wait_window "Vexmoor Intro" 60 >/dev/null; then
          for ((i = 0; i < 100; i++)); do
            import -window root "$work/shot.png" 2>/dev/null &&
              colours=$(convert "$work/shot.png" -crop 320x240+0+0 -format '%k' info: 2>/dev/null)
            [ "${colours:-0}" -gt 16 ] && { shown=yes; break; }
            sleep 0.2
          done
        fi
        refused=$(xdotool search --name 'VEXMOOR LOADER ERROR' 2>/dev/null | head -1)
        xdotool key Escape 2>/dev/null
        wine_wait_exit "$run" 30 >/dev/null
        ended=$?
        if [ "$shown" = yes ] && [ -z "$refused" ] && [ "$ended" != 124 ]; then
          pass "the archive's $exe under Wine with the nfo's command (${words[*]}): the picture ($colours colours), ended by Esc"
        else
          fail "the archive's $exe with the nfo's command: picture shown: $shown ($colours colours), error box: ${refused:-none}, end: $ended"
          tail -5 "$work/wine-$exe.log" | sed 's/^/    /'
        fi
        wine_cleanup
      done
    fi
  fi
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
      "/usr/games/vexmoor --version|0|vexmoor $version"
      "/usr/games/vexmoor --help|0|usage: vexmoor"
      "/usr/bin/vexmoor-render --help|0|usage: vexmoor-render"
      "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER /usr/games/vexmoor -nos|1|no display"
      "/usr/bin/vexmoor-render --info $top/assets/module.xm|0|"
      "dpkg-deb -c $deb|0|./usr/share/man/man1/vexmoor-render.1.gz"
      "dpkg-deb -c $deb|0|./usr/share/man/man6/vexmoor.6.gz"
      "desktop-file-validate /usr/share/applications/vexmoor.desktop|0|"
      "appstreamcli validate --no-net /usr/share/metainfo/org.vexmoor.Intro.metainfo.xml|0|Validation was successful"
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
    # The menu's data: the entry (a game, with the window action), an icon
    # of each size the theme has, the software centres' release, the
    # licence and the changelog.
    entry=/usr/share/applications/vexmoor.desktop
    grep -qx 'Categories=Game;Amusement;' "$entry" && grep -qx 'Exec=vexmoor --window' "$entry" &&
      grep -qx 'Actions=window;' "$entry" && pass "the menu entry: a game, full screen and in a window" ||
      fail "the menu entry: $(grep -E '^(Categories|Exec|Actions)=' "$entry" | tr '\n' ' ')"
    sizes=
    for size in 16 32 48 64 128 256; do
      icon=/usr/share/icons/hicolor/${size}x${size}/apps/vexmoor.png
      [ "$(python3 -c 'import struct, sys; d = open(sys.argv[1], "rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$icon" 2>/dev/null)" = "${size}x${size}" ] &&
        sizes+=" $size" || fail "no ${size}x${size} icon: $icon"
    done
    pass "icons:$sizes"
    grep -q "<release version=\"$version\"" /usr/share/metainfo/org.vexmoor.Intro.metainfo.xml &&
      pass "the metainfo names this release, $version" || fail "the metainfo does not name $version"
    copyright=/usr/share/doc/vexmoor/copyright
    grep -q '^License: Expat' "$copyright" && grep -q 'The Vexmoor authors' "$copyright" &&
      ! grep -qi 'wispfire\|fenmail\|invalid' "$copyright" && pass "the copyright: MIT (Expat), The Vexmoor authors" ||
      fail "the copyright file: $(head -3 "$copyright" | tr '\n' ' ')"
    zcat /usr/share/doc/vexmoor/changelog.gz | head -1 | grep -qF "vexmoor ($version)" &&
      [ "$(zcat /usr/share/doc/vexmoor/changelog.gz | grep -c '^  \* ')" = "$(awk '/^## /{n++} n==1 && /^- /' "$top/CHANGELOG.md" | wc -l)" ] &&
      pass "the changelog: this release's entry from CHANGELOG.md" || fail "the changelog: $(zcat /usr/share/doc/vexmoor/changelog.gz | head -1)"
    # The footers at 80 columns: the left field (the source) and the right
    # one (the page's name) keep clear of the centred date, as man lays
    # them out; read from the package, since a system may leave pages out.
    for page in man6/vexmoor.6 man1/vexmoor-render.1; do
      footer=$(dpkg-deb --fsys-tarfile "$deb" | tar -xO "./usr/share/man/$page.gz" | zcat | python3 -c '
import shlex, sys
for line in sys.stdin:
    if line.startswith(".TH "):
        title, section, date, source = shlex.split(line)[1:5]
        right = "%s(%s)" % (title, section)
        start = (80 - len(date)) // 2
        fits = len(source) < start and start + len(date) < 80 - len(right)
        print(("fits: " if fits else "runs together: ") + "|".join((source, date, right)))
        break')
      [[ "$footer" == fits:* ]] && pass "$page's footer at 80 columns: ${footer#fits: }" ||
        fail "$page's footer at 80 columns: $footer"
    done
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
      ! dpkg -s vexmoor >/dev/null 2>&1; then
      installed=0
      # Nothing of the package is left: none of its files, none of the
      # folders it alone made.
      left=$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | while read -r path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
          [[ "$path" != *vexmoor* ]] || echo "$path"
        elif [ -e "$path" ] || [ -L "$path" ]; then
          echo "$path"
        fi
      done)
      [ -z "$left" ] && pass "apt-get purges the package and leaves none of its files" ||
        fail "left after the purge: $(echo $left)"
    else
      fail "the package did not go away cleanly"
      tail -10 "$work/apt.log" | sed 's/^/    /'
    fi
  fi
fi

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all release checks passed"
