#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "support/alloc_counter.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class FixedStepCounter : public Component {
 public:
  int fixed = 0;
  float fixedDelta = 0;
  void FixedUpdate() override {
    ++fixed;
    fixedDelta = Time::deltaTime();
  }
};

using TimeTest = EngineTest;

TEST_F(TimeTest, FixedStepsFollowTheScaledClock) {
  struct Case {
    float timeScale;
    int frames;
    int expectedSteps;
  } cases[] = {
      {1.0f, 60, 50},   // one second of 60 Hz frames = fifty 0.02 s steps
      {0.5f, 60, 25},
      {2.0f, 30, 50},
      {0.0f, 60, 0},    // paused: no steps at all
  };
  for (const Case& c : cases) {
    auto* counter = GameObject::Create("counter")->AddComponent<FixedStepCounter>();
    Time::SetTimeScale(c.timeScale);
    Frames(c.frames);
    EXPECT_EQ(counter->fixed, c.expectedSteps) << "time scale " << c.timeScale;
    if (c.expectedSteps > 0) {
      EXPECT_FLOAT_EQ(counter->fixedDelta, 0.02f);
    }
    DestroyImmediate(counter->gameObject());
  }
}

TEST_F(TimeTest, LongFrameIsClampedToTheMaximumDelta) {
  auto* counter = GameObject::Create("counter")->AddComponent<FixedStepCounter>();
  engine_.FrameWithDelta(5.0);  // a stall: at most 1/3 s of game time
  EXPECT_NEAR(Time::time(), 1.0f / 3.0f, 1e-4);
  EXPECT_EQ(counter->fixed, 16);
}

class Host : public Component {};

struct Trace {
  std::vector<std::string> events;
};

Routine WaitThenMark(Trace* t, double seconds, std::string mark) {
  co_await WaitSeconds(seconds);
  t->events.push_back(mark + "@" + std::to_string(Time::frameCount()));
}

Routine RealWait(Trace* t) {
  co_await WaitRealSeconds(0.49);
  t->events.push_back("real@" + std::to_string(Time::frameCount()));
}

TEST_F(TimeTest, PausedTimeStopsGameWaitsButNotRealOnes) {
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  Trace t;
  Time::SetTimeScale(0);
  host->StartCoroutine(WaitThenMark(&t, 0.09, "game"));
  host->StartCoroutine(RealWait(&t));
  Frames(60);
  EXPECT_EQ(t.events, (std::vector<std::string>{"real@30"}));
  Time::SetTimeScale(1);
  Frames(6);
  // 0.09 s of game time after the pause ends: the sixth frame.
  EXPECT_EQ(t.events.back(), "game@66");
}

Routine Sequence(Trace* t) {
  t->events.push_back("start@" + std::to_string(Time::frameCount()));
  co_await NextFrame();
  t->events.push_back("next@" + std::to_string(Time::frameCount()));
  co_await NextFixedStep();
  t->events.push_back(std::string(Time::inFixedTimeStep() ? "fixed" : "not-fixed") + "@" +
                      std::to_string(Time::frameCount()));
  int checks = 0;
  co_await WaitUntil([&] { return ++checks >= 3; });
  t->events.push_back("until@" + std::to_string(Time::frameCount()));
  co_await WaitThenMark(t, 0, "child");
  t->events.push_back("after-child@" + std::to_string(Time::frameCount()));
}

TEST_F(TimeTest, RoutineWaitsResumeInTheirSlots) {
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  Trace t;
  Frames(1);  // frame 1
  host->StartCoroutine(Sequence(&t));
  Frames(8);
  std::vector<std::string> expected = {
      "start@1",        // runs at once up to its first wait
      "next@2",         // the next frame's routine slot
      "fixed@3",        // 60 Hz frames: frame 2 had no step left over, frame 3 has one
      "until@4",        // checked at the wait, then once per frame: true on its third check
      "child@5",        // a zero wait still yields one frame
      "after-child@5",  // the parent continues as soon as the child ends
  };
  EXPECT_EQ(t.events, expected);
}

