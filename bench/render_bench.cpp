// Render-side cost. Headless (no GL): a frame of the showcase world (particles,
// animator, transforms), a 500-particle step and an animator step, with heap
// allocations per iteration. Then, when the desktop program sits next to this
// one and a display (or xvfb-run) is there, a 600-frame window run of the
// showcase whose renderer prints draw calls and milliseconds per frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/animation/animator.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/render/particle_system.h"
#include "engine/resources/prefab.h"
#include "engine/scene/scene.h"
#include "support/alloc_counter.h"
#include "headless_engine.h"

namespace {

using namespace sg;

// All benchmarks here use the same data folder, which the base class deletes at the end, so only
// one such engine may exist at a time.
struct BenchEngine : bench::HeadlessEngine {
  explicit BenchEngine(const char* scene) : HeadlessEngine("render", scene) {}
};

void BM_ShowcaseFrameHeadless(benchmark::State& state) {
  BenchEngine b("Scenes/ShowcaseWorld");
  // Warm-up outside the loop, so that first-use allocations do not count against the steady frame.
  for (int i = 0; i < 120; ++i) b.engine.Frame();
  std::size_t allocs = 0;
  long long frames = 0;
  for (auto _ : state) {
    std::size_t before = test::AllocCount();
    b.engine.Frame();
    allocs += test::AllocCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
  state.counters["renderers"] = static_cast<double>(Renderer::All().size());
}
BENCHMARK(BM_ShowcaseFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_Particles500Step(benchmark::State& state) {
  BenchEngine b("");
  auto* ps = GameObject::Create("fx")->AddComponent<ParticleSystem>();
  // The system is stopped while its settings change and started again with Play().
  ps->Stop(true);
  // 500 particles a second living one second settle at about 500 alive. The limit of 600 stays
  // above that, so it does not hold back emission.
  ps->startLifetime = 1.0f;
  ps->emissionRate = 500;
  ps->maxParticles = 600;
  ps->gravityModifier = 0.5f;
  ps->Play();
  // 120 steps of 1/60 s are two seconds, twice the lifetime, so particles are dying as fast as
  // they appear when timing starts.
  for (int i = 0; i < 120; ++i) ps->Simulate(1.0f / 60.0f);
  std::size_t allocs = 0;
  long long steps = 0;
  for (auto _ : state) {
    std::size_t before = test::AllocCount();
    ps->Simulate(1.0f / 60.0f);
    allocs += test::AllocCount() - before;
    ++steps;
  }
  // Shows whether the load was really near 500 particles; a much lower number makes the step time
  // incomparable.
  state.counters["particles"] = ps->particleCount();
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_Particles500Step)->Unit(benchmark::kMicrosecond);

void BM_AnimatorStep(benchmark::State& state) {
  BenchEngine b("");
  // Each key is a time followed by three values: [0.5,0,1,0] puts A at (0, 1, 0) after half a
  // second. The curve paths name the children, so renaming a child means changing its path too.
  // Nothing here sets the Go trigger, so the loop does not measure the change from Idle to Run.
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({"name": "M", "children": [{"name": "A"}, {"name": "B"}],
    "components": [{"type": "Animator", "parameters": [{"name": "Go", "type": "Trigger"}, {"name": "V", "type": "Float"}],
      "states": [{"name": "Idle", "motion": {"length": 1, "curves": [
                   {"path": "A", "property": "position", "keys": [[0,0,0,0],[0.5,0,1,0],[1,0,0,0]]},
                   {"path": "B", "property": "rotation", "keys": [[0,0,0,0],[1,0,360,0]]}]}},
                 {"name": "Run", "motion": {"length": 0.5, "curves": [
                   {"path": "A", "property": "scale", "keys": [[0,1,1,1],[0.5,1,2,1]]}]}}],
      "transitions": [{"from": "Idle", "to": "Run", "duration": 0.1, "conditions": [{"parameter": "Go", "mode": "If"}]},
                      {"from": "Run", "to": "Idle", "conditions": [{"parameter": "V", "mode": "Less", "threshold": 0}]}]}]})"),
                                 "Bench/M");
  Animator* anim = Instantiate(prefab)->GetComponent<Animator>();
  // The animator is stepped directly, without engine frames, so only its own work is timed.
  for (int i = 0; i < 10; ++i) anim->Step(1.0f / 60.0f);
  std::size_t allocs = 0;
  long long steps = 0;
  for (auto _ : state) {
    std::size_t before = test::AllocCount();
    anim->Step(1.0f / 60.0f);
    allocs += test::AllocCount() - before;
    ++steps;
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
}
BENCHMARK(BM_AnimatorStep)->Unit(benchmark::kNanosecond);

// Runs the real program as a child process and passes on its figures. It is no registered
// benchmark, and a failure here only prints a message.
void RunWindowShowcase(const char* argv0) {
  std::filesystem::path desktop = std::filesystem::absolute(argv0).parent_path() / "skyglide";
  if (!std::filesystem::exists(desktop)) {
    std::printf("window run: skipped (no %s)\n", desktop.c_str());
    return;
  }
  // Without a display the command goes through xvfb-run, where -a picks a free server number.
  std::string prefix = std::getenv("DISPLAY") ? "" : "xvfb-run -a -s \"-screen 0 540x960x24\" ";
  // The quotes keep a path with spaces in one piece. 2>&1 is needed because popen reads standard
  // output only, and lines written to standard error would miss the filter below.
  std::string cmd = prefix + "\"" + desktop.string() +
                    "\" --scene Scenes/ShowcaseWorld --frames 600 --data-dir /tmp/sg-render-bench-window 2>&1";
  // popen starts a shell, so a missing xvfb-run does not fail here; it shows later as a run
  // without figures.
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    std::printf("window run: cannot start %s\n", cmd.c_str());
    return;
  }
  char line[512];
  bool seen = false;
  // Reads until the child closes its output, even after the figures were seen, so the child cannot
  // block on a full pipe.
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    if (s.find("Render: ") != std::string::npos || s.find("desktop: ") != std::string::npos) {
      std::fputs(line, stdout);
      // Only the draw call line counts as a result; other matching lines are printed but do not
      // suppress the message below.
      seen = seen || s.find("draw_calls_per_frame") != std::string::npos;
    }
  }
  int rc = pclose(p);
  if (!seen) std::printf("window run: no renderer figures (exit %d)\n", rc);
}

}  // namespace

// Written out instead of BENCHMARK_MAIN() because the window run has to follow the benchmarks.
// Initialize() takes its own flags out of argv, and whatever is left over ends the program with 1
// before anything is measured.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  RunWindowShowcase(argv[0]);
  return 0;
}
