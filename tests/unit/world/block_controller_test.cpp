// Checkpoint blocks on the real scene: their list, the fireworks taken from and
// handed back to the pool, the sign, and the blocks' dressing by the game flow.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/resources/prefab.h"
#include "game/audio/SoundController.h"
#include "game/util/NumberRange.h"
#include "game/world/EnvironmentController.h"
#include "game/world/BlockController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class BlockControllerTest : public MainSceneTest {
 protected:
  // A failed ASSERT in here makes the framework skip the test body, so the tests can use both
  // pointers without checking them. They are only borrowed; the game controller's objects own
  // them.
  void SetUp() override {
    MainSceneTest::SetUp();
    blocks = gc->blockController.get();
    ASSERT_NE(blocks, nullptr);
    spawner = blocks->scrollController.get();
    ASSERT_NE(spawner, nullptr);
  }
  // A checkpoint block as the spawner would place it: its first child holds the sign.
  GameObject* Checkpoint(const char* name) {
    GameObject* block = GameObject::Create(name, blocks->transform());
    GameObject* first = GameObject::Create("Deck", block->transform());
    // The sign starts switched off, so a sign that shows later must have been turned on by the
    // controller.
    GameObject::Create("Canvas (1)", first->transform())->SetActive(false);
    // Raises the spawner's event by hand; the controller does its work on the block inside this
    // call, so the block must be complete, sign included, before it.
    spawner->onCreate.Invoke(block);
    return block;
  }
  // Returns null when no fireworks are held for the block, which is how the tests see that they
  // were handed back.
  GameObject* FireworksOf(const GameObject* block) {
    for (const auto& [b, fx] : blocks->effectDic)
      if (b == block) return fx.get();
    return nullptr;
  }
  static bool AllMuted(GameObject* fx, bool muted) {
    std::vector<AudioSource*> sources;
    fx->GetComponentsInChildren(sources, true);
    // Fireworks without a sound source count as a failure; otherwise both the muted and the
    // unmuted check would pass on an empty list.
    if (sources.empty()) return false;
    for (AudioSource* a : sources)
      if (a->mute() != muted) return false;
    return true;
  }
  static bool SignShown(GameObject* block) {
    return block->transform()->GetChild(0)->Find("Canvas (1)")->gameObject()->activeSelf();
  }

  BlockController* blocks = nullptr;
  ObjectScrollController* spawner = nullptr;
};

// The expected levels are rebuilt from the templates' own names: each one containing "_CP" adds
// all indices of its name, so a range of 3-5 would add 3, 4 and 5. The controller must hold them
// in ascending order, and its filter for random drawing must leave such templates out.
TEST_F(BlockControllerTest, CheckpointLevelsComeFromTheTemplatesAndAreNeverDrawnAtRandom) {
  std::vector<int> expected;
  for (const auto& p : spawner->PrefabList())
    if (p && p->name().find("_CP") != std::string::npos)
      for (int level : PublicMethod::GetIndex(p->name())) expected.push_back(level);
  std::sort(expected.begin(), expected.end());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(blocks->checkpointDifficultyList, expected);
  ASSERT_TRUE(spawner->CustomRandomPrefab);
  for (const auto& p : spawner->CustomRandomPrefab(spawner->PrefabList()))
    EXPECT_EQ(p->name().find("_CP"), std::string::npos) << p->name();
}

TEST_F(BlockControllerTest, FireworksFollowTheSoundSwitchEachTimeTheyComeFromThePool) {
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  sound->enableSoundEffect = false;
  GameObject* first = Checkpoint("Block_CP_3");
  GameObject* fx = FireworksOf(first);
  ASSERT_NE(fx, nullptr);
  EXPECT_TRUE(AllMuted(fx, true));
  // Stands for the spawner removing the block; the fireworks must leave effectDic and go back to
  // the pool.
  spawner->onDestroy.Invoke(first);
  EXPECT_EQ(FireworksOf(first), nullptr);
  EXPECT_TRUE(blocks->effectDic.empty());

  sound->enableSoundEffect = true;
  GameObject* second = Checkpoint("Block_CP_4");
  GameObject* again = FireworksOf(second);
  // Getting the very same object back is what gives the next check its meaning: it was muted on
  // its first use, so the mute state has to be set on each use and not just when the copy is made.
  ASSERT_EQ(again, fx) << "the pooled copy is used again";
  EXPECT_TRUE(AllMuted(again, false)) << "switched back on, the fireworks are heard";
}

