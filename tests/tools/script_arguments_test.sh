#!/usr/bin/env bash
# scripts/run.sh, scripts/video.sh and scripts/web/run.sh refuse a bad
# argument with one line naming it and exit 2, before installing or building
# anything: they run from a copy of the scripts whose install and build
# steps only leave a mark and fail. Then every script of the tree answers
# --help with its usage and exit 0, touching nothing: each executable file
# under scripts/ and tests/ and each .sh, .py and .js file anywhere (found by
# listing them; a file whose first lines say it is "Sourced by", "Source
# this" or "Loaded by" another is a library, not run), from a copy of the
# tree, with every tool that installs, builds or starts a server replaced by
# one that leaves a mark.
# Usage: script_arguments_test.sh SOURCE_DIR   (the test suite runs it)
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -euo pipefail
[ $# = 1 ] || { echo "script_arguments_test.sh: takes the source folder (see --help)" >&2; exit 2; }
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
  "run.sh|--window --wine --web --port --headless --seconds --help -nos -nok"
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

# ------------------------------------------ --help on every script, touching nothing
# The scripts: executable files under scripts/ and tests/, and scripts by
# their name's ending anywhere outside build folders.
list_scripts() {  # list_scripts DIR: paths relative to DIR
  (cd "$1" && {
    find scripts tests -type f -perm -u+x
    find . -type d \( -name '.git' -o -name 'build*' -o -name node_modules -o -name capture -o -name dist \) -prune -o \
      -type f \( -name '*.sh' -o -name '*.py' -o -name '*.js' \) -print | sed 's|^\./||'
    [ ! -f .ci/run ] || echo .ci/run
  } | LC_ALL=C sort -u)
}
library() {  # library FILE: its first lines say another file sources or loads it
  head -n 3 "$1" | grep -qE 'Sourced by|Source this|Loaded by'
}
tree=$work/tree
mkdir -p "$tree" "$work/bin" "$work/here"
list_scripts "$source_dir" | while read -r f; do mkdir -p "$tree/$(dirname "$f")"; cp -p "$source_dir/$f" "$tree/$f"; done
cp "$source_dir/scripts/packages.txt" "$tree/scripts/"
real_node=$(command -v node || true)
for tool in apt-get dpkg cmake ctest ninja emcmake emcc clang clang++ cc c++ wine wineserver Xvfb pulseaudio \
  ffmpeg chromium firefox-esr xdg-open npm node make; do
  printf '#!/bin/sh\ntouch "%s/work-started"\nexit 99\n' "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
snapshot() { (cd "$tree" && find . -printf '%p %s %T@\n' | sort); }
before=$(snapshot)
checked=0
libraries=0
while read -r f; do
  if library "$tree/$f"; then
    libraries=$((libraries + 1))
    [ ! -x "$tree/$f" ] || fail "$f: a library (sourced or loaded by another) that is executable"
    continue
  fi
  rm -f "$work/work-started"
  case $f in
    *.py) runner=(python3) ;;
    *.js)
      [ -n "$real_node" ] || { echo "SKIP: $f --help: node is not installed"; continue; }
      runner=("$real_node")
      ;;
    *) runner=(bash) ;;
  esac
  set +e
  (cd "$work/here" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" BUILD_ROOT="$work/build" \
    "${runner[@]}" "$tree/$f" --help >"$work/stdout" 2>"$work/stderr")
  code=$?
  set -e
  checked=$((checked + 1))
  [ "$code" = 0 ] || fail "$f --help: exit $code ($(head -c 300 "$work/stderr"))"
  grep -qi 'usage' "$work/stdout" || fail "$f --help: no usage on standard output"
  [ ! -e "$work/work-started" ] || fail "$f --help: installed, built or started something"
  [ ! -e "$work/build" ] || fail "$f --help: made the build root"
  [ -z "$(ls -A "$work/here")" ] || fail "$f --help: left files: $(ls -A "$work/here")"
  [ "$(snapshot)" = "$before" ] || fail "$f --help: changed the tree"
  rm -rf "$work/build" "$work/here"/* "$work/here"/.[!.]* 2>/dev/null || true
done < <(list_scripts "$tree")
# Every executable file under scripts/ and tests/ was among them.
executables=$(cd "$source_dir" && find scripts tests -type f -perm -u+x | wc -l)
[ "$executables" -ge 20 ] || fail "only $executables executable files found under scripts/ and tests/"
[ "$checked" -ge $((executables + 10)) ] || fail "only $checked scripts found to ask for --help"

# The same tree: a bad argument is one line and exit 2, before any work.
refusals=(
  "scripts/test.sh|unexpected argument|build"
  "scripts/quick.sh|build root|-L unit"
  "scripts/build.sh|unknown tree|build wine"
  "scripts/build.sh|--target needs|--target"
  "scripts/build.sh|unknown option|--jobs 3"
  "scripts/extra-checks.sh|build root|"
  "scripts/extra-checks.sh|build root|a b"
  "scripts/install-deps.sh|unknown purpose|audio"
  "scripts/sanitize.sh|asan or tsan|msan"
  "scripts/budgets.sh|build root|-x"
  "scripts/web/build.sh|SITE_DIR|--site x"
  "scripts/web/build.sh|not a page address|--site-url ftp://host/"
  "scripts/web/build.sh|needs the page's address|--site-url"
  "tests/fuzz/run.sh|whole numbers|many"
)
for entry in "${refusals[@]}"; do
  IFS='|' read -r f words line <<<"$entry"
  rm -f "$work/work-started"
  # shellcheck disable=SC2086
  set +e
  (cd "$work/here" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$work/bin:$PATH" BUILD_ROOT="$work/build" \
    bash "$tree/$f" $line >"$work/stdout" 2>"$work/stderr")
  code=$?
  set -e
  what="$f $line"
  [ "$code" = 2 ] || fail "$what: exit $code, not 2 ($(head -c 300 "$work/stderr"))"
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$what: not one line: $(cat "$work/stderr")"
  grep -q -- "$words" "$work/stderr" || fail "$what: the line does not say $words: $(cat "$work/stderr")"
  [ ! -e "$work/work-started" ] || fail "$what: installed or built before refusing"
  [ ! -e "$work/build" ] && [ -z "$(ls -A "$work/here")" ] || fail "$what: made files"
  rm -rf "$work/build" "$work/here"/*
done

# ------------------------------------------ the web build's folder
# scripts/web/build.sh writes into a new or empty folder or one it wrote
# (its manifest lists its files) and replaces only its own files there;
# any other folder is one line, exit 2, and left as it was. The build is a
# stand-in that makes the page's files in the tree's site folder.
webbin=$work/webbin
mkdir -p "$webbin"
printf '#!/bin/sh\nexec "$@"\n' >"$webbin/emcmake"
cat >"$webbin/cmake" <<'EOF2'
#!/bin/sh
[ "$1" = --build ] || exit 0
mkdir -p "$2/site" && for f in index.html vexmoor.js vexmoor.wasm favicon.ico preview.png icon-180.png icon-192.png \
  icon-512.png manifest.webmanifest; do echo "new $f" >"$2/site/$f"; done
EOF2
chmod +x "$webbin/emcmake" "$webbin/cmake"
web_build() {  # web_build DIR...: in $work/here, exit code in $code, standard error in $err
  set +e
  (cd "$work/here" && PATH="$webbin:$PATH" bash "$tree/scripts/web/build.sh" "$@" >"$work/stdout" 2>"$work/stderr")
  code=$?
  set -e
  err=$(cat "$work/stderr")
}
sites=$work/sites
mkdir -p "$sites/mine/sub" "$sites/checksums"
echo precious >"$sites/mine/notes.txt"
echo precious >"$sites/mine/index.html"
echo "# the files scripts/web/build.sh wrote here: it replaces only these" >"$sites/forged.txt"
snapshot_sites() { (cd "$sites" && find . -printf '%p %s\n' | sort && cat mine/notes.txt mine/index.html); }
before_sites=$(snapshot_sites)
for dir in "$sites/mine" "$sites/mine/notes.txt" "$sites"; do
  web_build "$dir" "$work/web-tree"
  [ "$code" = 2 ] && [ "$(wc -l <"$work/stderr")" = 1 ] && [[ "$err" == *"$dir"* ]] ||
    fail "web build into $dir: exit $code, not one line naming the folder and exit 2: $err"
done
(cd "$sites/mine" && set +e && PATH="$webbin:$PATH" bash "$tree/scripts/web/build.sh" . "$work/web-tree" \
  >"$work/stdout" 2>"$work/stderr"; echo $? >"$work/code")
[ "$(cat "$work/code")" = 2 ] || fail "web build into . (a folder of other files): exit $(cat "$work/code")"
[ "$(snapshot_sites)" = "$before_sites" ] || fail "a refused web build changed a folder"
[ ! -e "$work/web-tree" ] || fail "a refused web build built"
# A new folder: the page and its manifest; an earlier page's file it no
# longer has goes, a file put there by someone else stays.
web_build "$sites/new/site" "$work/web-tree"
[ "$code" = 0 ] || fail "web build into a new folder: exit $code: $err"
[ "$(cat "$sites/new/site/vexmoor.js" 2>/dev/null)" = "new vexmoor.js" ] || fail "web build: no page in the new folder"
printf 'old.js\n' >>"$sites/new/site/.vexmoor-site"
echo old >"$sites/new/site/old.js"
echo mine >"$sites/new/site/robots.txt"
web_build "$sites/new/site" "$work/web-tree"
[ "$code" = 0 ] || fail "web build into its own folder: exit $code: $err"
[ ! -e "$sites/new/site/old.js" ] && [ "$(cat "$sites/new/site/robots.txt")" = mine ] &&
  [ "$(ls -A "$sites/new/site" | LC_ALL=C sort | tr '\n' ' ')" = ".vexmoor-site favicon.ico icon-180.png icon-192.png icon-512.png \
index.html manifest.webmanifest preview.png robots.txt vexmoor.js vexmoor.wasm " ] ||
  fail "web build into its own folder: $(ls -A "$sites/new/site" | tr '\n' ' ')"
[ -z "$(ls -A "$work/here")" ] || fail "web build left files in the working folder"
rm -rf "$sites" "$work/web-tree"

# ------------------------------------------ scripts/web/run.sh and its server
# A busy --port and a TMPDIR that cannot take the server's log are one
# line each before the page is built; the server ends with the script,
# even when the script is killed outright. The build is a stand-in that
# makes a page.
webrun=$work/webrun
mkdir -p "$webrun/scripts/web"
cp "$source_dir/scripts/web/run.sh" "$webrun/scripts/web/"
printf '#!/bin/sh\ntouch "%s/built"\nmkdir -p "$1" && echo page >"$1/index.html"\n' "$work" >"$webrun/scripts/web/build.sh"
chmod +x "$webrun/scripts/web/build.sh"
run_web() {  # run_web ENV...: exit code in $code, standard error in $err
  rm -f "$work/built"
  set +e
  (cd "$work/here" && env -u DISPLAY -u WAYLAND_DISPLAY BUILD_ROOT="$work/webroot" "$@" \
    bash "$webrun/scripts/web/run.sh" ${busy_port:+--port "$busy_port"} >"$work/stdout" 2>"$work/stderr")
  code=$?
  set -e
  err=$(cat "$work/stderr")
}
python3 -c 'import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
print(s.getsockname()[1], flush=True)
time.sleep(60)' >"$work/listener.port" &
listener=$!
for _ in $(seq 100); do [ -s "$work/listener.port" ] && break; sleep 0.05; done
busy_port=$(cat "$work/listener.port")
run_web
[ "$code" = 1 ] && [ "$(wc -l <"$work/stderr")" = 1 ] && [[ "$err" == *"port $busy_port is busy"* ]] &&
  [ ! -e "$work/built" ] || fail "web/run.sh --port $busy_port (busy): exit $code, built: $([ -e "$work/built" ] && echo yes), $err"
kill "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true
if [ "$(id -u)" = 0 ]; then
  mkdir -p "$work/fulltmp"
  mount -t tmpfs -o size=16k tmpfs "$work/fulltmp"
  head -c 1048576 /dev/zero >"$work/fulltmp/filler" 2>/dev/null || true
  busy_port=
  run_web TMPDIR="$work/fulltmp"
  umount "$work/fulltmp"
  [ "$code" = 1 ] && [ "$(wc -l <"$work/stderr")" = 1 ] && [[ "$err" == *"TMPDIR ($work/fulltmp)"* ]] &&
    [ ! -e "$work/built" ] || fail "web/run.sh with a full TMPDIR: exit $code, built: $([ -e "$work/built" ] && echo yes), $err"
else
  echo "SKIPPED: web/run.sh with a full TMPDIR: needs root (a small tmpfs)"
fi
(cd "$work/here" && exec env -u DISPLAY -u WAYLAND_DISPLAY BUILD_ROOT="$work/webroot" \
  bash "$webrun/scripts/web/run.sh" >"$work/served" 2>&1) &
runner=$!
for _ in $(seq 100); do grep -q 'served at' "$work/served" && break; sleep 0.05; done
served_port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/served")
if [ -z "$served_port" ]; then
  fail "web/run.sh did not serve: $(cat "$work/served")"
  kill "$runner" 2>/dev/null || true
else
  server=$(ps -o pid= --ppid "$runner" | tr -d ' ')
  kill -KILL "$runner"
  wait "$runner" 2>/dev/null || true
  gone=0
  for _ in $(seq 40); do
    python3 -c 'import socket, sys; socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1)' "$served_port" \
      2>/dev/null || { gone=1; break; }
    sleep 0.05
  done
  [ "$gone" = 1 ] || fail "the page's server on port $served_port goes on after kill -9 of web/run.sh"
  [ "$gone" = 1 ] || for pid in $server; do kill "$pid" 2>/dev/null || true; done
fi
rm -rf "$work/webroot"

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all ${#cases[@]} + ${#refusals[@]} refusals and ${#helps[@]} help texts as expected; $checked scripts answer --help ($executables executable files under scripts/ and tests/ among them; $libraries libraries left out)"
