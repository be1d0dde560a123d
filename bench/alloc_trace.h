// Finds who allocates in frames that should not: while armed, every counted
// allocation records its call stack (distinct stacks counted, in a fixed
// table: the hook itself must not allocate). Report() writes the raw stacks
// (object file and offset per frame); bench/alloc_trace.py names and groups
// them. Native only (glibc's backtrace); elsewhere it does nothing.
#pragma once

#include <cstddef>
#include <cstdio>

#if defined(__GLIBC__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstring>

#include "support/alloc_counter.h"

namespace sg::bench {

class AllocTrace {
 public:
  static constexpr int kDepth = 48;
  static constexpr int kStacks = 4096;

  struct Stack {
    void* frames[kDepth];
    int depth;
    long long count;
    long long firstFrame;  // the caller's frame index when first seen
    int tag;               // the caller's tag (run_bench: the game state) when recorded
  };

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
    std::fprintf(out, "alloc trace: %d distinct stacks (%lld allocations not recorded: table full)\n", used_,
                 dropped_);
    for (int i = 0; i < used_; ++i) {
      const Stack& s = stacks_[i];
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
    Stack* hit = nullptr;
    for (int i = 0; i < used_ && !hit; ++i)
      if (stacks_[i].depth == n && stacks_[i].tag == tag_ && std::memcmp(stacks_[i].frames, f, sizeof(void*) * static_cast<size_t>(n)) == 0)
        hit = &stacks_[i];
    if (!hit && used_ < kStacks) {
      hit = &stacks_[used_++];
      std::memcpy(hit->frames, f, sizeof(void*) * static_cast<size_t>(n));
      hit->depth = n;
      hit->count = 0;
      hit->firstFrame = frame_;
      hit->tag = tag_;
    }
    if (hit) ++hit->count;
    else ++dropped_;
    busy_ = false;
  }

  Stack stacks_[kStacks];
  int used_ = 0;
  long long dropped_ = 0;
  long long frame_ = 0;
  int tag_ = 0;
  bool busy_ = false;
  bool primed_ = false;

 public:
  void SetFrame(long long frame, int tag = 0) {
    frame_ = frame;
    tag_ = tag;
  }
};

}  // namespace sg::bench

#elif defined(__EMSCRIPTEN__)
#include <emscripten/emscripten.h>

#include <cstring>

#include "support/alloc_counter.h"

namespace sg::bench {

// The same in WebAssembly: the stacks come from the JavaScript engine as text
// (link with --profiling-funcs for names); Report() prints them, most frequent
// first, mangled (pipe through c++filt).
class AllocTrace {
 public:
  static constexpr int kStacks = 1024;
  static constexpr int kText = 12000;

  static AllocTrace& Get() {
    static AllocTrace t;
    return t;
  }
  void Arm(long long frame) {
    frame_ = frame;
    test::SetAllocHook(&AllocTrace::Hook);
  }
  void Disarm() { test::SetAllocHook(nullptr); }
  void SetFrame(long long frame, int tag = 0) {
    frame_ = frame;
    tag_ = tag;
  }
  void Report(std::FILE* out) {
    Disarm();
    std::fprintf(out, "alloc trace: %d distinct stacks (%lld allocations not recorded: table full)\n", used_,
                 dropped_);
    static bool shown[kStacks];
    for (bool& b : shown) b = false;
    for (int k = 0; k < used_; ++k) {
      int best = -1;
      for (int i = 0; i < used_; ++i)
        if (!shown[i] && (best < 0 || stacks_[i].count > stacks_[best].count)) best = i;
      shown[best] = true;
      const Stack& s = stacks_[best];
      std::fprintf(out, "S %lld %lld %d\n%s\n", s.count, s.firstFrame, s.tag, s.text);
    }
  }

 private:
  struct Stack {
    unsigned hash;
    int tag;
    long long count;
    long long firstFrame;
    char text[kText];
  };
  static void Hook(std::size_t) { Get().Record(); }
  void Record() {
    if (busy_) return;
    busy_ = true;
    static char buf[32768];
    emscripten_get_callstack(EM_LOG_C_STACK | EM_LOG_NO_PATHS, buf, sizeof buf);
    unsigned h = 2166136261u;
    for (const char* p = buf; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    Stack* hit = nullptr;
    for (int i = 0; i < used_ && !hit; ++i)
      if (stacks_[i].hash == h && stacks_[i].tag == tag_) hit = &stacks_[i];
    if (!hit && used_ < kStacks) {
      hit = &stacks_[used_++];
      hit->hash = h;
      hit->tag = tag_;
      hit->count = 0;
      hit->firstFrame = frame_;
      std::strncpy(hit->text, buf, kText - 1);
      hit->text[kText - 1] = 0;
    }
    if (hit) ++hit->count;
    else ++dropped_;
    busy_ = false;
  }

  Stack stacks_[kStacks];
  int used_ = 0;
  long long dropped_ = 0;
  long long frame_ = 0;
  int tag_ = 0;
  bool busy_ = false;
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
