/*
 * Each timed job is a coroutine that waits, does its work and ends by calling an optional
 * callback. The public functions check the host or label first, then hand the routine to a
 * component that drives it: the caller's host in DelayAction, the shared ExtensionHost elsewhere.
 * The label routines hold a Ref and test it again after each wait, since the label can be
 * destroyed in between; they then end without calling onFinish.
 */
#include "game/util/ExtensionTiming.h"

#include "engine/time/time.h"
#include "game/util/Format.h"

namespace sg::Extension {

namespace {
Routine Delayed(double delay, std::function<void()> action) {
  co_await WaitSeconds(delay);
  SafeInvoke(action);
}

Routine Numbering(Ref<Text> label, double from, double to, float seconds, float delay, std::function<void()> onFinish,
                  std::string front, std::string end) {
  co_await WaitSeconds(delay);
  double elapsed = 0;
  // With seconds at 0 or below the loop is skipped and the final text appears at once. Running
  // from 0 to 100 over 2 seconds, the frame at elapsed 0.5 shows 25.
  while (elapsed < seconds) {
    if (!label) co_return;
    label->SetText(Format("{0}{1:N0}{2}", front, from + (to - from) * elapsed / seconds, end));
    co_await NextFrame();
    elapsed += Time::deltaTime();
  }
  if (!label) co_return;
  label->SetText(Format("{0}{1:N0}{2}", front, to, end));
  SafeInvoke(onFinish);
}

Routine Strings(Ref<Text> label, std::vector<std::string> texts, float seconds, std::function<void()> onFinish) {
  if (texts.empty()) {
    SafeInvoke(onFinish);
    co_return;
  }
  double elapsed = 0;
  size_t i = 0;
  while (elapsed < seconds) {
    if (!label) co_return;
    // The index grows past the end and wraps, so three texts show as 0, 1, 2, 0 and so on.
    label->SetText(texts[i++ % texts.size()]);
    co_await NextFrame();
    elapsed += Time::deltaTime();
  }
  if (!label) co_return;
  label->SetText(texts.back());
  SafeInvoke(onFinish);
}
}  // namespace

Coroutine DelayAction(Component* host, float delay, std::function<void()> action) {
  if (!host) return {};
  return host->StartCoroutine(Delayed(delay, std::move(action)));
}

Coroutine DelayInvoke(std::function<void()> action, float delay) {
  return DelayAction(ExtensionHost::Instance(), delay, std::move(action));
}

Coroutine StartCoroutine(Routine routine) { return ExtensionHost::Instance()->StartCoroutine(std::move(routine)); }

void StopCoroutine(Coroutine handle) {
  if (!handle) return;
  ExtensionHost::Instance()->StopCoroutine(handle);
}

Coroutine StartAnimateNumbering(Text* label, double from, double to, float seconds, float delay,
                                std::function<void()> onFinish, std::string front, std::string end) {
  if (!label) return {};
  return StartCoroutine(Numbering(label, from, to, seconds, delay, std::move(onFinish), std::move(front), std::move(end)));
}

void AnimateNumbering(Text* label, int repeat, double from, double to, float seconds, float delay,
                      std::function<void()> onFinish, std::string front, std::string end) {
  // With repeat 2, seconds 1.5 and delay 0.5 the runs start at 0.5, 2.0 and 3.5. A negative repeat
  // starts nothing, so onFinish is not called.
  for (int i = 0; i <= repeat; ++i)
    StartAnimateNumbering(label, from, to, seconds, static_cast<float>(i) * seconds + delay,
                          i == repeat ? onFinish : std::function<void()>{}, front, end);
}

Coroutine StartAnimateStrings(Text* label, std::vector<std::string> texts, float seconds,
                              std::function<void()> onFinish) {
  if (!label) return {};
  return StartCoroutine(Strings(label, std::move(texts), seconds, std::move(onFinish)));
}

}  // namespace sg::Extension
