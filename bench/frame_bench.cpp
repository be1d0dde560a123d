// Frame cost on the headless target: an empty scene, and 1,000 objects with
// 100 running tweens. Prints time per frame and heap allocations per frame
// (after warm-up; the steady state must allocate nothing).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "support/alloc_counter.h"
#include "headless_engine.h"

namespace {

using namespace sg;

// Gives each object a per-frame transform change and a fixed-step callback, so a frame pays for
// both kinds of call.
class Spin : public Component {
 public:
  void Update() override { transform()->Rotate({0, 90 * Time::deltaTime(), 0}); }
  void FixedUpdate() override { ++steps; }
  int steps = 0;
};

struct BenchEngine : bench::HeadlessEngine {
  BenchEngine() : HeadlessEngine("frame") {}
};

void RunFrames(benchmark::State& state, Engine& engine) {
  for (int i = 0; i < 120; ++i) engine.Frame();  // warm-up: pools and lists reach their size
  std::size_t allocs = 0;
  long long frames = 0;
  for (auto _ : state) {
    // Counting just around Frame() keeps allocations made elsewhere in the loop out of the figure.
    std::size_t before = test::AllocCount();
    engine.Frame();
    allocs += test::AllocCount() - before;
    ++frames;
  }
  // An average, not a rate: 5 allocations in 1,000 frames show as 0.005, so even a rare one is
  // visible.
  state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(frames));
  state.counters["frames"] = static_cast<double>(frames);
}

void BM_EmptyFrame(benchmark::State& state) {
  BenchEngine b;
  RunFrames(state, b.engine);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

void BM_Frame1000Objects100Tweens(benchmark::State& state) {
  BenchEngine b;
  GameObject* root = GameObject::Create("blocks");
  // A grid ten wide and a hundred deep under one parent: object 237 sits at x = 7, z = 23.
  for (int i = 0; i < 1000; ++i) {
    GameObject* go = GameObject::Create("block", root->transform());
    go->transform()->SetLocalPosition({static_cast<float>(i % 10), 0, static_cast<float>(i / 10)});
    go->AddComponent<Spin>();
    // Every tenth object gets a tween, 100 in all. Durations run from 0.50 to 0.56 s (object 10:
    // 10 % 7 = 3, so 0.53 s), which spreads the turning points over different frames. Endless
    // loops keep the number of tweens constant while frames are measured.
    if (i % 10 == 0)
      SceneTweens::LocalMove(go->transform(), {0, 3, 0}, 0.5f + 0.01f * static_cast<float>(i % 7))
          .SetRelative(true)
          .SetLoops(-1, LoopType::Yoyo)
          .SetEase(Ease::InOutSine);
  }
  RunFrames(state, b.engine);
  // Read before the engine goes; a value below 100 would mean that tweens ended during the run.
  state.counters["tweens"] = Tweens::ActiveCount();
}
BENCHMARK(BM_Frame1000Objects100Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
