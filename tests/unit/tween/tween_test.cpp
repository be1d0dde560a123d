/*
 * Feeds the tween engine time steps by hand and checks the driven values, handle states and
 * callback counts. A Box lends its getter and setter to a tween, Step advances all tweens through
 * Tweens::Update, and the handle returned at creation controls or queries that one tween. The
 * engine is global, so the fixture resets it around each test and sets linear easing, which makes
 * most expected values plain fractions of the way from start to end.
 */
#include "engine/tween/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "support/alloc_counter.h"

namespace sg {
namespace {

// A value a tween can drive, with the getter and setter the engine would pass.
template <class T>
struct Box {
  T v{};
  std::function<T()> Get() {
    // The closures keep a pointer to this object, so it must stay in place for as long as a tween
    // can call them.
    return [this] { return v; };
  }
  std::function<void(T)> Set() {
    return [this](T x) { v = x; };
  }
};

// No start value is passed: the tween reads it through the getter when it starts.
TweenHandle Move(Box<float>& b, float end, float duration) { return Tweens::To(b.Get(), b.Set(), end, duration); }

struct Counter {
  int n = 0;
  std::function<void()> Fn() {
    return [this] { ++n; };
  }
};

void Step(float dt, int frames = 1) {
  // Scaled and unscaled time advance alike. A step of 0 still runs an update, which some tests use
  // to apply start values or recycle slots.
  for (int i = 0; i < frames; ++i) Tweens::Update(dt, dt);
}

bool IsFlash(Ease e) { return e == Ease::Flash || e == Ease::InFlash || e == Ease::OutFlash || e == Ease::InOutFlash; }

// Turns the forward vector and measures its angle from z towards x. The result lies between -180
// and 180 degrees, so a yaw of 270 reads as -90.
float YawOf(Quaternion q) {
  Vector3 f = q * Vector3::forward();
  return std::atan2(f.x, f.z) * Mathf::Rad2Deg;
}

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Tweens::Reset();
    // Must follow Reset, which puts the default ease back to OutQuad.
    Tweens::SetDefaultEase(Ease::Linear);
  }
  void TearDown() override { Tweens::Reset(); }
};

