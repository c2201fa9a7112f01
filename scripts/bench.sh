#!/usr/bin/env bash
# Runs every benchmark of the native build and prints its figures (the
# mixer's loops in ns per voice-frame against tight reference loops among
# them), then times vexmoor-render against xmp and openmpt123 on the
# built-in and benchmark modules, two real modules where the game data that
# holds them is installed (and any MODULE:SECONDS given): a table of
# ratios to xmp with the default threads and one thread on each mixer path
# this CPU runs (its own choice, named; the AVX2 blocks alone where it has
# AVX-512 too, VEXMOOR_MIX=avx2; the plain loops, VEXMOOR_PLAIN_MIX=1), the
# one-thread runs and xmp pinned to one core; then each output kind. They
# inform; a slow figure does not fail anything, only a benchmark that
# cannot run does.
# Usage: scripts/bench.sh [BUILD_ROOT [MODULE:SECONDS...]]   (default: ./build)
# VEXMOOR_BENCH_PAIRS sets the timed rounds per figure (default 5);
# VEXMOOR_BENCH_CORE the pinned core (default: the idlest over a second).
set -euo pipefail
case ${1:-} in
  -h | --help)
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 0
    ;;
esac
top=$(cd "$(dirname "$0")/.." && pwd)
root=$(cd "${1:-$top/build}" && pwd)
[ $# -gt 0 ] && shift
status=0
found=0
for bench in "$root"/native/bench/*/*_bench; do
  [ -x "$bench" ] || continue
  found=1
  echo "-- $(basename "$bench")"
  "$bench" --benchmark_min_time=0.2 2>&1 | grep -v '^\*\*\*WARNING' || status=1
done
if [ "$found" = 0 ]; then
  echo "no benchmark executables under $root/native/bench"
  status=1
fi

# The peers are Debian's players and the real modules a game's data (the
# bench purpose of packages.txt); a machine without them and without root
# prints no side-by-side figures, or none for the real modules.
realModules=/usr/share/games/ri-li/Ri-li/Sounds
if ! command -v xmp >/dev/null || ! command -v openmpt123 >/dev/null || [ ! -d "$realModules" ]; then
  "$top/scripts/install-deps.sh" bench || echo "bench.sh: xmp or openmpt123 missing"
fi
render="$root/native/tools/render/vexmoor-render"
makeModules="$root/native/bench/modules/vexmoor-bench-modules"
measure="$root/native/bench/modules/vexmoor-measure"
if [ ! -x "$render" ] || [ ! -x "$makeModules" ] || [ ! -x "$measure" ]; then
  echo "no vexmoor-render, vexmoor-bench-modules or vexmoor-measure under $root/native"
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vexmoor-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$makeModules" "$work"

# NAME=SETTING per mixer path, as the mixer's CPU check would pick them,
# the CPU's own first.
flags=" $(grep -m1 '^flags' /proc/cpuinfo 2>/dev/null || true) "
if [[ "$flags" == *" avx512f "* ]]; then
  paths="avx512=,avx2=VEXMOOR_MIX=avx2,plain=VEXMOOR_PLAIN_MIX=1"
elif [[ "$flags" == *" avx2 "* ]]; then
  paths="avx2=,plain=VEXMOOR_PLAIN_MIX=1"
else
  paths="plain="
fi
# The idlest core over a second, from the kernel's per-core idle counts.
idlest() {
  local a b
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk '{n = NF / 2; idle = $(n + 5) - $5; total = 0
    for (i = 2; i <= n; i++) total += $(n + i) - $i
    print (total ? idle / total : 1), substr($1, 4)}' | sort -rn | head -1 | cut -d' ' -f2
}
core=${VEXMOOR_BENCH_CORE:-$(idlest)}
# Real modules, a game's menu and level music (26 and 32 channels), where
# installed, their rows labelled as such.
real=()
for module in jeu1 jeu2; do
  [ -f "$realModules/$module.xm" ] && real+=("$realModules/$module.xm:120:$module real")
done
# shellcheck disable=SC2001  # the names of a comma list, in one sed
echo "-- side by side (mixer paths $(echo "$paths" | sed 's/=[^,]*//g'); pinned to core $core)"
python3 "$top/scripts/bench_peers.py" "$measure" "$render" "${VEXMOOR_BENCH_PAIRS:-5}" "$core" "$paths" \
  "$top/assets/module.xm:791" "$work/bench-8ch.xm:300" "$work/bench-16ch.xm:300" "$work/bench-32ch.xm:300" \
  "${real[@]}" "$@" || status=1
exit "$status"
