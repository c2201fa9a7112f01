#!/bin/sh
# tests/fuzz/run.sh SECONDS: builds the loader fuzzer with clang, address and
# undefined-behaviour sanitizers, and runs it for SECONDS on a copy of the
# seed corpus. Fails on any finding; a crashing input is left in the build
# folder as crash-*: keep it as a named file in tests/fuzz/regressions/.
set -eu
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${VEXMOOR_FUZZ_BUILD:-$root/../build-fuzz}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
  -DVEXMOOR_SANITIZE=address,undefined -DVEXMOOR_FUZZ=ON -DVEXMOOR_SDL=OFF -DVEXMOOR_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_loader
mkdir -p "$build/corpus"
cp -n "$here"/corpus/* "$build/corpus/" 2>/dev/null || true
cd "$build"
./tests/fuzz/fuzz_loader -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=4096 \
  -timeout=20 -print_final_stats=1 corpus "$here/corpus"
