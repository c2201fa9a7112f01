#!/usr/bin/env bash
# Sanitizer runs of the native tree.
#   scripts/sanitize.sh asan BUILD_ROOT: the whole native suite under
#     AddressSanitizer and UndefinedBehaviorSanitizer in BUILD_ROOT/asan.
#   scripts/sanitize.sh tsan BUILD_ROOT: the player's threading tests (start,
#     stop, free and load cycles on the headless and the SDL sound device,
#     the player's own output tests, and the render tool mixing on several
#     threads) under ThreadSanitizer in BUILD_ROOT/tsan.
# Usage: scripts/sanitize.sh asan|tsan [BUILD_ROOT]   (default ./build)
set -euo pipefail
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
case "${1:-}" in
  asan | tsan) [ $# -le 2 ] || { echo "sanitize.sh: unexpected argument '$3' (see --help)" >&2; exit 2; } ;;
  *) echo "sanitize.sh: the first argument is asan or tsan, not '${1:-}' (see --help)" >&2; exit 2 ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
kind=$1
root=$(mkdir -p "${2:-$top/build}" && cd "${2:-$top/build}" && pwd)
jobs=$(nproc)

case "$kind" in
asan)
  dir="$root/asan"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXMOOR_SANITIZE=address,undefined -DVEXMOOR_BENCH=OFF >/dev/null
  cmake --build "$dir" -j "$jobs"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  # Left out: the Wine tests (label wine) and the browser test (label web).
  # They run the mingw-built vexmoor.exe under Wine and the WebAssembly
  # build in the browser, which no native sanitizer can instrument.
  status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 1800 -LE 'wine|web' \
    -E '^sdl_(end_to_end|rates)$' || status=1
  # The SDL executable's end-to-end run loads the system's video and sound
  # driver libraries, whose own allocations LeakSanitizer reports at exit:
  # leak checking is off for that one test, the other checks stay on. The
  # SDL rate test is left out here: it measures real time against the
  # monitor's rate, which a sanitized build beside the fuzzer does not keep;
  # it runs in the plain suite.
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" \
    ctest --test-dir "$dir" --output-on-failure --timeout 900 -R '^sdl_end_to_end$' || status=1
  exit "$status"
  ;;
tsan)
  dir="$root/tsan"
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVEXMOOR_SANITIZE=thread -DVEXMOOR_BENCH=OFF >/dev/null
  targets=(hardening_cycle_tests player_tests)
  if cmake --build "$dir" --target help | grep -q hardening_sdl_cycle_tests; then
    targets+=(hardening_sdl_cycle_tests)
  fi
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  # Known races, each shown by a skipped test, are listed in the file.
  supp="$top/tests/hardening/known_races.supp"
  echo "known races suppressed: $(grep -c '^race:' "$supp") ($supp)"
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$supp}
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  status=0
  for t in "${targets[@]}"; do
    exe=$(find "$dir/tests" -name "$t" -type f -perm -u+x | head -n 1)
    filter='*'
    # The player's threads live in its output tests, and the render tool's
    # in its threads tests (the tool is built here too); the rest of the
    # suite runs on one thread.
    [ "$t" = player_tests ] &&
      filter='PlayerTest.*Start*:PlayerTest.*Stream*:PlayerTest.*Output*:PlayerTest.*Fail*:RenderThreads.*'
    echo "-- $t under ThreadSanitizer ($filter)"
    (cd "$dir" && "$exe" --gtest_filter="$filter" --gtest_brief=1) || status=1
  done
  exit "$status"
  ;;
*)
  echo "usage: scripts/sanitize.sh asan|tsan BUILD_ROOT" >&2
  exit 2
  ;;
esac
