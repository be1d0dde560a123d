// Callbacks, delayed actions and routines without an owner of their own, and
// the number and text animations on labels. Ownerless work runs on the
// hidden ExtensionHost, which lives for the whole process.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/time/routine.h"
#include "engine/ui/text.h"
#include "game/util/Singleton.h"

namespace sg {

class ExtensionHost : public MonoSingleton<ExtensionHost> {};

namespace Extension {

// Calls the callback when it is set; a null callback does nothing.
template <class F, class... A>
void SafeInvoke(const F& f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}

// Runs `action` once after `delay` seconds of game time, on `host` (stops with it).
Coroutine DelayAction(Component* host, float delay, std::function<void()> action);
// The same on the shared host.
Coroutine DelayInvoke(std::function<void()> action, float delay);
template <class A>
Coroutine DelayInvoke(std::function<void(A)> action, A arg, float delay) {
  return DelayInvoke([action = std::move(action), arg = std::move(arg)] { SafeInvoke(action, arg); }, delay);
}
template <class A, class B>
Coroutine DelayInvoke(std::function<void(A, B)> action, A a, B b, float delay) {
  return DelayInvoke([action = std::move(action), a = std::move(a), b = std::move(b)] { SafeInvoke(action, a, b); }, delay);
}

Coroutine StartCoroutine(Routine routine);
// A null handle does nothing.
void StopCoroutine(Coroutine handle);

// After `delay`, shows front + value + end ("{0}{1:N0}{2}") each frame while the
// value runs from `from` to `to` over `seconds`, then `to` and calls onFinish.
// Stops early when the label is gone.
Coroutine StartAnimateNumbering(Text* label, double from, double to, float seconds, float delay,
                                std::function<void()> onFinish = {}, std::string front = {}, std::string end = {});
// repeat + 1 runs back to back (the i-th delayed by i * seconds + delay); the last calls onFinish.
void AnimateNumbering(Text* label, int repeat, double from, double to, float seconds, float delay,
                      std::function<void()> onFinish = {}, std::string front = {}, std::string end = {});
// One text per frame, cycling, for `seconds`; then the last text and onFinish.
Coroutine StartAnimateStrings(Text* label, std::vector<std::string> texts, float seconds,
                              std::function<void()> onFinish = {});

}  // namespace Extension

}  // namespace sg
