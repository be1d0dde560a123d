// Gems on new blocks, the magnet and the pick-up, over small templates; and
// one auto-play run on the real scene.
#include "game/world/GemController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/world/ObjectScrollController.h"
#include "support/alloc_counter.h"
#include "support/main_scene_fixture.h"
#include "world/world_fixture.h"

namespace sg::test {
namespace {

constexpr const char* kMissingLayouts = "보석 프리팹이 존재하지 않습니다.";

class GemTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    GameSaveFile::ResetGameData();
    savedUpgrades_ = LT_UpgradeTable::dicTable;
    SetGemChance(99);
    Write("Prefabs_Ingame/Jewelry/yellow_gem", R"({"name": "yellow_gem", "tag": "Gem"})");
    Write("effect/Prefab/FX_gem_get",
          R"({"name": "FX_gem_get", "children": [{"name": "Burst", "components": [
               {"type": "ParticleSystem", "looping": false, "playOnAwake": false, "bursts": [{"time": 0, "count": 4}]}]}]})");
    // Two slots under the holder, which is itself moved and turned: slots are in the layout's frame.
    Write("Prefabs_Ingame/Jewelry/Pair_2-4", R"({"name": "Pair_2-4", "transform": {"position": [50, 50, 50]},
          "children": [{"name": "Slots", "transform": {"position": [0, 1, 0], "rotation": [0, 90, 0]},
            "children": [{"name": "A", "transform": {"position": [0, 0, 2], "rotation": [0, 0, 30], "scale": [2, 2, 2]}},
                         {"name": "B", "transform": {"position": [0, 0, 4]}}]}]})");
    Write("Prefabs_Ingame/Jewelry/Single_5-9999", R"({"name": "Single_5-9999",
          "children": [{"name": "Slots", "children": [{"name": "A"}]}]})");

    sound = GameObject::Create("Services")->AddComponent<SoundController>();
    gc = GameObject::Create("gamecontroller")->AddComponent<GameController>();
    gc->SetEnabled(false);  // its start-up needs the whole scene; only its counters and state are used
    gc->magneticRange = 1;
    avatarGo = GameObject::Create("player");
    body = avatarGo->AddComponent<Rigidbody>();
    body->SetUseGravity(false);

    spawner = GameObject::Create("blockroot")->AddComponent<ObjectScrollController>();
    spawner->currentDifficulty = 2;  // the level of the block "just placed"; tests set it
    GameObject* go = GameObject::Create("GemController");
    go->SetActive(false);  // fields first, as a prefab would set them, then awake
    gems = go->AddComponent<GemController>();
    gems->gameController = gc;
    gems->avatar = avatarGo;
    gems->avatarBody = body;
    gems->blockSpawner = spawner;
    gems->prefabList = {Resources::Load<Prefab>("Prefabs_Ingame/Jewelry/Pair_2-4"),
                        Resources::Load<Prefab>("Prefabs_Ingame/Jewelry/Single_5-9999")};
    go->SetActive(true);
  }
  void TearDown() override {
    LT_UpgradeTable::dicTable = savedUpgrades_;
    WorldTest::TearDown();
  }
  static void SetGemChance(float percent) {
    LT_UpgradeTable row;
    row.TID = GameSaveFile::Data().currentAvatarTID;
    row.gemGenPercent = percent;
    LT_UpgradeTable::dicTable[row.TID] = row;
  }
  // A block at z with its decks (tagged "Deck") and a non-deck child.
  GameObject* Block(float z, int decks = 1) {
    GameObject* b = GameObject::Create("Block_" + std::to_string(blocks_++));
    b->transform()->SetPosition({0, -12, z});
    for (int i = 0; i < decks; ++i) {
      GameObject* d = GameObject::Create("Deck", b->transform());
      d->SetTag("Deck");
      d->transform()->SetLocalPosition({3.0f * i, 0, 1});
      GameObject::Create("Piece", d->transform())->SetTag("Deck");  // only direct children count
    }
    GameObject::Create("Sign", b->transform());
    return b;
  }
  // A lying gem at `p`, placed through a block so it is the controller's own.
  GameObject* LyingGemAt(Vector3 p) {
    spawner->currentDifficulty = 5;  // Single_5-9999: one slot at the deck's position
    gems->OnBlockCreated(BlockWithDeckAt(p));
    return gems->installGems.back().gem.get();
  }
  GameObject* BlockWithDeckAt(Vector3 p) {
    GameObject* b = Block(200);
    b->transform()->GetChild(0)->SetPosition(p);
    return b;
  }
  // A seed whose first 1..99 draw is `r`.
  static uint64_t SeedDrawing(int r) {
    for (uint64_t s = 1; s < 200000; ++s) {
      Random::InitState(s);
      if (Random::Range(1, 100) == r) return s;
    }
    ADD_FAILURE() << "no seed draws " << r;
    return 1;
  }
  int ActiveGems() const {
    int n = 0;
    for (auto& g : gems->installGems)
      if (g.gem && g.gem->activeSelf()) ++n;
    return n;
  }

  SoundController* sound = nullptr;
  GameController* gc = nullptr;
  GameObject* avatarGo = nullptr;
  Rigidbody* body = nullptr;
  ObjectScrollController* spawner = nullptr;
  GemController* gems = nullptr;

 private:
  std::map<int, LT_UpgradeTable> savedUpgrades_;
  int blocks_ = 0;
};