TEST_F(TweenTest, EveryEaseStartsOnStartAndEndsOnEnd) {
  for (int i = 0; i < kEaseCount; ++i) {
    const Ease e = static_cast<Ease>(i);
    for (float duration : {0.5f, 2.5f}) {
      for (int flashes : {1, 2, 3}) {
        // The flash count means nothing to the other eases, so one pass is enough for them.
        if (!IsFlash(e) && flashes > 1) continue;
        SCOPED_TRACE(std::string(EaseName(e)) + " over " + std::to_string(duration) + " flashes " +
                     std::to_string(flashes));
        Box<float> b{10};
        auto h = Move(b, 20, duration);
        if (IsFlash(e)) h.SetEase(e, static_cast<float>(flashes), 0);
        else h.SetEase(e);
        // Starts the tween without moving time, so the value must still be 10.
        Step(0);
        EXPECT_NEAR(b.v, 10, 1e-4f);
        Step(duration / 2);
        Step(duration / 2);
        // An even number of flashes comes back to the start: two flashes end on 10, one or three
        // on 20.
        const float end = (IsFlash(e) && flashes % 2 == 0) ? 10.0f : 20.0f;
        EXPECT_NEAR(b.v, end, 1e-4f);
        EXPECT_FALSE(h.IsActive());
      }
    }
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAfterReset) {
  // Drops the linear ease set by the fixture; OutQuad at half time then gives 1 - 0.5 * 0.5 =
  // 0.75.
  Tweens::Reset();
  Box<float> b;
  Move(b, 1, 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 0.75f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsReadWhenItEnds) {
  Box<float> b{0};
  Counter started;
  Move(b, 10, 1).SetDelay(0.5f).OnStart(started.Fn());
  Step(0.25f);
  EXPECT_EQ(b.v, 0);
  b.v = 4;  // moved by someone else during the delay
  Step(0.25f);
  EXPECT_EQ(started.n, 1);
  EXPECT_FLOAT_EQ(b.v, 4);
  Step(0.5f);
  // Halfway from 4, the value found when the delay ended, to 10. Had the start been read at
  // creation, this would be 5.
  EXPECT_FLOAT_EQ(b.v, 7);

  // Time left over from the delay counts toward the tween.
  Box<float> c{0};
  Move(c, 10, 1).SetDelay(0.5f);
  Step(0.75f);
  // 0.75 s less the 0.5 s delay leaves 0.25 s of movement.
  EXPECT_FLOAT_EQ(c.v, 2.5f);
}

TEST_F(TweenTest, LoopTypes) {
  struct Case {
    LoopType type;
    Ease ease;
    float at1_25;  // 0.25 s into the second loop
    float end;
  };
  // At 0.25 s into the second loop, Yoyo is a quarter of the way back, 7.5, while Incremental goes
  // on from the first loop's end, 10 + 2.5. OutQuad at 0.75 gives 1 - 0.25 * 0.25 = 0.9375.
  const Case cases[] = {
      {LoopType::Restart, Ease::Linear, 2.5f, 10},
      {LoopType::Yoyo, Ease::Linear, 7.5f, 0},
      // The way back mirrors the curve in time: OutQuad at 0.75.
      {LoopType::Yoyo, Ease::OutQuad, 9.375f, 0},
      {LoopType::Incremental, Ease::Linear, 12.5f, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Box<float> b;
    Counter steps, done;
    Move(b, 10, 1).SetEase(c.ease).SetLoops(2, c.type).OnStepComplete(steps.Fn()).OnComplete(done.Fn());
    Step(0.5f);
    // This one step crosses the loop boundary at 1 s, and the step callback must still fire
    // exactly once.
    Step(0.75f);
    EXPECT_NEAR(b.v, c.at1_25, 1e-4f);
    EXPECT_EQ(steps.n, 1);
    Step(0.75f);
    EXPECT_NEAR(b.v, c.end, 1e-4f);
    // The last loop counts as a step as well as completing the tween.
    EXPECT_EQ(steps.n, 2);
    EXPECT_EQ(done.n, 1);
  }
}

TEST_F(TweenTest, EndlessLoopsRunUntilCompletedAtTheEndOfTheirLoop) {
  Box<float> b;
  Counter done;
  auto h = Move(b, 10, 1).SetLoops(-1).OnComplete(done.Fn());
  EXPECT_TRUE(std::isinf(h.Duration()));
  Step(0.5f, 7);
  EXPECT_TRUE(h.IsActive());
  // Seven half-second steps make 3.5 s: three whole loops and half of the fourth.
  EXPECT_EQ(h.CompletedLoops(), 3);
  EXPECT_FLOAT_EQ(b.v, 5);
  // An endless tween has no final loop, so completing it jumps to the end of the current one.
  h.Complete();
  EXPECT_FLOAT_EQ(b.v, 10);
  EXPECT_EQ(done.n, 1);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, PlayBackwardsRunsToTheStartAndRewindsWithoutCompleting) {
  Box<float> b;
  Counter done, rewound;
  // Without this the tween would be killed on completion and could not be played back.
  auto h = Move(b, 10, 1).SetAutoKill(false).OnComplete(done.Fn()).OnRewind(rewound.Fn());
  Step(1);
  EXPECT_TRUE(h.IsComplete());
  EXPECT_TRUE(h.IsActive());
  EXPECT_EQ(done.n, 1);

  h.PlayBackwards();
  Step(0.25f);
  EXPECT_FLOAT_EQ(b.v, 7.5f);
  // Only 0.75 s is left on the way back; the extra time must not carry the value below 0.
  Step(1);
  EXPECT_FLOAT_EQ(b.v, 0);
  EXPECT_EQ(rewound.n, 1);
  EXPECT_EQ(done.n, 1);
  // Reaching the start stops the tween but keeps it alive, so PlayForward can use it again below.
  EXPECT_FALSE(h.IsPlaying());
  EXPECT_TRUE(h.IsActive());

  // Already at the start: nothing more happens.
  h.PlayBackwards();
  Step(0.25f);
  EXPECT_EQ(rewound.n, 1);

  h.PlayForward();
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 5);
}

TEST_F(TweenTest, PauseHoldsTheValueAndPlayResumes) {
  Box<float> b;
  auto h = Move(b, 10, 1);
  Step(0.25f);
  h.Pause();
  // Longer than the 0.75 s remaining, so a tween that kept running would have finished here.
  Step(1);
  EXPECT_FLOAT_EQ(b.v, 2.5f);
  EXPECT_FALSE(h.IsPlaying());
  h.Play();
  Step(0.25f);
  EXPECT_FLOAT_EQ(b.v, 5);
}

TEST_F(TweenTest, KillLeavesTheValueOrCompletesFirst) {
  struct Case {
    bool complete;
    float delay;
    float value;
    int completions;
  };
  const Case cases[] = {
      {false, 0, 2.5f, 0},
      {true, 0, 10, 1},
      {true, 1, 10, 1},  // still in its delay: starts, then jumps to the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.complete);
    Box<float> b;
    Counter done, killed;
    auto h = Move(b, 10, 1).SetDelay(c.delay).OnComplete(done.Fn()).OnKill(killed.Fn());
    Step(0.25f);
    h.Kill(c.complete);
    EXPECT_FLOAT_EQ(b.v, c.value);
    // A second more shows that the dead tween no longer writes its value.
    Step(1);
    EXPECT_FLOAT_EQ(b.v, c.value);
    EXPECT_EQ(done.n, c.completions);
    // The kill callback runs once whether or not the tween was completed first.
    EXPECT_EQ(killed.n, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
  }
}

TEST_F(TweenTest, KillByTargetAndById) {
  Box<float> a, b, c, d;
  Move(a, 10, 1).SetTarget(&a);
  Move(a, 10, 1).SetTarget(&a).SetId(7);
  auto other = Move(b, 10, 1).SetTarget(&b);
  Move(c, 10, 1).SetId("popup");
  Move(d, 10, 1).SetId(7);
  EXPECT_EQ(Tweens::ActiveCount(), 5);

  // Both tweens on a go, including the one that also carries id 7. That leaves only the one on d
  // for the kill by id below, hence its count of 1.
  EXPECT_EQ(Tweens::Kill(&a), 2);
  EXPECT_EQ(Tweens::Kill(&a), 0);
  EXPECT_EQ(Tweens::KillById("popup"), 1);
  // The flag completes the tween before killing it, so d jumps to 10.
  EXPECT_EQ(Tweens::KillById(7, true), 1);
  EXPECT_FLOAT_EQ(d.v, 10);
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Step(0.5f);
  EXPECT_TRUE(other.IsActive());
  EXPECT_FLOAT_EQ(b.v, 5);
  EXPECT_EQ(a.v, 0);
}

TEST_F(TweenTest, DeadHandlesAreHarmlessAndDoNotReachARecycledSlot) {
  Box<float> b;
  auto old = Move(b, 10, 1);
  old.Kill();
  Step(0);  // recycles the slot
  Box<float> n;
  auto fresh = Move(n, 10, 1);

  // Covers a handle that never had a tween and one whose tween is gone. Calls on either must do
  // nothing, and the setters must still return something to chain on.
  for (TweenHandle h : {TweenHandle{}, old}) {
    h.SetEase(Ease::InBack).SetDelay(1).SetLoops(3).SetRelative().SetUpdate(true).SetTarget(&b).SetAutoKill(false);
    h.SetId(1).SetId("x").OnComplete([] { FAIL(); }).SetLink([] { return false; });
    h.Pause();
    h.Play();
    h.PlayBackwards();
    h.Restart();
    h.Rewind();
    h.Goto(0.5f);
    h.Complete();
    h.Kill(true);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(h.IsPlaying());
    EXPECT_EQ(h.Duration(), 0);
    // The old handle must differ from the new one even when both name the same slot.
    EXPECT_NE(h, fresh);
  }
  Step(0.5f);
  EXPECT_TRUE(fresh.IsActive());
  // Halfway and linear: none of the calls through the old handle reached the new tween.
  EXPECT_FLOAT_EQ(n.v, 5);
}

TEST_F(TweenTest, UnscaledTweensAdvanceWhileTimeIsFrozen) {
  Box<float> scaled, unscaled;
  Counter called;
  Move(scaled, 10, 1);
  Move(unscaled, 10, 1).SetUpdate(true);
  Tweens::DelayedCall(0.5f, called.Fn(), true);
  // Zero scaled time with half a second of real time, as when the game's clock is stopped.
  Tweens::Update(0, 0.5f);
  EXPECT_EQ(scaled.v, 0);
  EXPECT_FLOAT_EQ(unscaled.v, 5);
  EXPECT_EQ(called.n, 1);
}

TEST_F(TweenTest, DelayedCallRunsOnceAfterItsDelay) {
  Counter called;
  auto h = Tweens::DelayedCall(0.5f, called.Fn());
  Step(0.25f);
  EXPECT_EQ(called.n, 0);
  Step(0.25f);
  EXPECT_EQ(called.n, 1);
  Step(1);
  EXPECT_EQ(called.n, 1);
  EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, FromJumpsToTheGivenValueAtOnceAndEndsOnTheCurrentOne) {
  Box<float> b{5};
  Tweens::From(b.Get(), b.Set(), 0, 1).SetDelay(0.5f);
  // The given value is applied on the first update even though the delay has not run out.
  Step(0);
  EXPECT_EQ(b.v, 0);
  Step(0.5f);
  EXPECT_EQ(b.v, 0);
  Step(0.5f);
  // One second has passed, half of it delay, so the tween is halfway from 0 to 5.
  EXPECT_FLOAT_EQ(b.v, 2.5f);
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 5);
}

TEST_F(TweenTest, RelativeEndsAreOffsetsFromTheStart) {
  Box<float> f{2};
  Move(f, 3, 1).SetRelative();
  Box<Quaternion> q{Quaternion::Euler(0, 90, 0)};
  Tweens::To(q.Get(), q.Set(), Quaternion::Euler(0, 90, 0), 1).SetRelative();
  Step(1);
  EXPECT_FLOAT_EQ(f.v, 5);
  // Compares by angle rather than by component, because a quaternion and its negative are the same
  // rotation.
  EXPECT_NEAR(Quaternion::Angle(q.v, Quaternion::Euler(0, 180, 0)), 0, 0.1f);
}

TEST_F(TweenTest, ValueTypesInterpolate) {
  Box<Vector2> v2;
  Box<Vector3> v3{{1, 1, 1}};
  Box<Color> col{Color::black()};
  Box<Quaternion> rot;
  Tweens::To(v2.Get(), v2.Set(), Vector2(2, -4), 1);
  Tweens::To(v3.Get(), v3.Set(), Vector3(3, 5, -1), 1);
  Tweens::To(col.Get(), col.Set(), Color(1, 0.5f, 0, 0), 1);
  Tweens::To(rot.Get(), rot.Set(), Quaternion::Euler(0, 90, 0), 1);
  Step(0.5f);
  EXPECT_EQ(v2.v, Vector2(1, -2));
  // Each component moves on its own: 1 to 3, 1 to 5 and 1 to -1 meet halfway at 2, 3 and 0.
  EXPECT_EQ(v3.v, Vector3(2, 3, 0));
  EXPECT_EQ(col.v, Color(0.5f, 0.25f, 0, 0.5f));
  EXPECT_NEAR(YawOf(rot.v), 45, 0.01f);
  Step(0.5f);
  EXPECT_EQ(v3.v, Vector3(3, 5, -1));
  EXPECT_NEAR(YawOf(rot.v), 90, 0.01f);
}

TEST_F(TweenTest, RotateShortestTakesTheShortArcAndSpinTurnsAllTheWay) {
  Box<Quaternion> shortest, spin;
  Tweens::Rotate(shortest.Get(), shortest.Set(), {0, 270, 0}, 1, RotateMode::Shortest);
  Tweens::Rotate(spin.Get(), spin.Set(), {0, 270, 0}, 1, RotateMode::Spin);
  Step(0.5f);
  // A yaw of 270 is also -90, so the short way is at -45 by half time, while the spin has done 135
  // of its 270 degrees. Both end facing the same way.
  EXPECT_NEAR(YawOf(shortest.v), -45, 0.01f);
  EXPECT_NEAR(YawOf(spin.v), 135, 0.01f);
  Step(0.5f);
  EXPECT_NEAR(Quaternion::Angle(shortest.v, Quaternion::Euler(0, 270, 0)), 0, 0.1f);
  EXPECT_NEAR(Quaternion::Angle(spin.v, Quaternion::Euler(0, 270, 0)), 0, 0.1f);
}

TEST_F(TweenTest, RestartReplaysWithItsDelayAndRewindPausesAtTheStart) {
  Box<float> b;
  Counter rewound;
  auto h = Move(b, 10, 1).SetDelay(0.5f).SetAutoKill(false).OnRewind(rewound.Fn());
  Step(1.5f);
  EXPECT_FLOAT_EQ(b.v, 10);
  // Restart writes the start value at once and then waits out the delay again. The 0.75 s stepped
  // below therefore leaves 0.25 s of movement, 2.5.
  h.Restart();
  EXPECT_EQ(b.v, 0);
  Step(0.25f);
  EXPECT_EQ(b.v, 0);
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 2.5f);
  h.Rewind();
  EXPECT_EQ(b.v, 0);
  EXPECT_EQ(rewound.n, 1);
  Step(1);
  EXPECT_EQ(b.v, 0);
  EXPECT_FALSE(h.IsPlaying());
}

TEST_F(TweenTest, GotoPlacesTheValueWithoutCallbacks) {
  Box<float> b;
  Counter updates;
  auto h = Move(b, 10, 1).SetLoops(2, LoopType::Yoyo).OnUpdate(updates.Fn());
  // 1.25 s is a quarter of the way into the returning loop, so 10 has fallen to 7.5.
  h.Goto(1.25f);
  EXPECT_FLOAT_EQ(b.v, 7.5f);
  EXPECT_EQ(updates.n, 0);
  EXPECT_FLOAT_EQ(h.Elapsed(), 1.25f);
  EXPECT_FALSE(h.IsPlaying());
  // The second argument keeps the tween playing after the jump; 0.5 s plus the next quarter is
  // 0.75 of the first loop.
  h.Goto(0.5f, true);
  Step(0.25f);
  EXPECT_FLOAT_EQ(b.v, 7.5f);
}

TEST_F(TweenTest, ABrokenLinkKillsTheTweenSilently) {
  Box<float> b;
  bool alive = true;
  Counter done, killed;
  auto h = Move(b, 10, 1).SetLink([&alive] { return alive; }).OnComplete(done.Fn()).OnKill(killed.Fn());
  Step(0.25f);
  h.Pause();  // paused tweens are checked too
  alive = false;
  Step(0.25f);
  EXPECT_FALSE(h.IsActive());
  EXPECT_FLOAT_EQ(b.v, 2.5f);
  // A broken link means the owner is gone, so neither completion nor kill callbacks may run.
  EXPECT_EQ(done.n + killed.n, 0);
}

TEST_F(TweenTest, MissingGetterOrSetterIsRefused) {
  // The errors are expected, so they are kept off stderr while the capture still records them, one
  // line for each refused call.
  Log::SetEchoToStderr(false);
  Log::Capture capture;
  Box<float> b;
  auto h = Tweens::To(nullptr, b.Set(), 1, 1);
  auto s = Tweens::Shake(nullptr, [](Vector3) {}, 1, 1.0f);
  Log::SetEchoToStderr(true);
  EXPECT_FALSE(h.IsActive());
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ShakesStayWithinTheirStrengthAndEndOnTheStart) {
  struct Case {
    Vector3 strength;
    bool movesZ;
  };
  const Case cases[] = {{{0.5f, 0.5f, 0}, false}, {{0.3f, 0.3f, 0.3f}, true}};
  for (const Case& c : cases) {
    Box<Vector3> p{{1, 2, 3}};
    Counter done;
    Tweens::Shake(p.Get(), p.Set(), 0.5f, c.strength, 30, 90).OnComplete(done.Fn());
    float largest = 0, largestZ = 0;
    // 29 frames of 1/60 s end just short of the 0.5 s duration, so every sample is taken while the
    // shake still runs.
    for (int frame = 0; frame < 29; ++frame) {
      Step(1.0f / 60.0f);
      Vector3 off = p.v - Vector3(1, 2, 3);
      EXPECT_LE(std::fabs(off.x), c.strength.x + 1e-5f);
      EXPECT_LE(std::fabs(off.y), c.strength.y + 1e-5f);
      EXPECT_LE(std::fabs(off.z), c.strength.z + 1e-5f);
      largest = std::max(largest, off.magnitude());
      largestZ = std::max(largestZ, std::fabs(off.z));
    }
    // A shake that hardly moved would pass the limits above, so at least half the strength must be
    // reached.
    EXPECT_GT(largest, c.strength.x * 0.5f);
    EXPECT_EQ(largestZ > 0, c.movesZ);
    Step(1.0f / 60.0f, 2);
    // Exact equality: the end puts back the start value itself, with no rounding left over.
    EXPECT_EQ(p.v, Vector3(1, 2, 3));
    EXPECT_EQ(done.n, 1);
  }
}

TEST_F(TweenTest, ShakesDrawFromTheInjectedRandomAndRepeatWithTheDefault) {
  auto run = [] {
    Box<Vector3> p;
    Tweens::Shake(p.Get(), p.Set(), 0.25f, 1.0f, 20);
    std::vector<Vector3> path;
    for (int i = 0; i < 10; ++i) {
      Step(0.02f);
      path.push_back(p.v);
    }
    return path;
  };
  const auto first = run();
  Tweens::Reset();
  // After a reset the default random source gives the same numbers, so the same shake follows the
  // same path.
  EXPECT_EQ(run(), first);

  int draws = 0;
  // A constant source must bend the path, and the counter shows that it was really asked.
  Tweens::SetRandom([&draws] {
    ++draws;
    return 0.25f;
  });
  EXPECT_NE(run(), first);
  EXPECT_GT(draws, 0);
}

TEST_F(TweenTest, PunchSwingsBothWaysAlongItsDirectionAndSettles) {
  Box<Vector3> p{{0, 1, 0}};
  Tweens::Punch(p.Get(), p.Set(), {0, 1, 0}, 0.5f, 10, 1);
  float high = 0, low = 0;
  // 26 steps of 0.02 s pass the 0.5 s duration, so the punch has settled when the loop ends.
  for (int i = 0; i < 26; ++i) {
    Step(0.02f);
    EXPECT_EQ(p.v.x, 0);
    EXPECT_EQ(p.v.z, 0);
    // Offsets are taken from the starting height of 1: the first swing reaches the full punch, and
    // the return swing must go more than half as far below.
    high = std::max(high, p.v.y - 1);
    low = std::min(low, p.v.y - 1);
  }
  EXPECT_NEAR(high, 1, 1e-4f);
  EXPECT_LT(low, -0.5f);
  EXPECT_EQ(p.v, Vector3(0, 1, 0));
}

TEST_F(TweenTest, TweensCreatedInACallbackStartOnTheNextUpdate) {
  Box<float> a, made;
  TweenHandle child;
  Move(a, 1, 0.5f).OnComplete([&] { child = Move(made, 10, 1); });
  Step(0.5f);
  EXPECT_TRUE(child.IsActive());
  EXPECT_EQ(made.v, 0);
  // The new tween gets no time from the update that created it; otherwise it would begin partly
  // done.
  EXPECT_EQ(child.Elapsed(), 0);
  Step(0.5f);
  EXPECT_FLOAT_EQ(made.v, 5);
}

TEST_F(TweenTest, CallbacksMayKillTweensDuringUpdate) {
  Box<float> a, later, self, rest;
  TweenHandle laterHandle, selfHandle;
  Counter selfDone;
  // Created first and updated first, so it can kill the next tween before that one has written
  // anything.
  Move(a, 10, 1).OnUpdate([&] { laterHandle.Kill(); });
  laterHandle = Move(later, 10, 1);
  // The handle is captured by reference because it is assigned only after the callback has been
  // built.
  selfHandle = Move(self, 10, 1).OnUpdate([&] { selfHandle.Kill(); }).OnComplete(selfDone.Fn());
  Step(0.5f);
  EXPECT_EQ(later.v, 0);  // killed before its turn in this update
  EXPECT_FALSE(laterHandle.IsActive());
  EXPECT_FALSE(selfHandle.IsActive());
  EXPECT_EQ(selfDone.n, 0);

  // Outside Update too: a setter that kills its own tween.
  Box<float> g;
  TweenHandle gh;
  gh = Tweens::To(g.Get(), [&](float x) { g.v = x; gh.Kill(); }, 10, 1);
  // Goto calls the setter, which stores 5 and then kills the tween in the middle of the call.
  gh.Goto(0.5f);
  EXPECT_FALSE(gh.IsActive());
  EXPECT_FLOAT_EQ(g.v, 5);

  // Clears everything while the update is still walking through the tweens, including the one
  // whose callback is running.
  Move(rest, 10, 1).OnStart([] { Tweens::KillAll(); });
  Move(rest, 10, 1);
  Step(0.5f);
  EXPECT_EQ(Tweens::ActiveCount(), 0);
  Step(0.5f);  // and the pool still works
  Move(rest, 20, 1);
  Step(0.5f);
  // Half of 20 counted from 0, so the two killed tweens wrote nothing to this value.
  EXPECT_FLOAT_EQ(rest.v, 10);
}

TEST_F(TweenTest, SteadyStateTweensDoNotAllocate) {
  // Makes room in advance, so the pool need not grow while allocations are counted.
  Tweens::Reserve(64);
  Box<float> values[16];
  Box<Vector3> shaken;
  Counter done;
  auto cycle = [&] {
    for (Box<float>& b : values) {
      Move(b, 1, 0.1f).SetEase(Ease::OutBack).SetDelay(0.05f).SetTarget(&b).OnComplete(done.Fn());
    }
    Tweens::Shake(shaken.Get(), shaken.Set(), 0.1f, 1.0f, 30);
    Tweens::DelayedCall(0.1f, done.Fn());
    Move(values[0], 2, 1).SetTarget(&shaken);
    // A target need not be the value driven: this removes the tween on values[0] tagged just
    // above, so an early kill is measured too.
    Tweens::Kill(&shaken);
    Step(0.05f, 4);
  };
  // The first round may still allocate as buffers grow, so counting starts after it.
  cycle();
  ASSERT_EQ(Tweens::ActiveCount(), 0);
  const auto before = test::AllocCount();
  cycle();
  cycle();
  EXPECT_EQ(test::AllocCount() - before, 0u);
  // Sixteen tweens and one delayed call finish in each of three rounds.
  EXPECT_EQ(done.n, 3 * 17);
}

TEST_F(TweenTest, SequenceChainsTweensThatReadTheirStartWhenReached) {
  Box<float> b;
  Counter called, done;
  Sequence seq = Tweens::NewSequence();
  // The timeline is a move from 0 to 1 s, a gap until 1.5 s with the callback at its end, then a
  // move until 2.5 s.
  seq.Append(Move(b, 1, 1)).AppendInterval(0.5f).AppendCallback(called.Fn()).Append(Move(b, 3, 1));
  seq.OnComplete(done.Fn());
  EXPECT_FLOAT_EQ(seq.Duration(), 2.5f);
  // Tweens placed in a sequence are no longer counted by themselves.
  EXPECT_EQ(Tweens::ActiveCount(), 1);
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 0.5f);
  Step(0.75f);
  EXPECT_FLOAT_EQ(b.v, 1);
  EXPECT_EQ(called.n, 0);
  Step(0.25f);
  EXPECT_EQ(called.n, 1);
  Step(0.5f);
  // At 2 s the second move is halfway from 1 to 3. Its start was read on arrival; the value at
  // building time, 0, would give 1.5.
  EXPECT_FLOAT_EQ(b.v, 2);
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 3);
  EXPECT_EQ(done.n, 1);
  EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequenceJoinInsertLoopsAndBackwards) {
  Box<float> chain, joined, inserted;
  Counter atStart, rewound;
  Sequence seq = Tweens::NewSequence();
  // One loop lasts 2 s. Join starts together with the tween appended before it, and the insert
  // runs from 0.5 to 1 s without moving what follows.
  seq.Append(Move(chain, 1, 1))
      .Join(Move(joined, 4, 1))
      .Append(Move(chain, 3, 1))
      .Insert(0.5f, Move(inserted, 1, 0.5f))
      .InsertCallback(0, atStart.Fn());
  seq.SetLoops(2).SetAutoKill(false).OnRewind(rewound.Fn());
  Step(0.5f);
  EXPECT_FLOAT_EQ(joined.v, 2);
  EXPECT_EQ(inserted.v, 0);
  Step(0.25f);
  // 0.75 s is halfway through the inserted tween.
  EXPECT_FLOAT_EQ(inserted.v, 0.5f);
  Step(1.75f);  // 0.5 s into the second loop: everything replays from its start
  EXPECT_FLOAT_EQ(chain.v, 0.5f);
  EXPECT_FLOAT_EQ(joined.v, 2);
  EXPECT_EQ(inserted.v, 0);
  EXPECT_EQ(atStart.n, 2);
  Step(1.5f);
  EXPECT_FLOAT_EQ(chain.v, 3);
  EXPECT_TRUE(seq.IsComplete());

  seq.PlayBackwards();
  Step(0.5f);
  // Half a second back from the end at 4 s is 1.5 s into the second loop, halfway from 1 to 3.
  EXPECT_FLOAT_EQ(chain.v, 2);
  Step(3.25f);  // back through the loop boundary to 0.25 s into the first loop
  EXPECT_FLOAT_EQ(chain.v, 0.25f);
  EXPECT_FLOAT_EQ(joined.v, 1);
  // Only 0.25 s remains, so the sequence stops at its start and reports one rewind.
  Step(0.5f);
  EXPECT_EQ(chain.v, 0);
  EXPECT_EQ(rewound.n, 1);
  EXPECT_EQ(atStart.n, 2);  // callbacks fire only playing forward
}

TEST_F(TweenTest, KillingASequenceKillsItsContents) {
  Box<float> b;
  auto inner = Move(b, 1, 1);
  Sequence seq = Tweens::NewSequence().Append(inner);
  // Pausing the inner tween has no effect, as its time comes from the sequence and not from the
  // update.
  inner.Pause();  // driven by the sequence only
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 0.5f);
  seq.Kill();
  EXPECT_FALSE(inner.IsActive());
  Step(0.5f);
  EXPECT_FLOAT_EQ(b.v, 0.5f);
}

}  // namespace
}  // namespace sg
