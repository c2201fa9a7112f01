#!/bin/sh
# Fails when a library of the program's core refers to a heap function. The
# core's memory is static storage and the player's GlobalAlloc blocks;
# nothing else may allocate.
# Usage: core_heap_symbols.sh NM LIBRARY... (the test suite runs it)
for arg in "$@"; do [ "$arg" != --help ] || { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"; exit 0; }; done
set -eu
nm=$1
shift
found=0
for lib in "$@"; do
  hits=$("$nm" -u -C "$lib" 2>/dev/null | grep -E ' (malloc|calloc|realloc|free|strdup|aligned_alloc|posix_memalign|memalign|operator new|operator delete)(\(|$)' || true)
  if [ -n "$hits" ]; then
    echo "$lib refers to the heap:"
    echo "$hits"
    found=1
  fi
done
[ "$found" = 0 ] && echo "no heap function referenced by: $*"
exit "$found"
