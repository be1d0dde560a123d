// The steady-state frame of an auto-play run on headless: the real scene,
// the pilot steering, runs ending and starting again by themselves. Start-up
// (the title, the pool filling) is played until the first run starts; every
// frame after that is measured, run boundaries included. Prints the frame
// time, the worst frames with the state they were in, the physics step time,
// heap allocations per frame, and the pool's size once a minute of game time.
//
//   run_bench [minutes] [seed]   (defaults 10, 7)
//   SG_ALLOC_TRACE=1 run_bench 2   also prints who allocated in measured frames
//                                  (or run_bench 2 --trace; stacks on stderr, bench/alloc_trace.py)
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
#include "alloc_trace.h"
#include "game/game_flow/GameController.h"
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
  o.seed = argc > 2 && std::atoi(argv[2]) > 0 ? static_cast<uint64_t>(std::atoi(argv[2])) : 7;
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
  const int frames = static_cast<int>(minutes * 60 * 60);

  // Start-up: until the first run starts (at most five minutes).
  auto inRun = [] {
    Scene* s = Scene::Current();
    GameController* gc = s ? s->FindObjectOfType<GameController>(true) : nullptr;
    return gc && gc->gameState.Value() == GameState::Ingame;
  };
  int startFrames = 0;
  std::size_t startAllocs = test::AllocCount();
  while (!inRun() && startFrames < 5 * 60 * 60) {
    engine.FrameWithDelta(dt);
    ++startFrames;
  }
  startAllocs = test::AllocCount() - startAllocs;
  if (!inRun()) {
    std::fprintf(stderr, "run_bench: no run started in %d frames\n", startFrames);
    return 1;
  }
  GameController* gc = Scene::Current()->FindObjectOfType<GameController>(true);
  // node does not pass the environment to WebAssembly: --trace as well.
  bool trace = std::getenv("SG_ALLOC_TRACE") != nullptr;
  for (int i = 1; i < argc; ++i) trace = trace || std::string(argv[i]) == "--trace";

  struct Worst {
    double us;
    int frame;
    GameState state;
  };
  std::vector<Worst> worst;
  std::vector<double> frameUs, stepUs;
  frameUs.reserve(frames);
  stepUs.reserve(frames);
  std::vector<int> poolSamples;
  std::vector<long long> allocFramesPerMinute;
  long long allocFrames = 0, allocs = 0;
  long long lastStep = Time::fixedStepCount();
  if (trace) bench::AllocTrace::Get().Arm(0);
  for (int i = 0; i < frames; ++i) {
    GameState before = gc->gameState.Value();
    if (trace) bench::AllocTrace::Get().SetFrame(i, static_cast<int>(before));
    std::size_t a0 = test::AllocCount();
    auto t0 = std::chrono::steady_clock::now();
    engine.FrameWithDelta(dt);
    auto t1 = std::chrono::steady_clock::now();
    std::size_t a1 = test::AllocCount();
    double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    frameUs.push_back(us);
    if (worst.size() < 6 || us > worst.back().us) {
      if (worst.size() == 6) worst.pop_back();
      worst.push_back({us, i, before});
      std::sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) { return a.us > b.us; });
    }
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
  if (trace) bench::AllocTrace::Get().Disarm();
  int runs = 0;
  if (Scene* s = Scene::Current())
    if (auto* d = s->FindObjectOfType<AutoPlayDriver>()) runs = d->runsCompleted;

  std::printf("run_bench: %.1f min of auto-play from the first run's start, %d runs finished\n", minutes, runs);
  std::printf("  start-up: %d frames to the first run, %zu heap allocations\n", startFrames, startAllocs);
  std::printf("  frame: median %.1f us, p99 %.1f us, max %.1f us\n", Percentile(frameUs, 0.5),
              Percentile(frameUs, 0.99), Percentile(frameUs, 1.0));
  std::printf("  worst frames:");
  for (const Worst& w : worst) std::printf(" %.0f us (frame %d, state %d)", w.us, w.frame, static_cast<int>(w.state));
  std::printf("\n");
  std::printf("  physics step: median %.1f us, p99 %.1f us\n", Percentile(stepUs, 0.5), Percentile(stepUs, 0.99));
  std::printf("  heap allocations: %lld in %lld of %d frames\n", allocs, allocFrames, frames);
  std::printf("  frames with allocations per minute:");
  for (long long n : allocFramesPerMinute) std::printf(" %lld", n);
  std::printf("\n  pool instances per minute:");
  for (int n : poolSamples) std::printf(" %d", n);
  std::printf("\n");
  if (trace) bench::AllocTrace::Get().Report(stderr);
  modules.Detach(engine);
  engine.Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