TEST_F(GemTest, StartOffsetKeepsTheFirstBlocksBare) {
  spawner->currentDifficulty = 2;
  gems->OnBlockCreated(Block(90));
  EXPECT_TRUE(gems->installGems.empty());
  gems->OnBlockCreated(Block(108));
  EXPECT_EQ(gems->installGems.size(), 2u);
}

TEST_F(GemTest, OneDrawPerDeckDecidesAWholeLayout) {
  struct Case {
    int draw;
    float percent;
    bool placed;
  } cases[] = {{1, 30, true}, {30, 30, true}, {31, 30, false}, {99, 30, false},
               {1, 0, false}, {99, 99, true}, {50, 49.5f, false}, {49, 49.5f, true}};
  for (const Case& c : cases) {
    SetGemChance(c.percent);
    gems->installGems.clear();
    GameObject* block = Block(126);
    uint64_t seed = SeedDrawing(c.draw);
    Random::InitState(seed);
    spawner->currentDifficulty = 2;
    gems->OnBlockCreated(block);
    EXPECT_EQ(gems->installGems.size(), c.placed ? 2u : 0u) << "draw " << c.draw << " at " << c.percent << "%";
  }
}

TEST_F(GemTest, SlotsSitOnTheDeckInTheLayoutsFrame) {
  spawner->currentDifficulty = 2;
  GameObject* block = Block(126, 2);
  gems->OnBlockCreated(block);
  ASSERT_EQ(gems->installGems.size(), 4u);  // two decks, two slots each; the sign carries none
  // The holder at (0, 1, 0) turned 90 about y: local +z becomes +x. The layout root's own placement is ignored.
  const Vector3 deck0 = block->transform()->GetChild(0)->position();
  const Vector3 expect[] = {deck0 + Vector3(2, 1, 0), deck0 + Vector3(4, 1, 0)};
  for (int i = 0; i < 2; ++i) {
    GameObject* g = gems->installGems[i].gem.get();
    ASSERT_TRUE(g);
    EXPECT_NEAR(Vector3::Distance(g->transform()->position(), expect[i]), 0, 1e-4f) << i;
    EXPECT_EQ(g->name(), "Pair_2-4");
    EXPECT_TRUE(g->activeSelf());
    EXPECT_TRUE(g->CompareTag("Gem"));
  }
  EXPECT_NEAR(gems->installGems[0].gem->transform()->localScale().x, 2, 1e-5f);
  Vector3 e = gems->installGems[0].gem->transform()->eulerAngles();
  EXPECT_NEAR(e.y, 90, 1e-3f);
  EXPECT_NEAR(e.z, 30, 1e-3f);
  // The second deck three to the right.
  EXPECT_NEAR(gems->installGems[2].gem->transform()->position().x, expect[0].x + 3, 1e-4f);
}

TEST_F(GemTest, LayoutsFollowTheSpawnersLevelWithoutWrapping) {
  struct Case {
    int level;
    size_t gems;  // Pair gives two, Single one
  } cases[] = {{2, 2}, {4, 2}, {5, 1}, {40, 1}, {9999, 1}, {1, 2 + 1}};  // level 1: no layout, all of them
  for (const Case& c : cases) {
    spawner->currentDifficulty = c.level;
    gems->installGems.clear();
    Random::InitState(SeedDrawing(1));
    gems->OnBlockCreated(Block(200));
    EXPECT_EQ(gems->currentDifficulty, c.level);
    if (c.level == 1) {
      EXPECT_EQ(gems->currentPrefabList.size(), 2u);
    } else {
      EXPECT_EQ(gems->installGems.size(), c.gems) << "level " << c.level;
    }
  }
}

