// Counts heap allocations made through the global operator new, for tests
// and benchmarks that check a code path does not allocate. The replaced
// operators live in alloc_counter.cpp and apply to the whole executable.
#pragma once

#include <cstddef>

namespace sg::test {

// Allocations so far, in any thread; compare two readings.
std::size_t AllocCount();

}  // namespace sg::test
