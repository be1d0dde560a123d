// The steady frames of a run on the real scene: the pool was filled before the
// title opened and what a run shows later was made ready at load, so the first
// minutes of the first run build no instance and none of their steady frames
// allocates (bench/run_bench --trace-steady names whoever does).
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/world/GameObjectManager.h"
#include "support/alloc_counter.h"
#include "support/scene_fixture.h"

namespace sg::test {
namespace {

using SteadyRunTest = AutoPlaySceneTest;

TEST_F(SteadyRunTest, TheFirstRunBuildsNoInstanceAndItsSteadyFramesNeverAllocate) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* gc = scene().FindObjectOfType<GameController>();
  ASSERT_NE(gc, nullptr);
  for (int i = 0; i < 60 * 60 && gc->gameState.Value() != GameState::Ingame; ++i) Frames(1);
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame) << "the pilot did not start a run";
  GameObjectManager* pool = GameObjectManager::Instance();
  ASSERT_NE(pool, nullptr);
  long long made = pool->GetFigures().made;

  // Two minutes of the run (or until it ends: this seed falls at 116 s). Counted are its steady
  // frames: a second or more after the start, and still in the run after the frame (the frame
  // that ends it opens the continue offer and writes its log lines). The warm-up made what they use
  // (pool instances, sky maps, designs, checkpoint lines); a per-frame allocation or the spawner
  // building blocks is what this catches (before the warm-up: over 200 frames a minute).
  int frames = 0, allocating[2] = {0, 0};
  for (; frames < 2 * 60 * 60 && gc->gameState.Value() == GameState::Ingame; ++frames) {
    std::size_t before = AllocCount();
    Frames(1);
    bool steady = frames >= 60 && gc->gameState.Value() == GameState::Ingame;
    if (steady && AllocCount() != before) ++allocating[frames / 3600];
  }
  ASSERT_GT(frames, 90 * 60) << "the run ended within a minute and a half";
  // One model may come: a fresh record unlocks its next avatar in this run, and the avatar's
  // new model is made when it changes (the blocks, gems and effects all come from the warm-up).
  EXPECT_LE(pool->GetFigures().made - made, 1) << "the run built instances the warm-up did not make";
  // The first minute's first uses were done at load: the in-run badges and the pause button
  // woke with their panel, the scene's own track pieces have their flash materials and physics,
  // the looping sounds their sources, routines their frames, the band's lists their room.
  EXPECT_EQ(allocating[0], 0) << "steady frames with heap allocations in the run's first minute";
  // The second minute: none. The game service's once-a-minute save and a checkpoint's lines are
  // made without allocating, and the lists a run fills have room from the start.
  EXPECT_EQ(allocating[1], 0) << "steady frames with heap allocations in the run's second minute";
}

}  // namespace
}  // namespace sg::test
