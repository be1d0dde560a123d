// The steady-state frame of an auto-play run on headless: the real scene,
// the pilot steering, runs ending and starting again by themselves. Start-up
// (the title, the pool filling) is played until the first run starts; every
// frame after that is measured, run boundaries included. Prints the frame
// time, the worst frames with the state they were in, the physics step time,
// heap allocations per frame (the main thread's), and the pool's size once a minute of game time.
//
//   run_bench [minutes] [seed]   (defaults 10, 7)
//   SG_ALLOC_TRACE=1 run_bench 2   also prints who allocated in measured frames
//                                  (or run_bench 2 --trace; stacks on stderr, bench/alloc_trace.py)
//   run_bench 20 7 --dump FILE     per-frame state and times, for bench/run_frames.py
//   run_bench 20 --trace-steady    stacks of in-run frames a second or more after a change of
//                                  state only, tagged with their frame index (--by-tag: per frame)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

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
// The thread's own CPU time: on a busy machine the wall clock also counts the time the
// process waited for a core, which is not the frame's cost.
double ThreadCpuUs() {
#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
#else
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
#endif
}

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
  // One folder per process: two benchmarks side by side must not clear each other's data.
  auto dir = std::filesystem::temp_directory_path() / ("sg-bench-run-" + std::to_string(::getpid()));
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
  const char* dump = nullptr;  // --dump FILE: per-frame figures for bench/run_frames.py
  int traceFrom = 0;           // --trace-from N: stacks of measured frames from N on only
  bool traceSteady = false;
  for (int i = 1; i < argc; ++i) {
    trace = trace || std::string(argv[i]) == "--trace";
    if (std::string(argv[i]) == "--trace-steady") trace = traceSteady = true;
    if (std::string(argv[i]) == "--dump" && i + 1 < argc) dump = argv[i + 1];
    if (std::string(argv[i]) == "--trace-from" && i + 1 < argc) {
      trace = true;
      traceFrom = std::atoi(argv[i + 1]);
    }
  }

  struct Worst {
    double us;
    int frame;
    GameState state;
  };
  std::vector<Worst> worst;
  std::vector<double> frameUs, stepUs, cpuUs;
  cpuUs.reserve(frames);
  std::vector<GameState> frameState;
  frameState.reserve(frames);
  std::vector<unsigned> frameAllocs;
  frameAllocs.reserve(frames);
  frameUs.reserve(frames);
  stepUs.reserve(frames);
  std::vector<int> poolSamples;
  std::vector<long long> allocFramesPerMinute;
  long long allocFrames = 0, allocs = 0;
  long long lastStep = Time::fixedStepCount();
  if (trace && traceFrom <= 0 && !traceSteady) bench::AllocTrace::Get().Arm(0);
  int lastChange = 0;  // the frame whose state differs from the one before it
  for (int i = 0; i < frames; ++i) {
    GameState before = gc->gameState.Value();
    if (i > 0 && before != frameState.back()) lastChange = i;
    frameState.push_back(before);
    if (trace && traceFrom > 0 && i == traceFrom) bench::AllocTrace::Get().Arm(i);
    if (traceSteady) {
      if (before == GameState::Ingame && i - lastChange >= 60) {
        bench::AllocTrace::Get().Arm(i);
        bench::AllocTrace::Get().SetFrame(i, i);
      } else {
        bench::AllocTrace::Get().Disarm();
      }
    } else if (trace) {
      bench::AllocTrace::Get().SetFrame(i, static_cast<int>(before));
    }
    // The frame's own allocations: the file writer's thread may be busy while it runs.
    std::size_t a0 = test::ThreadAllocCount();
    double c0 = ThreadCpuUs();
    auto t0 = std::chrono::steady_clock::now();
    engine.FrameWithDelta(dt);
    auto t1 = std::chrono::steady_clock::now();
    if (traceSteady) bench::AllocTrace::Get().Disarm();
    cpuUs.push_back(ThreadCpuUs() - c0);
    std::size_t a1 = test::ThreadAllocCount();
    frameAllocs.push_back(static_cast<unsigned>(a1 - a0));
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
  // In-run frames a second or more from any change of state, and the frames around the changes
  // (game over, continue, result, title, start), which carry the screens and the saves.
  std::vector<double> steadyUs, boundaryUs, steadyCpu, boundaryCpu;
  size_t worstSteady = 0;
  double worstSteadyCpu = -1;
  std::vector<long long> steadyAllocFramesPerMinute((frameUs.size() + 3599) / 3600, 0);
  {
    std::vector<int> lastChange(frameUs.size(), -1000000), nextChange(frameUs.size(), 1000000);
    for (size_t i = 1; i < frameState.size(); ++i)
      lastChange[i] = frameState[i] != frameState[i - 1] ? static_cast<int>(i) : lastChange[i - 1];
    for (size_t i = frameState.size() - 1; i-- > 0;)
      nextChange[i] = frameState[i] != frameState[i + 1] ? static_cast<int>(i + 1) : nextChange[i + 1];
    for (size_t i = 0; i < frameUs.size(); ++i) {
      // A frame's state is read before it runs: a change it makes shows in the next one.
      bool nearChange = static_cast<int>(i) - lastChange[i] < 60 || nextChange[i] - static_cast<int>(i) <= 60;
      bool steady = frameState[i] == GameState::Ingame && !nearChange;
      (steady ? steadyUs : boundaryUs).push_back(frameUs[i]);
      (steady ? steadyCpu : boundaryCpu).push_back(cpuUs[i]);
      if (steady && frameAllocs[i] != 0) ++steadyAllocFramesPerMinute[i / 3600];
      if (steady && cpuUs[i] > worstSteadyCpu) {
        worstSteadyCpu = cpuUs[i];
        worstSteady = i;
      }
    }
  }
  int runs = 0;
  if (Scene* s = Scene::Current())
    if (auto* d = s->FindObjectOfType<AutoPlayDriver>()) runs = d->runsCompleted;

  std::printf("run_bench: %.1f min of auto-play from the first run's start, %d runs finished\n", minutes, runs);
  std::printf("  start-up: %d frames to the first run, %zu heap allocations\n", startFrames, startAllocs);
  std::printf("  frame: median %.1f us, p99 %.1f us, max %.1f us\n", Percentile(frameUs, 0.5),
              Percentile(frameUs, 0.99), Percentile(frameUs, 1.0));
  std::printf("  in-run frames (%zu, a second or more from a change of state): median %.1f us, p99 %.1f us, "
              "p99.9 %.1f us, max %.1f us\n",
              steadyUs.size(), Percentile(steadyUs, 0.5), Percentile(steadyUs, 0.99), Percentile(steadyUs, 0.999),
              Percentile(steadyUs, 1.0));
  std::printf("  frames around a change of state (%zu): median %.1f us, p99 %.1f us, max %.1f us\n", boundaryUs.size(),
              Percentile(boundaryUs, 0.5), Percentile(boundaryUs, 0.99), Percentile(boundaryUs, 1.0));
  std::printf("  the same in thread CPU time: in-run median %.1f us, p99 %.1f us, p99.9 %.1f us, max %.1f us; "
              "around changes p99 %.1f us, max %.1f us\n",
              Percentile(steadyCpu, 0.5), Percentile(steadyCpu, 0.99), Percentile(steadyCpu, 0.999),
              Percentile(steadyCpu, 1.0), Percentile(boundaryCpu, 0.99), Percentile(boundaryCpu, 1.0));
  {
    std::vector<size_t> order(cpuUs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    size_t top = std::min<size_t>(8, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<long>(top), order.end(),
                      [&](size_t a, size_t b) { return cpuUs[a] > cpuUs[b]; });
    std::printf("  worst frames by CPU time:");
    for (size_t k = 0; k < top; ++k)
      std::printf(" %.0f us (frame %zu, state %d)", cpuUs[order[k]], order[k], static_cast<int>(frameState[order[k]]));
    std::printf("\n");
  }
  if (dump)
    if (std::FILE* f = std::fopen(dump, "w")) {
      for (size_t i = 0; i < cpuUs.size(); ++i)
        std::fprintf(f, "%zu %d %.1f %.1f %u\n", i, static_cast<int>(frameState[i]), frameUs[i], cpuUs[i],
                     frameAllocs[i]);
      std::fclose(f);
    }
  std::printf("  worst in-run frame by CPU time: %.0f us (frame %zu)\n", worstSteadyCpu, worstSteady);
  std::printf("  worst frames:");
  for (const Worst& w : worst) std::printf(" %.0f us (frame %d, state %d)", w.us, w.frame, static_cast<int>(w.state));
  std::printf("\n");
  std::printf("  physics step: median %.1f us, p99 %.1f us\n", Percentile(stepUs, 0.5), Percentile(stepUs, 0.99));
  std::printf("  heap allocations: %lld in %lld of %d frames\n", allocs, allocFrames, frames);
  std::printf("  frames with allocations per minute:");
  for (long long n : allocFramesPerMinute) std::printf(" %lld", n);
  std::printf("\n  in-run frames with allocations per minute:");
  for (long long n : steadyAllocFramesPerMinute) std::printf(" %lld", n);
  std::printf("\n  pool instances per minute:");
  for (int n : poolSamples) std::printf(" %d", n);
  std::printf("\n");
  if (trace) bench::AllocTrace::Get().Report(stderr);
  modules.Detach(engine);
  engine.Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