TEST_F(BlockControllerTest, TheSignShowsOnTheFourthCheckpointOnly) {
  std::vector<GameObject*> made;
  for (const char* name : {"A_CP_1", "B_CP_2", "C_CP_3", "D_CP_4", "E_CP_5"}) made.push_back(Checkpoint(name));
  // Counted among the checkpoints already under the track (the scene's own included).
  int before = 0;
  for (Transform* child : blocks->transform()->children())
    if (child->gameObject()->name().find("_CP") != std::string::npos) ++before;
  // The loop above counted the five new blocks as well; taking them off leaves those that the
  // scene already had.
  before -= static_cast<int>(made.size());
  // The position decides, not the number in the name: with none there before, D_CP_4 is the fourth
  // at 0 + 3 + 1, but with one there before it would be C_CP_3.
  for (size_t i = 0; i < made.size(); ++i)
    EXPECT_EQ(SignShown(made[i]), before + static_cast<int>(i) + 1 == 4) << made[i]->name();
}

TEST_F(BlockControllerTest, TestModeLinesUpNewBlocksAndThoseAlreadyPlaced) {
  ASSERT_FALSE(spawner->InstallList().empty());
  gc->testMode = true;
  // Blocks that were placed before the switch are only lined up as frames run, whereas the late
  // block further down is handled at once in onCreate.
  Frames(2);
  for (const Ref<GameObject>& b : spawner->InstallList())
    for (Transform* child : b->transform()->children()) EXPECT_EQ(child->position().x, 0) << b->name();
  GameObject* block = GameObject::Create("Late", blocks->transform());
  GameObject* piece = GameObject::Create("Piece", block->transform());
  piece->transform()->SetPosition({7, -3, 40});
  spawner->onCreate.Invoke(block);
  // Only x is moved to 0; height and depth stay as they were, so the track keeps its shape.
  EXPECT_EQ(piece->transform()->position(), (Vector3{0, -3, 40}));
}

TEST_F(BlockControllerTest, AnUpgradeRaisesTheBlockLevelAndItsEffectGoesAway) {
  GameObject* root = GameObject::Create("UpgradeFx");
  gc->blockUpgradeEffectRoot = root;
  gc->blockUpgradeEffectPrefab = "effect/Prefab/FX_OnLand";
  int level = gc->currentBlockLevel;
  gc->UpgradeBlockItem();
  EXPECT_EQ(gc->currentBlockLevel, level + 1);
  // The effect is created as a child of the root object, so the child count tells whether it is
  // still there.
  EXPECT_EQ(root->transform()->childCount(), 1u);
  Frames(120);  // 2 s: still playing
  EXPECT_EQ(root->transform()->childCount(), 1u);
  // Ten more frames bring the total to about 2.17 s, by which time the effect must have removed
  // itself.
  Frames(10);
  EXPECT_EQ(root->transform()->childCount(), 0u);
  // Without an effect the level still rises.
  gc->blockUpgradeEffectPrefab.clear();
  gc->UpgradeBlockItem();
  EXPECT_EQ(gc->currentBlockLevel, level + 2);
}

TEST_F(BlockControllerTest, TheTitleStartsBothSpawnersOver) {
  gc->GameStart();
  // Far along the track the difficulty has risen, which the ASSERT below confirms; without that, a
  // value of 1 after GotoTitle would prove nothing.
  PlaceAvatar({0, -300, 900});
  Frames(30);
  ASSERT_GT(spawner->CurrentTargetDifficulty(), 1);
  gc->GotoTitle();
  EXPECT_EQ(spawner->CurrentTargetDifficulty(), 1);
  ObjectScrollController* background = gc->environmentController ? gc->environmentController->scrollController.get() : nullptr;
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->CurrentTargetDifficulty(), 1);
}

}  // namespace
}  // namespace sg::test
