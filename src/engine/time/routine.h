// Timed routines as C++20 coroutines:
//
//   Routine Blink(Image* img) {
//     co_await WaitSeconds(0.5f);
//     co_await WaitUntil([&] { return ready; });
//     co_await OtherRoutine();   // runs it to its end, then continues
//   }
//   host->StartCoroutine(Blink(img));
//
// A routine runs synchronously up to its first wait when started, is resumed by
// the frame loop (NextFixedStep in the fixed step, the others after Update)
// and stops with its host: when the host is destroyed or its object deactivated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#if defined(__has_include) && __has_include(<coroutine>) && (!defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 14000)
#include <coroutine>
namespace sg::coro {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace sg::coro
#else
#include <experimental/coroutine>
namespace sg::coro {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace sg::coro
#endif

#include "engine/scene/component.h"

namespace sg {

enum class WaitKind : uint8_t { None, Seconds, RealSeconds, Until, NextFrame, NextFixedStep, Child };

struct RoutineChain;

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;                // Seconds / RealSeconds deadline
    int frame = 0;                   // NextFrame: frame of suspension
    long long step = 0;              // NextFixedStep: step count at suspension
    std::function<bool()> predicate; // Until
    RoutineChain* chain = nullptr;
    coro::coroutine_handle<promise_type> parent;

    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    // The scheduler resumes the awaiting routine; no symmetric transfer, which
    // would need tail calls that not every browser's WebAssembly has.
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
    // Frames come from per-size free lists: starting a routine in a steady
    // frame reuses the memory of one that ended instead of allocating.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  explicit operator bool() const { return static_cast<bool>(h_); }
  Handle release() { return std::exchange(h_, {}); }

  // co_await another routine: it runs to its end inside this one.
  bool await_ready() const noexcept { return !h_ || h_.done(); }
  void await_suspend(Handle parent);
  void await_resume() const noexcept {}

 private:
  void Reset() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

// Awaitables. Seconds of game time stop while the time scale is 0.
struct WaitSeconds {
  double seconds;
  explicit WaitSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitRealSeconds {
  double seconds;
  explicit WaitRealSeconds(double s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct WaitUntil {
  std::function<bool()> predicate;
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return predicate && predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct WaitWhile {
  std::function<bool()> predicate;
  explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
  bool await_ready() const { return !predicate || !predicate(); }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}
};
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};
struct NextFixedStep {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// The scheduler the frame loop drives.
class Routines {
 public:
  // Starts `r` on `host` (null host: runs until stopped by handle).
  static Coroutine Start(Component* host, Routine r);
  static void Stop(Coroutine handle);
  static void StopAll(Component* host);
  static bool IsRunning(Coroutine handle);
  static int RunningCount();
  // Makes `chains` routine records and `framesPerSize` frames of every size up to
  // `largestFrame` bytes ahead (at load): the first routine of a size that a run's frames
  // start then takes one of those instead of allocating.
  static void Reserve(int chains, int framesPerSize, std::size_t largestFrame);

  // Frame loop slots.
  static void ResumeFixedStep();
  static void ResumeFrame();
  // Drops every routine (engine shutdown, tests).
  static void Clear();
};

}  // namespace sg