TEST_F(GemTest, NoLayoutAtAllLogsForEveryBlock) {
  gems->prefabList.clear();
  Log::Capture log;
  spawner->currentDifficulty = 3;
  gems->OnBlockCreated(Block(126));
  gems->OnBlockCreated(Block(144));
  EXPECT_EQ(log.Count(kMissingLayouts), 2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, kMissingLayouts));
  EXPECT_TRUE(gems->installGems.empty());
}

TEST_F(GemTest, CaughtWithinTheMagnetRangeOnly) {
  avatarGo->transform()->SetPosition({0, 0, 300});
  GameObject* inside = LyingGemAt({1.0f, 0, 300});
  GameObject* outside = LyingGemAt({0, -1.01f, 300});
  gems->MagnetStep(0.02f);  // standing still: caught gems hang where they are
  ASSERT_EQ(gems->playerGems.size(), 1u);
  EXPECT_EQ(gems->playerGems[0].get(), inside);
  ASSERT_EQ(gems->installGems.size(), 1u);
  EXPECT_EQ(gems->installGems[0].gem.get(), outside);
  EXPECT_NEAR(inside->transform()->position().x, 1.0f, 1e-6f);
  EXPECT_EQ(gc->gemCount, 0);
}

TEST_F(GemTest, PullScalesWithHerSpeedAndANearGemArrives) {
  gc->magneticRange = 5;
  const int wallet = GameSaveFile::Data().gemCount;
  avatarGo->transform()->SetPosition({0, 0, 300});
  body->SetVelocity({0, 0, 20});
  GameObject* far = LyingGemAt({0, 0, 304});
  GameObject* near = LyingGemAt({0, 0.59f, 300});
  gems->MagnetStep(0.02f);
  // 20 * 1.5 * 0.02 = 0.6 a step, toward her position.
  EXPECT_NEAR(far->transform()->position().z, 303.4f, 1e-4f);
  ASSERT_EQ(gems->playerGems.size(), 1u);
  EXPECT_FALSE(near->activeSelf());
  EXPECT_EQ(gc->gemCount, 1);
  EXPECT_EQ(GameSaveFile::Data().gemCount, wallet + 1);
  EXPECT_GT(sound->soundEffectLastPlayTime, -1.0f) << "the pick-up sound played";
  // The sparkle plays under her and goes back to the pool three seconds later.
  auto fx = Resources::Load<Prefab>("effect/Prefab/FX_gem_get");
  EXPECT_EQ(pool->GetActiveGameObjectCount(fx), 1);
  ASSERT_EQ(avatarGo->transform()->childCount(), 1);
  EXPECT_TRUE(avatarGo->transform()->GetChild(0)->gameObject()->GetComponentInChildren<ParticleSystem>()->isPlaying());
  body->SetVelocity({});
  Frames(170);  // 2.83 s
  EXPECT_EQ(pool->GetActiveGameObjectCount(fx), 1);
  Frames(12);
  EXPECT_EQ(pool->GetActiveGameObjectCount(fx), 0);

  // The rest of the way: six more steps bring the far gem in, not five.
  body->SetVelocity({0, 0, 20});
  for (int i = 0; i < 5; ++i) gems->MagnetStep(0.02f);
  EXPECT_EQ(gc->gemCount, 1);
  gems->MagnetStep(0.02f);
  EXPECT_EQ(gc->gemCount, 2);
  EXPECT_EQ(GameSaveFile::Data().gemCount, wallet + 2);
  EXPECT_TRUE(gems->playerGems.empty());
}

TEST_F(GemTest, MagnetRunsOnlyInARunWhileEnabled) {
  gc->magneticRange = 5;
  avatarGo->transform()->SetPosition({0, 0, 300});
  LyingGemAt({0, 1, 300});
  Frames(3);  // state Title
  EXPECT_EQ(gems->playerGems.size(), 0u);
  gc->gameState.SetValue(GameState::Ingame);
  gems->SetEnabled(false);
  Frames(3);
  EXPECT_EQ(gems->playerGems.size(), 0u);
  gems->SetEnabled(true);
  Frames(3);
  EXPECT_EQ(gems->playerGems.size(), 1u);
}

