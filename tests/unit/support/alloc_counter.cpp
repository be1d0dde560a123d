/*
 * Replaces the global operators new and delete so that heap allocations can be counted. The
 * throwing and nothrow forms of new go through two helpers, which count the request, call the hook
 * if one is set, and then take memory from the C heap. The totals are kept once for the process
 * and once per thread. Deletes are not counted, so the numbers only grow.
 */
#include "support/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialized, so allocations made while other globals are still being constructed are
// counted correctly. Relaxed order is enough because the counter guards no other data.
std::atomic<std::size_t> g_allocations{0};
std::atomic<sg::test::AllocHook> g_hook{nullptr};
thread_local std::size_t t_allocations = 0;

// Runs before the memory is requested, so a failed allocation counts too. The hook gets the size
// the caller asked for, before rounding; if it used operator new it would come back here and
// recurse.
void Count(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  ++t_allocations;
  if (sg::test::AllocHook hook = g_hook.load(std::memory_order_relaxed)) hook(size);
}

[[maybe_unused]] void* Allocate(std::size_t size) {
  Count(size);
  // malloc may return null for zero bytes, which would look like a failure, so zero is raised to
  // one.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

// Rounds the size up for aligned_alloc: 100 bytes at alignment 64 become (100 + 63) / 64 * 64 =
// 128.
[[maybe_unused]] void* AllocateAligned(std::size_t size, std::align_val_t align) {
  Count(size);
  auto a = static_cast<std::size_t>(align);
  if (a < sizeof(void*)) a = sizeof(void*);
  // aligned_alloc wants a size that is a multiple of the alignment.
  std::size_t rounded = ((size ? size : 1) + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

namespace sg::test {
std::size_t AllocCount() { return g_allocations.load(std::memory_order_relaxed); }
std::size_t ThreadAllocCount() { return t_allocations; }
void SetAllocHook(AllocHook hook) { g_hook.store(hook, std::memory_order_relaxed); }
}  // namespace sg::test

// The thread sanitizer brings operators new and delete of its own: nothing is counted there.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SG_SANITIZER_OWNS_NEW 1
#endif
#endif
#ifndef SG_SANITIZER_OWNS_NEW
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// Must not let an exception out, so a failed allocation turns into null here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  try {
    return AllocateAligned(size, align);
  } catch (...) {
    return nullptr;
  }
}

// malloc and aligned_alloc memory are both released by free, so all the delete forms can ignore
// size and alignment. A null pointer does nothing.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif
