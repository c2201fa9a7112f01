#!/bin/sh
# Usage: tests/fuzz/coverage.sh [DIR...]: builds the fuzz target with clang's source
# coverage, runs it once over the seed corpus (and any DIR given, such as a
# fuzzing run's corpus) and shows how often each of the mixer's loops (the
# eight kinds, their silent and, where built, vector forms, and the AVX2
# blocks of interpolated and nearest voices) and the conversions ran. Fails
# if one of them never ran.
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${VEXMOOR_FUZZ_COVERAGE_BUILD:-$root/../build-fuzz-coverage}
flags="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate \
  -DVEXMOOR_FUZZ=ON -DVEXMOOR_SDL=OFF -DVEXMOOR_BENCH=OFF -DVEXMOOR_REPRODUCIBLE=OFF >/dev/null
cmake --build "$build" --target fuzz_loader vexmoor-fuzz-corpus >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/seeds"
LLVM_PROFILE_FILE="$work/seeds.profraw" "$build/tests/fuzz/vexmoor-fuzz-corpus" "$work/seeds"
LLVM_PROFILE_FILE="$work/run.profraw" "$build/tests/fuzz/fuzz_loader" -runs=0 "$work/seeds" "$@" >/dev/null 2>&1
llvm-profdata merge -o "$work/run.profdata" "$work/run.profraw"
llvm-cov report -show-functions -instr-profile="$work/run.profdata" "$build/tests/fuzz/fuzz_loader" \
  "$root/player/mixer.cpp" "$root/player/mix_avx2.cpp" "$root/player/mix_nearest_avx2.cpp" |
  grep -E "MixVoice|Convert(8|16)(Avx2)?\(|Mix(Nearest)?BlocksAvx2" >"$work/functions" || true
# One line per routine: its regions and how many of them never ran.
awk '{ sub(/^[^:]*:/, "", $1); print $2 " regions, " $3 " missed: " $1 }' "$work/functions" | c++filt
routines=$(wc -l <"$work/functions")
unreached=$(awk '$2 == $3' "$work/functions" | wc -l)
echo "$routines routines, $unreached never ran"
[ "$routines" -ge 10 ] && [ "$unreached" -eq 0 ]
