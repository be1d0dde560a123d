// Finds who allocates in frames that should not: while armed, every counted
// allocation records its call stack (distinct stacks counted, in a fixed
// table: the hook itself must not allocate). Report() writes the raw stacks
// (object file and offset per frame); bench/alloc_trace.py names and groups
// them. Native only (glibc's backtrace); elsewhere it does nothing.
#pragma once

#include <cstddef>
#include <cstdio>

namespace sg::bench {

// The table of both recorders below: a stack seen before (same tag, and `same`
// says the stack matches) counts once more, a new one takes the next free row
// (`fill` copies the stack into it); when the table is full it is only counted.
template <class Stack, int N>
class StackTable {
 public:
  static constexpr int kStacks = N;

  void SetFrame(long long frame, int tag = 0) {
    frame_ = frame;
    tag_ = tag;
  }

 protected:
  template <class Same, class Fill>
  void Count(Same same, Fill fill) {
    Stack* hit = nullptr;
    for (int i = 0; i < used_ && !hit; ++i)
      if (stacks_[i].tag == tag_ && same(stacks_[i])) hit = &stacks_[i];
    if (!hit && used_ < N) {
      hit = &stacks_[used_++];
      fill(*hit);
      hit->tag = tag_;
      hit->count = 0;
      hit->firstFrame = frame_;
    }
    if (hit) ++hit->count;
    else ++dropped_;
  }
  void ReportHeader(std::FILE* out) const {
    std::fprintf(out, "alloc trace: %d distinct stacks (%lld allocations not recorded: table full)\n", used_,
                 dropped_);
  }

  Stack stacks_[N];
  int used_ = 0;
  long long dropped_ = 0;
  long long frame_ = 0;
  int tag_ = 0;
  bool busy_ = false;
};

}  // namespace sg::bench

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstring>

#include "support/alloc_counter.h"

namespace sg::bench {

constexpr int kTraceDepth = 48;

struct TraceStack {
  void* frames[kTraceDepth];
  int depth;
  long long count;
  long long firstFrame;  // the caller's frame index when first seen
  int tag;               // the caller's tag (run_bench: the game state) when recorded
};

class AllocTrace : public StackTable<TraceStack, 4096> {
 public:
  static constexpr int kDepth = kTraceDepth;

  static AllocTrace& Get() {
    static AllocTrace t;
    return t;
  }

  void Arm(long long frame) {
    frame_ = frame;
    if (!primed_) {
      void* f[4];
      backtrace(f, 4);  // loads the unwinder before any hook runs
      primed_ = true;
    }
    test::SetAllocHook(&AllocTrace::Hook);
  }
  void Disarm() { test::SetAllocHook(nullptr); }

  void Report(std::FILE* out) {
    Disarm();
    ReportHeader(out);
    for (int i = 0; i < used_; ++i) {
      const TraceStack& s = stacks_[i];
      std::fprintf(out, "S %lld %lld %d\n", s.count, s.firstFrame, s.tag);
      for (int d = 2; d < s.depth; ++d) {
        Dl_info info{};
        if (!dladdr(s.frames[d], &info) || !info.dli_fname) continue;
        auto off = reinterpret_cast<std::uintptr_t>(s.frames[d]) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        std::fprintf(out, "F %s 0x%lx\n", info.dli_fname, static_cast<unsigned long>(off));
      }
    }
  }

 private:
  static void Hook(std::size_t) { Get().Record(); }

  void Record() {
    if (busy_) return;
    busy_ = true;
    void* f[kDepth];
    int n = backtrace(f, kDepth);
    const std::size_t bytes = sizeof(void*) * static_cast<std::size_t>(n);
    Count([&](const TraceStack& t) { return t.depth == n && std::memcmp(t.frames, f, bytes) == 0; },
          [&](TraceStack& t) {
            std::memcpy(t.frames, f, bytes);
            t.depth = n;
          });
    busy_ = false;
  }

  bool primed_ = false;
};

}  // namespace sg::bench

#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstring>

#include "support/alloc_counter.h"

namespace sg::bench {

constexpr int kTraceText = 12000;

struct TraceStack {
  unsigned hash;
  int tag;
  long long count;
  long long firstFrame;
  char text[kTraceText];
};

// The same in WebAssembly: the stacks come from the JavaScript engine as text
// (link with --profiling-funcs for names); Report() prints them, most frequent
// first, mangled (pipe through c++filt).
class AllocTrace : public StackTable<TraceStack, 1024> {
 public:
  static constexpr int kText = kTraceText;

  static AllocTrace& Get() {
    static AllocTrace t;
    return t;
  }
  void Arm(long long frame) {
    frame_ = frame;
    test::SetAllocHook(&AllocTrace::Hook);
  }
  void Disarm() { test::SetAllocHook(nullptr); }
  void Report(std::FILE* out) {
    Disarm();
    ReportHeader(out);
    static bool shown[kStacks];
    for (bool& b : shown) b = false;
    for (int k = 0; k < used_; ++k) {
      int best = -1;
      for (int i = 0; i < used_; ++i)
        if (!shown[i] && (best < 0 || stacks_[i].count > stacks_[best].count)) best = i;
      shown[best] = true;
      const TraceStack& s = stacks_[best];
      std::fprintf(out, "S %lld %lld %d\n%s\n", s.count, s.firstFrame, s.tag, s.text);
    }
  }

 private:
  static void Hook(std::size_t) { Get().Record(); }
  void Record() {
    if (busy_) return;
    busy_ = true;
    static char buf[32768];
    emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_NO_PATHS, buf, sizeof buf);
    unsigned h = 2166136261u;
    for (const char* p = buf; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    Count([&](const TraceStack& t) { return t.hash == h; },
          [&](TraceStack& t) {
            t.hash = h;
            std::strncpy(t.text, buf, kText - 1);
            t.text[kText - 1] = 0;
          });
    busy_ = false;
  }
};

}  // namespace sg::bench

#else

namespace sg::bench {
class AllocTrace {
 public:
  static AllocTrace& Get() {
    static AllocTrace t;
    return t;
  }
  void Arm(long long) {}
  void Disarm() {}
  void SetFrame(long long, int = 0) {}
  void Report(std::FILE*) {}
};
}  // namespace sg::bench

#endif