Routine Forever(int* ticks) {
  for (;;) {
    ++*ticks;
    co_await NextFrame();
  }
}

TEST_F(TimeTest, RoutineStopsWithItsHost) {
  struct Case {
    const char* what;
    void (*end)(Host*);
  } cases[] = {
      {"destroyed", [](Host* h) { Destroy(h->gameObject()); }},
      {"destroyed at once", [](Host* h) { DestroyImmediate(h->gameObject()); }},
      {"deactivated", [](Host* h) { h->gameObject()->SetActive(false); }},
      {"component destroyed", [](Host* h) { Destroy(h); }},
  };
  for (const Case& c : cases) {
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    int ticks = 0;
    host->StartCoroutine(Forever(&ticks));
    Frames(3);
    EXPECT_EQ(ticks, 4) << c.what;
    c.end(host);
    Frames(3);
    EXPECT_EQ(ticks, 4) << c.what;
    EXPECT_EQ(Routines::RunningCount(), 0) << c.what;
  }
}

TEST_F(TimeTest, StopCoroutineByHandleAndInactiveHost) {
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  int ticks = 0;
  Coroutine h = host->StartCoroutine(Forever(&ticks));
  Frames(1);
  host->StopCoroutine(h);
  host->StopCoroutine(Coroutine{});  // an empty handle stops nothing
  Frames(2);
  EXPECT_EQ(ticks, 2);

  host->gameObject()->SetActive(false);
  Log::Capture cap;
  Coroutine none = host->StartCoroutine(Forever(&ticks));
  EXPECT_FALSE(none);
  EXPECT_EQ(ticks, 2);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, LogLevel::Error);
}

Routine StopsOwnHost(Host* h, int* after) {
  co_await NextFrame();
  DestroyImmediate(h->gameObject());
  ++*after;  // the body may finish its step; it is never resumed again
  co_await NextFrame();
  ++*after;
}

TEST_F(TimeTest, RoutineThatDestroysItsOwnHost) {
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  int after = 0;
  host->StartCoroutine(StopsOwnHost(host, &after));
  Frames(4);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(Routines::RunningCount(), 0);
}

// A routine whose frame is about 800 bytes: its locals live across the wait.
Routine BigFrame(int* done) {
  volatile char scratch[800];
  scratch[0] = 1;
  co_await NextFrame();
  *done += scratch[0];
}

// Reserved at load, routines of a size not yet started (three at a time) start and end in
// the frames after it without allocating.
TEST_F(TimeTest, ReservedRecordsAndFramesLetRoutinesStartWithoutAllocating) {
  Host* host = GameObject::Create("host")->AddComponent<Host>();
  Routines::Reserve(16, 3, 1024);
  int done = 0;
  const size_t before = AllocCount();
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) Routines::Start(host, BigFrame(&done));
    Frames(2);
  }
  EXPECT_EQ(AllocCount(), before);
  EXPECT_EQ(done, 6);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {
TEST(GraphicsTierTest, RendererNamesMapToTiers) {
  struct Case {
    const char* renderer;
    GraphicsTier tier;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", GraphicsTier::Tier1},
      {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", GraphicsTier::Tier1},
      {"Mali-400 MP", GraphicsTier::Tier1},
      {"Adreno (TM) 306", GraphicsTier::Tier1},
      {"Mali-G52 MC2", GraphicsTier::Tier2},
      {"Adreno (TM) 512", GraphicsTier::Tier2},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", GraphicsTier::Tier2},
      {"Adreno (TM) 650", GraphicsTier::Tier3},
      {"Apple GPU", GraphicsTier::Tier3},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", GraphicsTier::Tier3},
      {"WebKit WebGL", GraphicsTier::Tier3},  // a page that hides its GPU
      {"", GraphicsTier::Tier3},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameSettings::TierForRenderer(c.renderer), c.tier) << c.renderer;
}
}  // namespace
}  // namespace sg::test
