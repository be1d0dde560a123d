// Counts heap allocations made through the global operator new, for tests
// and benchmarks that check a code path does not allocate. The replaced
// operators live in alloc_counter.cpp and apply to the whole executable.
#pragma once

#include <cstddef>

namespace sg::test {

// Allocations so far, in any thread; compare two readings.
std::size_t AllocCount();

// Called on every counted allocation while set (benchmarks use it to find
// who allocates); the hook must not allocate through operator new itself.
using AllocHook = void (*)(std::size_t size);
void SetAllocHook(AllocHook hook);

}  // namespace sg::test
