// Opening the avatar shop on headless: the real scene on the title, the shop
// opened and closed again and again. Prints the frame times around each
// opening (the opening call with its frame, and the frames of the show
// animation), the worst of them, and the heap allocations per frame while the
// shop stands open after its animation.
//
//   shop_bench [openings]   (default 20)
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
#include "engine/scene/scene.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "support/alloc_counter.h"

using namespace sg;

int main(int argc, char** argv) {
  int openings = argc > 1 ? std::atoi(argv[1]) : 20;
  if (openings <= 0) openings = 20;
  Log::SetEchoToStderr(false);
  auto dir = std::filesystem::temp_directory_path() / "sg-bench-shop";
  std::filesystem::remove_all(dir);
  EngineOptions o;
  o.headless = true;
  o.dataDir = dir.string();
  o.contentDir = SKYGLIDE_SOURCE_DIR "/content";
  o.seed = 7;
  o.seedGiven = true;
  Engine engine;
  std::string err;
  if (!engine.Init(o, platform::CreateNullBackend(), err)) {
    std::fprintf(stderr, "shop_bench: %s\n", err.c_str());
    return 1;
  }
  app::Modules modules;
  if (!modules.Attach(engine, err)) {
    std::fprintf(stderr, "shop_bench: %s\n", err.c_str());
    return 1;
  }
  engine.LoadStartScene();
  const double dt = 1.0 / 60.0;
  auto* gc = engine.scene().FindObjectOfType<GameController>();
  auto* player = engine.scene().FindObjectOfType<PlayerController>();
  for (int i = 0; i < 600 && !(gc && gc->Wired() && IntroPresenter::loadingValue >= 2); ++i) engine.FrameWithDelta(dt);
  if (!gc || !player) {
    std::fprintf(stderr, "shop_bench: the scene has no game controller\n");
    return 1;
  }
  // A player in the middle of the avatars: a full page of unlocked ones and a running mission.
  GameSaveFile::Data().currentAvatarUnlockTID = 12;
  GameSaveFile::Data().currentAvatarTID = 12;
  for (int i = 0; i < 120; ++i) engine.FrameWithDelta(dt);

  using Clock = std::chrono::steady_clock;
  auto us = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
  };
  std::vector<double> openUs, showUs, idleUs;
  openUs.reserve(openings);
  showUs.reserve(openings * 30);
  idleUs.reserve(openings * 120);
  long long idleAllocs = 0, idleAllocFrames = 0, idleFrames = 0;
  for (int k = 0; k < openings; ++k) {
    // The press and its frame: the screen made, wired and shown.
    auto t0 = Clock::now();
    gc->GotoShop(0);
    engine.FrameWithDelta(dt);
    openUs.push_back(us(t0, Clock::now()));
    // The show animation and the avatar's drop-in.
    for (int i = 0; i < 30; ++i) {
      auto t = Clock::now();
      engine.FrameWithDelta(dt);
      showUs.push_back(us(t, Clock::now()));
    }
    // Standing open.
    for (int i = 0; i < 120; ++i) {
      std::size_t a0 = test::AllocCount();
      auto t = Clock::now();
      engine.FrameWithDelta(dt);
      idleUs.push_back(us(t, Clock::now()));
      std::size_t a1 = test::AllocCount();
      ++idleFrames;
      if (a1 != a0) {
        if (std::getenv("SHOP_BENCH_TRACE")) std::printf("  opening %d, open frame %d: %zu allocations\n", k, i, a1 - a0);
        ++idleAllocFrames;
        idleAllocs += static_cast<long long>(a1 - a0);
      }
    }
    if (auto* shop = engine.scene().FindObjectOfType<ShopPresenter>()) shop->PressClose();
    for (int i = 0; i < 60; ++i) engine.FrameWithDelta(dt);
  }
  auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("shop_bench: %d openings\n", openings);
  std::printf("  opening frame (press + frame): median %.0f us, worst %.0f us (first %.0f us)\n", median(openUs),
              worst(openUs), openUs.front());
  std::printf("  show animation frames: median %.0f us, worst %.0f us\n", median(showUs), worst(showUs));
  std::printf("  standing open: median %.0f us, worst %.0f us\n", median(idleUs), worst(idleUs));
  std::printf("  heap allocations while open: %lld in %lld of %lld frames\n", idleAllocs, idleAllocFrames, idleFrames);
  modules.Detach(engine);
  engine.Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
