/*
 * Checks a ParticleSystem's particle counts, playing state and positions against figures worked
 * out by hand. Make builds each system, and time then advances in one of two ways: Frames runs
 * engine frames, where the time scale applies, while Simulate steps one system by a given number
 * of seconds. Systems made with playOnAwake false get their remaining fields before Play or Emit.
 */
#include <gtest/gtest.h>

#include "engine/render/particle_system.h"
#include "engine/time/time.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class ParticleTest : public EngineTest {
 protected:
  ParticleSystem* Make(bool playOnAwake, float rate, float lifetime) {
    // Fields are set before Awake through a subclass constructor, as a prefab would.
    struct Configured : ParticleSystem {
      Configured(bool play, float r, float life) {
        playOnAwake = play;
        emissionRate = r;
        startLifetime = life;
      }
    };
    return GameObject::Create("fx")->AddComponent<Configured>(playOnAwake, rate, lifetime);
  }
};

TEST_F(ParticleTest, CountFollowsRateAndLifetimeInGameTime) {
  ParticleSystem* ps = Make(true, 20, 1.0f);
  EXPECT_TRUE(ps->isPlaying());
  Frames(30, 1.0 / 60.0);  // half a second at 20 per second
  EXPECT_NEAR(ps->particleCount(), 10, 1);
  Frames(90, 1.0 / 60.0);  // past one lifetime: births and deaths balance
  EXPECT_NEAR(ps->particleCount(), 20, 1);
  // Paused game time emits and ages nothing.
  int before = ps->particleCount();
  Time::SetTimeScale(0);
  Frames(60);
  EXPECT_EQ(ps->particleCount(), before);
  // The scale is static state; the check above is an EXPECT, so even a failure reaches this reset.
  Time::SetTimeScale(1);
}

TEST_F(ParticleTest, StopEndsEmissionAndLetsParticlesDie) {
  ParticleSystem* ps = Make(true, 50, 0.5f);
  Frames(30);
  ASSERT_GT(ps->particleCount(), 0);
  ps->Stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->IsAlive());
  // The youngest particle has up to 0.5 s left, so 15 frames must take less than that and all 35
  // at least that: a frame step between about 1/70 and 1/30 s.
  Frames(15);
  EXPECT_GT(ps->particleCount(), 0) << "live particles finish their lives";
  Frames(20);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->IsAlive());

  ps->Play();
  Frames(10);
  ASSERT_GT(ps->particleCount(), 0);
  ps->Stop(true);
  EXPECT_EQ(ps->particleCount(), 0) << "Stop with clear removes them at once";
}

TEST_F(ParticleTest, OneShotBurstsFireOnceAndTheSystemEnds) {
  ParticleSystem* ps = Make(false, 0, 5.0f);
  ps->looping = false;
  ps->duration = 1.0f;
  ps->bursts = {{0.0f, 12}, {0.5f, 8}};
  Frames(10);
  EXPECT_EQ(ps->particleCount(), 0) << "not played on awake";
  ps->Play();
  ps->Simulate(0.1f);
  EXPECT_EQ(ps->particleCount(), 12);
  // The clock goes 0.1, 0.6, 1.1: past the burst at 0, then the one at 0.5 (12 + 8 = 20), then the
  // duration. The 5 s lifetime keeps every particle counted.
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->Simulate(0.5f);
  EXPECT_FALSE(ps->isPlaying()) << "a one-shot system stops after its duration";
  EXPECT_EQ(ps->particleCount(), 20);

  // Looping systems fire their bursts again each cycle.
  ParticleSystem* loop = Make(false, 0, 10.0f);
  loop->duration = 1.0f;
  loop->bursts = {{0.25f, 5}};
  loop->Play();
  // Three seconds make three one-second cycles of 5 particles, and none reaches its 10 s lifetime.
  for (int i = 0; i < 30; ++i) loop->Simulate(0.1f);
  EXPECT_EQ(loop->particleCount(), 15);
  loop->maxParticles = 16;
  loop->Emit(10);
  EXPECT_EQ(loop->particleCount(), 16) << "the cap holds";
}

TEST_F(ParticleTest, GravityPullsAndWorldSpaceStartsAtTheEmitter) {
  ParticleSystem* ps = Make(false, 0, 10.0f);
  ps->transform()->SetPosition({5, 0, 0});
  ps->startSpeed = 0;
  ps->shapeRadius = 0;
  ps->gravityModifier = 1;
  ps->Emit(1);
  ASSERT_EQ(ps->particleCount(), 1);
  EXPECT_NEAR(ps->WorldPosition(ps->particles()[0]).x, 5.0f, 1e-5);
  // Moving the emitter after the birth tells the spaces apart: a particle that followed it would
  // read x = 0.
  ps->transform()->SetPosition({0, 0, 0});
  for (int i = 0; i < 10; ++i) ps->Simulate(0.1f);
  Vector3 p = ps->WorldPosition(ps->particles()[0]);
  EXPECT_NEAR(p.x, 5.0f, 1e-5) << "world-space particles stay where they were born";
  EXPECT_LT(p.y, -4.0f);
}

}  // namespace
}  // namespace sg::test
