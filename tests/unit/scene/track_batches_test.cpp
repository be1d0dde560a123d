// The real scene's run as the renderer groups it: the track's blocks and the gems, each
// with its own material copy, come out as a few instanced draws, not one per piece.
#include <gtest/gtest.h>

#include "engine/app/scene_manager.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_batches.h"
#include "game/game_flow/GameController.h"
#include "game/util/Finder.h"
#include "support/scene_fixture.h"

namespace sg::test {
namespace {

using TrackBatchesTest = AutoPlaySceneTest;

TEST_F(TrackBatchesTest, ARunsBlocksAndGemsDrawInAFewInstancedDraws) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* gc = scene().FindObjectOfType<GameController>();
  ASSERT_NE(gc, nullptr);
  for (int i = 0; i < 60 * 60 && gc->gameState.Value() != GameState::Ingame; ++i) Frames(1);
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame) << "the pilot did not start a run";
  Frames(5 * 60);
  GameObject* camObject = Finder::Find("main camera");
  ASSERT_NE(camObject, nullptr);
  Camera* cam = camObject->GetComponent<Camera>();
  ASSERT_NE(cam, nullptr);

  MeshBatches b;
  b.Collect(*cam);
  size_t draws = b.opaque().size() + b.transparent().size();
  size_t instances = b.instances().size();
  uint32_t opaqueInstances = 0;
  for (const MeshBatch& batch : b.opaque()) opaqueInstances += batch.count;
  RecordProperty("draws", static_cast<int>(draws));
  RecordProperty("instances", static_cast<int>(instances));
  EXPECT_GT(instances, 100u) << "a run shows a long stretch of track";
  EXPECT_LE(draws * 4, instances) << draws << " draws for " << instances << " meshes";
  EXPECT_GT(b.largestBatch(), 30u) << "the deck pieces of one kind share a draw";
  EXPECT_EQ(
      opaqueInstances +
          [&] {
            uint32_t n = 0;
            for (const MeshBatch& batch : b.transparent()) n += batch.count;
            return n;
          }(),
      instances);
}

}  // namespace
}  // namespace sg::test
