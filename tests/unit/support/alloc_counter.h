// Counts heap allocations made through the global operator new, for tests
// and benchmarks that check a code path does not allocate. The replaced
// operators live in alloc_counter.cpp and apply to the whole executable.
#pragma once

#include <cstddef>

namespace sg::test {

// Allocations so far, in any thread; compare two readings.
std::size_t AllocCount();

// Allocations so far made by the calling thread (a frame's own, without the
// background writer's work that happens to overlap it).
std::size_t ThreadAllocCount();

// Called on every counted allocation while set (benchmarks use it to find
// who allocates); the hook must not allocate through operator new itself.
using AllocHook = void (*)(std::size_t size);
void SetAllocHook(AllocHook hook);

}  // namespace sg::test
