/*
 * Checks when handlers of observable values, events and polling watchers run, and when they stop.
 * Handlers append to a local list or raise a counter, which is compared with the expected calls at
 * the end. Watchers are driven by engine frames, while values and events call their handlers
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/time/time.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

using ReactiveTest = EngineTest;

// The 3 comes from subscribing, the first 4 from the change and the second from the forced notify;
// 5 arrives after Dispose and is not heard.
TEST_F(ReactiveTest, ObservableGivesCurrentValueThenChangesOnly) {
  ObservableValue<int> state(3);
  std::vector<int> seen;
  Subscription s = state.Subscribe([&](const int& v) { seen.push_back(v); });
  state.SetValue(3);  // unchanged: silent
  state.SetValue(4);
  state.SetValueAndForceNotify(4);
  s.Dispose();
  state.SetValue(5);
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 4}));
}

TEST_F(ReactiveTest, OwnedSubscriptionEndsWithItsOwner) {
  ObservableValue<int> state(0);
  GameObject* owner = GameObject::Create("owner");
  int calls = 0;
  state.Subscribe(owner->transform(), [&](const int&) { ++calls; });
  state.SetValue(1);
  // No frame runs before the next SetValue, so the subscription must end with the Destroy call
  // itself, not at the later teardown.
  Destroy(owner);
  state.SetValue(2);
  EXPECT_EQ(calls, 2);  // the first value and the change to 1
}

TEST_F(ReactiveTest, HandlersAddedOrRemovedDuringInvoke) {
  Event<int> ev;
  std::vector<std::string> seen;
  // Declared ahead of the first handler, which captures it by reference and disposes it before its
  // turn in the first invoke. That is why "second 1" is missing from the result.
  Subscription second;
  ev.Add([&](int v) {
    seen.push_back("first " + std::to_string(v));
    // Added now: heard from the next invoke on.
    if (v == 1) ev.Add([&](int w) { seen.push_back("late " + std::to_string(w)); });
    second.Dispose();
  });
  second = ev.Add([&](int v) { seen.push_back("second " + std::to_string(v)); });
  ev.Invoke(1);
  ev.Invoke(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "first 2", "late 2"}));
}

TEST_F(ReactiveTest, WatchersActOnFirstValueThenOnChange) {
  struct Case {
    bool fixed;
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    GameObject* owner = GameObject::Create("owner");
    int source = 7;
    std::vector<int> seen;
    auto get = [&] { return source; };
    auto act = [&](const int& v) { seen.push_back(v); };
    if (c.fixed) WatchEveryFixedStep(owner, get, act);
    else WatchEveryFrame(owner, get, act);
    // The source is still 7 in the second frame, so seen gains nothing there; the changes to 8 and
    // back to 7 each add one entry.
    engine_.FrameWithDelta(0.02);  // one frame with one fixed step
    engine_.FrameWithDelta(0.02);
    source = 8;
    engine_.FrameWithDelta(0.02);
    source = 7;
    engine_.FrameWithDelta(0.02);
    DestroyImmediate(owner);
    source = 9;
    engine_.FrameWithDelta(0.02);
    EXPECT_EQ(seen, (std::vector<int>{7, 8, 7})) << (c.fixed ? "fixed" : "frame");
  }
}

TEST_F(ReactiveTest, FixedWatcherSilentWhilePaused) {
  GameObject* owner = GameObject::Create("owner");
  int evaluations = 0;
  // The getter returns a new number at each call, so evaluations counts polls and not changes.
  WatchEveryFixedStep(owner, [&] { return ++evaluations; }, [](const int&) {});
  Time::SetTimeScale(0);
  Frames(30);
  EXPECT_EQ(evaluations, 0);
}

}  // namespace
}  // namespace sg::test
