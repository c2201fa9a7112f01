// A malloc family that counts the calls made while counting is on, on any
// thread. Linked only into the allocation test (it replaces the process's
// allocator entry points, forwarding to the C library's own).
#pragma once

#include <cstdint>

namespace hardening {

void StartCountingAllocations();
// Stops counting; returns the calls made since the start.
uint64_t StopCountingAllocations();

}  // namespace hardening
