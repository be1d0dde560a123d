// Text cost: shaping and laying out the sixteen showcase labels (each in its
// own language) from scratch, and the cached path a label takes every frame
// when nothing changed. Also the whole UI draw list of the showcase canvas.
// Counters: glyphs per iteration and heap allocations per iteration.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/text/text_layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_draw.h"
#include "support/alloc_counter.h"
#include "headless_engine.h"

namespace {

using namespace sg;

// Measures text layout at three levels: direct LayoutText calls, Text components asked again for
// an unchanged layout, and a whole UI draw list. The first two take their labels from one
// tab-separated file through LoadLabels. Each benchmark builds its own engine, does the work once
// untimed, then repeats it in the timed loop. Allocation and shaping counters are read around that
// work, so the results show what a repeat costs rather than a first use.
struct Label {
  TextLanguage lang;
  std::string text;
};

std::vector<Label> LoadLabels() {
  std::vector<Label> out;
  std::ifstream in(SKYGLIDE_SOURCE_DIR "/content/Showcase/labels.txt");
  std::string line;
  while (std::getline(in, line)) {
    size_t tab = line.find('\t');
    TextLanguage lang;
    // A line without a tab or with an unknown language name is skipped. The tab test comes first,
    // so LanguageFromName gets only the part before a tab that was found.
    if (tab == std::string::npos || !TextSettings::LanguageFromName(line.substr(0, tab), lang)) continue;
    out.push_back({lang, line.substr(tab + 1)});
  }
  return out;
}

// Declared first in each benchmark, so it is destroyed last, after the locals that were made while
// the engine was up.
struct BenchEngine : bench::HeadlessEngine {
  BenchEngine() : HeadlessEngine("text") {}
};

TextStyle LabelStyle() {
  TextStyle st;
  st.fontSize = 36;
  st.bestFit = true;
  st.minSize = 18;
  st.hAlign = TextHAlign::Left;
  return st;
}

void BM_ShapeSixteenLabels(benchmark::State& state) {
  BenchEngine be;
  auto labels = LoadLabels();
  std::vector<TextLayout> layouts(labels.size());
  const TextStyle st = LabelStyle();
  // An untimed pass into the same layouts the loop reuses, so first-use work stays out of the
  // figures.
  for (size_t i = 0; i < labels.size(); ++i) LayoutText(labels[i].text, st, {800, 88}, labels[i].lang, layouts[i]);
  size_t glyphs = 0, allocs = 0;
  for (auto _ : state) {
    size_t a0 = test::AllocCount();
    // Reset on each iteration, so the counter reports the glyphs of one pass and not a running
    // sum.
    glyphs = 0;
    for (size_t i = 0; i < labels.size(); ++i) {
      LayoutText(labels[i].text, st, {800, 88}, labels[i].lang, layouts[i]);
      glyphs += layouts[i].glyphs.size();
    }
    allocs = test::AllocCount() - a0;
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.counters["allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_ShapeSixteenLabels)->Unit(benchmark::kMicrosecond);

void BM_CachedSixteenLabels(benchmark::State& state) {
  BenchEngine be;
  auto labels = LoadLabels();
  std::vector<Text*> texts;
  for (auto& l : labels) {
    Text* t = GameObject::Create("label")->AddComponent<Text>();
    t->SetText(l.text);
    t->SetLanguage(l.lang);
    t->SetBestFit(true);
    // Uses the same box as the timed loop; the loop then asks for a layout whose inputs have not
    // changed.
    t->Layout({800, 88});
    texts.push_back(t);
  }
  // Read after the first layouts, so the difference below counts only shaping done in the loop. It
  // covers all iterations together, while allocs keeps just the last one.
  uint64_t shapes0 = TextShapeCount();
  size_t allocs = 0;
  for (auto _ : state) {
    size_t a0 = test::AllocCount();
    for (Text* t : texts) benchmark::DoNotOptimize(t->Layout({800, 88}).glyphs.data());
    allocs = test::AllocCount() - a0;
  }
  state.counters["allocs"] = static_cast<double>(allocs);
  state.counters["reshapes"] = static_cast<double>(TextShapeCount() - shapes0);
}
BENCHMARK(BM_CachedSixteenLabels)->Unit(benchmark::kMicrosecond);

void BM_ShowcaseDrawList(benchmark::State& state) {
  BenchEngine be;
  Screen::SetSize(540, 960);
  auto prefab = Resources::Load<Prefab>("Prefabs_Showcase/Ui");
  if (!prefab) {
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed before the prefab is used.
    state.SkipWithError("Prefabs_Showcase/Ui missing");
    return;
  }
  Instantiate(prefab);
  UiDrawList list;
  BuildUiDrawList(list);  // glyphs rasterised once
  uint64_t shapes0 = TextShapeCount();
  size_t allocs = 0;
  for (auto _ : state) {
    size_t a0 = test::AllocCount();
    BuildUiDrawList(list);
    allocs = test::AllocCount() - a0;
  }
  state.counters["vertices"] = static_cast<double>(list.vertices.size());
  state.counters["batches"] = static_cast<double>(list.batches.size());
  state.counters["reshapes"] = static_cast<double>(TextShapeCount() - shapes0);
  state.counters["allocs"] = static_cast<double>(allocs);
}
BENCHMARK(BM_ShowcaseDrawList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
