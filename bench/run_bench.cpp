// The steady-state frame of an auto-play run on headless: the real scene,
// the pilot steering, runs ending and starting again by themselves. Prints
// the frame time, the physics step time, heap allocations per frame after
// warm-up, and the pool's size sampled once a minute of game time.
//
//   run_bench [minutes]   (default 10)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/modules.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/dev/AutoPlayDriver.h"
#include "game/world/GameObjectManager.h"
#include "support/alloc_counter.h"

using namespace sg;

namespace {
double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}
}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (minutes <= 0) minutes = 10;
  Log::SetEchoToStderr(false);
  auto dir = std::filesystem::temp_directory_path() / "sg-bench-run";
  std::filesystem::remove_all(dir);
  EngineOptions o;
  o.headless = true;
  o.autoplay = true;
  o.dataDir = dir.string();
  o.contentDir = SKYGLIDE_SOURCE_DIR "/content";
  o.seed = 7;
  o.seedGiven = true;
  Engine engine;
  std::string err;
  if (!engine.Init(o, platform::CreateNullBackend(), err)) {
    std::fprintf(stderr, "run_bench: %s\n", err.c_str());
    return 1;
  }
  app::Modules modules;
  if (!modules.Attach(engine, err)) {
    std::fprintf(stderr, "run_bench: %s\n", err.c_str());
    return 1;
  }
  engine.LoadStartScene();
  PhysicsWorld* physics = modules.Get<PhysicsWorld>();
  const double dt = 1.0 / 60.0;
  const int warmFrames = 60 * 60;  // one minute: start-up, the first runs, the pools filled
  const int frames = static_cast<int>(minutes * 60 * 60);

  for (int i = 0; i < warmFrames; ++i) engine.FrameWithDelta(dt);


  std::vector<double> frameUs, stepUs;
  frameUs.reserve(frames);
  stepUs.reserve(frames);
  std::vector<int> poolSamples;
  std::vector<long long> allocFramesPerMinute;
  long long allocFrames = 0, allocs = 0;
  long long lastStep = Time::fixedStepCount();
  for (int i = 0; i < frames; ++i) {
    std::size_t a0 = test::AllocCount();
    auto t0 = std::chrono::steady_clock::now();
    engine.FrameWithDelta(dt);
    auto t1 = std::chrono::steady_clock::now();
    std::size_t a1 = test::AllocCount();
    frameUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    if (Time::fixedStepCount() != lastStep && physics) stepUs.push_back(physics->lastStepSeconds() * 1e6);
    lastStep = Time::fixedStepCount();
    if (i % (60 * 60) == 0) allocFramesPerMinute.push_back(0);
    if (a1 != a0) {
      ++allocFramesPerMinute.back();
      ++allocFrames;
      allocs += static_cast<long long>(a1 - a0);
    }
    if (i % (60 * 60) == 0)
      if (GameObjectManager* pool = GameObjectManager::Instance()) {
        auto f = pool->GetFigures();
        poolSamples.push_back(f.free + f.handedOut);
      }
  }
  int runs = 0;
  if (Scene* s = Scene::Current())
    if (auto* d = s->FindObjectOfType<AutoPlayDriver>()) runs = d->runsCompleted;

  std::printf("run_bench: %.1f min of auto-play after 1 min warm-up, %d runs finished\n", minutes, runs);
  std::printf("  frame: median %.1f us, p99 %.1f us, max %.1f us\n", Percentile(frameUs, 0.5),
              Percentile(frameUs, 0.99), Percentile(frameUs, 1.0));
  std::printf("  physics step: median %.1f us, p99 %.1f us\n", Percentile(stepUs, 0.5), Percentile(stepUs, 0.99));
  std::printf("  heap allocations: %lld in %lld of %d frames\n", allocs, allocFrames, frames);
  std::printf("  frames with allocations per minute:");
  for (long long n : allocFramesPerMinute) std::printf(" %lld", n);
  std::printf("\n  pool instances per minute:");
  for (int n : poolSamples) std::printf(" %d", n);
  std::printf("\n");
  modules.Detach(engine);
  engine.Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