TEST_F(GemTest, GemsLeaveWithTheirBlockButCaughtOnesStay) {
  gc->magneticRange = 1;
  spawner->currentDifficulty = 2;
  GameObject* first = Block(126);
  GameObject* second = Block(144);
  gems->OnBlockCreated(first);   // gems at z 129 and 131
  gems->OnBlockCreated(second);  // at 147 and 149
  ASSERT_EQ(gems->installGems.size(), 4u);
  avatarGo->transform()->SetPosition(gems->installGems[3].gem->transform()->position() + Vector3(0, 0.5f, 0));
  gems->MagnetStep(0.02f);  // standing beside the last one: caught, hanging
  ASSERT_EQ(gems->playerGems.size(), 1u);

  gems->OnBlockDestroyed(first);
  EXPECT_EQ(gems->installGems.size(), 1u);  // its own gems go, though they lie ahead of its origin
  gems->OnBlockDestroyed(second);
  EXPECT_TRUE(gems->installGems.empty());
  EXPECT_EQ(gems->playerGems.size(), 1u);
  EXPECT_TRUE(gems->playerGems[0]->activeSelf());
  auto gem = Resources::Load<Prefab>("Prefabs_Ingame/Jewelry/yellow_gem");
  EXPECT_EQ(pool->GetActiveGameObjectCount(gem), 1);
  EXPECT_EQ(pool->GetCacheCount(gem), 3);
}

TEST_F(GemTest, ASpawnerResetTakesEveryLyingGem) {
  Write("Prefabs_Ingame/BlockInGame/Row_0-99", R"({"name": "Row_0-99", "children": [
          {"name": "Deck", "tag": "Deck", "transform": {"position": [0, 0, 0]}}]})");
  GameObject* root = GameObject::Create("installroot");
  spawner->target = avatarGo;
  spawner->installRoot = root;
  spawner->startOffsetPosition = {0, -12, 26};
  spawner->preloadDistance = 150;
  spawner->prefabList = {Resources::Load<Prefab>("Prefabs_Ingame/BlockInGame/Row_0-99")};
  Frames(2);  // the first step resets the spawner, the frame places rows up to z 170
  ASSERT_FALSE(gems->installGems.empty());
  spawner->Reset();
  EXPECT_TRUE(gems->installGems.empty());
  EXPECT_EQ(pool->GetActiveGameObjectCount(Resources::Load<Prefab>("Prefabs_Ingame/Jewelry/yellow_gem")), 0);
}

TEST_F(GemTest, NoAllocationOncePoolsAreWarm) {
  gc->magneticRange = 100;
  avatarGo->transform()->SetPosition({0, -12, 200});
  body->SetVelocity({0, 0, 2000});  // every caught gem arrives in one step
  auto round = [&](GameObject* block) {
    spawner->currentDifficulty = 2;
    gems->OnBlockCreated(block);
    gems->MagnetStep(0.02f);
    gems->OnBlockDestroyed(block);
  };
  // Effects are handed back by the frame tick: the first rounds warm eight.
  GameObject* a = Block(200, 2);
  GameObject* b = Block(200, 2);
  round(a);
  round(b);
  ASSERT_EQ(gc->gemCount, 8);
  body->SetVelocity({});
  Frames(190);  // the sparkles back in the pool
  body->SetVelocity({0, 0, 2000});
  std::size_t before = AllocCount();
  round(a);
  round(b);
  EXPECT_EQ(AllocCount() - before, 0u);
  EXPECT_EQ(gc->gemCount, 16);
}

// ---- the real scene ----------------------------------------------------------

class GemSceneTest : public MainSceneTest {
 protected:
  void SetUp() override {
    MainSceneTest::SetUp();
    // The start-up loads the tables once per process, and other suites unload them.
    GameDataGenerator::Unload();
    ASSERT_TRUE(GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader()));
    const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(GameSaveFile::Data().currentAvatarUnlockTID);
    ASSERT_TRUE(row);
    gc->magneticRange = row->MagneticPower;
  }
};

TEST_F(GemSceneTest, AnAutoPlayRunCollectsGemsIntoRunAndWallet) {
  GemController* gems = scene().FindObjectOfType<GemController>();
  ASSERT_TRUE(gems);
  EXPECT_GT(gems->prefabList.size(), 10u);
  const int wallet = GameSaveFile::Data().gemCount;
  gc->autoPlayMode = true;
  gc->GameStart();
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  // About 40 s of play: well past the start offset and a few levels on.
  for (int i = 0; i < 40 && gc->gameState.Value() == GameState::Ingame; ++i) Frames(60);
  EXPECT_GT(gc->CurrentPlayerDistance, 600);
  EXPECT_GT(gc->gemCount, 0);
  EXPECT_EQ(GameSaveFile::Data().gemCount - wallet, gc->gemCount);
}

}  // namespace
}  // namespace sg::test
