/*
 * Counts heap requests by standing in for the C library's allocation functions. Each allocating
 * entry point first calls Note, which adds to a shared counter while the flag is up, and then
 * forwards to a __libc_ function; a request that fails is therefore counted too. Releases through
 * free are not counted.
 */
#include "tests/hardening/counting_allocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {

std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gCalls{0};

void Note() {
    if (gCounting.load(std::memory_order_relaxed)) gCalls.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

namespace hardening {

void StartCountingAllocations() {
    // Zeroed before the flag goes up; the other way round, a call from another thread in between
    // could be counted and then wiped.
    gCalls = 0;
    gCounting = true;
}

uint64_t StopCountingAllocations() {
    gCounting = false;
    return gCalls.load();
}

}  // namespace hardening

// The sanitizers bring their own allocator; there the test skips itself.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
extern "C" {

void* malloc(size_t size) {
    Note();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    Note();
    return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    Note();
    return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }

void* memalign(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    Note();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, size_t alignment, size_t size) {
    Note();
    void* block = __libc_memalign(alignment, size);
    // posix_memalign reports failure by its return value, and the caller's pointer is left
    // untouched then.
    if (block == nullptr) return ENOMEM;
    *result = block;
    return 0;
}

}  // extern "C"
#endif
