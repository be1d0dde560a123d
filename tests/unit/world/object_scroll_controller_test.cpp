/*
 * Moves a target along z and checks which rows the spawner places ahead of it, which it hands back
 * behind it and which template each row uses. A pass hands back rows that lie too far behind and
 * places new ones until the preload distance is covered; the level that follows from a row's
 * distance decides which templates qualify. The instances come from the pool, so the tests also
 * look at its lists. Changed settings take effect through Reset, which has to run before the next
 * pass.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "game/world/ObjectScrollController.h"
#include "render/log_match.h"
#include "support/alloc_counter.h"
#include "world_fixture.h"

namespace sg::test {
namespace {

// Sets up a spawner with a target and a root for its rows, and records each created and destroyed
// row in the order of the events.
class SpawnerTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    player = GameObject::Create("player");
    root = GameObject::Create("blockroot");
    spawner = GameObject::Create("BlockController")->AddComponent<ObjectScrollController>();
    spawner->target = player;
    spawner->installRoot = root;
    // Templates are then taken in turn, which makes the expected names predictable; tests of
    // random choice switch it back on.
    spawner->randomSelection = false;
    spawner->onCreate.Add([this](GameObject* go) { created.push_back(go); });
    spawner->onDestroy.Add([this](GameObject* go) { destroyed.push_back(go); });
  }
  // Replaces the templates and resets, so that the next pass starts again from the first row.
  void Use(std::initializer_list<const char*> names) {
    spawner->prefabList.clear();
    for (const char* n : names) spawner->prefabList.push_back(Template(n));
    spawner->Reset();
  }
  // Runs the pass directly without a frame, so the spawner's fixed step watchers don't take part.
  void MoveTo(float z) {
    player->transform()->SetPosition(Vector3(0, 0, z));
    spawner->UpdateScroll();
  }
  // Lists the rows from the oldest to the newest, so front() is the next one to fall behind.
  std::vector<float> RowZ() const {
    std::vector<float> z;
    for (auto& r : spawner->InstallList()) z.push_back(r->transform()->position().z);
    return z;
  }
  std::vector<std::string> Names(const std::vector<GameObject*>& list) const {
    std::vector<std::string> n;
    for (GameObject* go : list) n.push_back(go->name());
    return n;
  }
  std::vector<std::string> CandidateNames() const {
    std::vector<std::string> n;
    for (auto& p : spawner->CurrentDifficultyPrefabList()) n.push_back(p->name());
    return n;
  }

  GameObject* player = nullptr;
  GameObject* root = nullptr;
  ObjectScrollController* spawner = nullptr;
  std::vector<GameObject*> created, destroyed;
};

using Floats = std::vector<float>;
using Names_ = std::vector<std::string>;

// The rows are 18 apart and the preload distance is 30. From z = 0 rows are placed at 0 and 18,
// while the next at 36 is beyond 30.
TEST_F(SpawnerTest, PlacesAheadAndHandsBackBehindAtTheSpacing) {
  Use({"Block_1"});
  spawner->startOffsetPosition = Vector3(5, 0, 0);  // x never reaches placement
  spawner->Reset();
  MoveTo(0);
  EXPECT_EQ(RowZ(), (Floats{0, 18}));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1]->transform()->position(), Vector3(0, -12, 18));
  EXPECT_EQ(created[0]->transform()->parent(), root->transform());
  // The running position keeps the offset of 5 in x although the rows are placed at x = 0.
  EXPECT_EQ(spawner->AccumulatePosition(), Vector3(5, -24, 36));

  // The limit is now 6 + 30 = 36 and a row exactly on it isn't placed yet; at 6.01 it is.
  MoveTo(6);
  EXPECT_EQ(RowZ(), (Floats{0, 18}));
  MoveTo(6.01f);
  EXPECT_EQ(RowZ(), (Floats{0, 18, 36}));
  EXPECT_EQ(created[2]->transform()->position(), Vector3(0, -24, 36));

  // A row is kept while the target is at most one spacing past it, so the row at 0 stays at 18 and
  // goes at 18.01.
  MoveTo(18);
  EXPECT_EQ(RowZ().front(), 0);
  GameObject* first = created[0];
  MoveTo(18.01f);
  EXPECT_EQ(RowZ(), (Floats{18, 36}));
  EXPECT_EQ(destroyed, (std::vector<GameObject*>{first}));
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(first->transform()->parent(), pool->transform());

  // Backwards: nothing removed, nothing placed.
  MoveTo(24.5f);
  // At 24.5 the limit is 54.5, so the row at 54 has just been added.
  size_t rows = RowZ().size();
  Vector3 next = spawner->AccumulatePosition();
  MoveTo(-50);
  EXPECT_EQ(RowZ().size(), rows);
  EXPECT_EQ(spawner->AccumulatePosition(), next);
  // The position stays at the furthest point reached, so going back and returning doesn't place
  // rows twice.
  EXPECT_FLOAT_EQ(spawner->CurrentPosition(), 24.5f);
}

// The level is the distance divided by the range, rounded down, plus 1: 45 / 20 = 2.25 gives 3.
// Rounding down matters below zero, where -0.5 / 100 gives -1 and so level 0. A range of 0 gives
// level 1.
TEST_F(SpawnerTest, DifficultyGrowsEveryRangeOfDistance) {
  struct Case {
    float distance, range;
    int level;
  };
  for (const Case& c :
       {Case{0, 100, 1}, Case{99.9f, 100, 1}, Case{100, 100, 2}, Case{199.9f, 100, 2}, Case{200, 100, 3},
        Case{-0.5f, 100, 0}, Case{-100.5f, 100, -1}, Case{45, 20, 3}, Case{500, 0, 1}}) {
    spawner->rangePerDifficulty = c.range;
    EXPECT_EQ(spawner->GetDifficulty(c.distance), c.level) << c.distance << " / " << c.range;
  }
}

TEST_F(SpawnerTest, EachRowUsesTheTemplatesOfItsLevel) {
  Use({"Block_1", "Block_2-3"});
  // With a spacing of 18, the rows before 250 lie at 0 to 234, which makes 14.
  spawner->preloadDistance = 250;
  spawner->Reset();
  MoveTo(0);
  // Rows 0..90 are level 1, 108..198 level 2, 216..234 level 3.
  ASSERT_EQ(created.size(), 14u);
  for (GameObject* go : created) {
    float z = go->transform()->position().z;
    EXPECT_EQ(go->name(), z < 100 ? "Block_1" : "Block_2-3") << z;
  }
  // The target still stands at 0, so this is the level of the last row placed and not that of the
  // target.
  EXPECT_EQ(spawner->currentDifficulty, 3);
}

// A level above zero wraps by the remainder of maxDifficulty: z = 600 is level 7, and 7 % 5 = 2.
// With 0 there is no wrapping, so z = 800 stays level 9, which no template names, and all
// templates or those left by the filter are used.
TEST_F(SpawnerTest, LevelsWrapAndUntaggedLevelsFallBack) {
  struct Case {
    int maxDifficulty;
    float startZ;
    bool customFilter;
    Names_ candidates;
  };
  const Case cases[] = {
      {5, 600, false, {"Wave_2"}},                                     // level 7 -> 2
      {5, 400, false, {"Wave_0"}},                                     // level 5 -> 0
      {5, 300, false, {"Wave_3-4"}},                                   // level 4
      {5, 0, false, {"Wave_1_CP"}},                                    // level 1
      {0, 800, false, {"Wave_0", "Wave_2", "Wave_1_CP", "Wave_3-4"}},  // level 9: none tagged, all
      {0, 800, true, {"Wave_0", "Wave_2", "Wave_3-4"}},                // the filter decides
  };
  for (const Case& c : cases) {
    Use({"Wave_0", "Wave_2", "Wave_1_CP", "Wave_3-4"});
    spawner->maxDifficulty = c.maxDifficulty;
    // The spawner is shared by all cases, so the filter of an earlier one has to be removed.
    spawner->CustomRandomPrefab = nullptr;
    if (c.customFilter)
      spawner->CustomRandomPrefab = [](const ObjectScrollController::PrefabArray& all) {
        ObjectScrollController::PrefabArray out;
        for (auto& p : all)
          if (p->name().find("_CP") == std::string::npos) out.push_back(p);
        return out;
      };
    spawner->startOffsetPosition = Vector3(0, 0, c.startZ);
    // One unit of preload leaves room for a single row, whose level is then the one under test.
    spawner->preloadDistance = 1;
    // Use has already reset the spawner with the previous start offset; this reset takes over the
    // new one.
    spawner->Reset();
    MoveTo(c.startZ);
    EXPECT_EQ(CandidateNames(), c.candidates) << c.maxDifficulty << " @" << c.startZ;
    EXPECT_EQ(spawner->InstallList().size(), 1u);
  }
}

TEST_F(SpawnerTest, CreateChanceDrawsOneToNinetyNine) {
  Use({"Block_1"});
  // Gives exactly 40 rows, at 0 to 702, because a row on the limit of 720 isn't placed.
  spawner->preloadDistance = 18 * 40;
  for (float chance : {0.5f, 0.0f, 0.01f, 1.0f, 2.0f}) {
    const uint64_t seed = 77;
    // The expected rows are worked out with the same seed as the real pass, so this only holds
    // while the spawner makes one draw for each row and no others.
    Random::InitState(seed);
    std::vector<float> expected;
    for (int i = 0; i < 40; ++i) {
      // The chance is cut to whole percent and compared with a draw from 1 to 99: at 0.5 the draws
      // 1 to 50 place a row and 51 to 99 leave a gap.
      if (chance >= 1 || static_cast<int>(chance * 100) >= Random::Range(1, 100)) expected.push_back(18.0f * i);
    }
    Random::InitState(seed);
    spawner->createChance = chance;
    spawner->Reset();
    MoveTo(0);
    EXPECT_EQ(RowZ(), expected) << chance;
    EXPECT_FLOAT_EQ(spawner->AccumulatePosition().z, 18.0f * 40) << "skipped rows still advance";
  }
  // A draw is at least 1, so a zero chance never places; the draw range ends at 99.
  Random::InitState(5);
  int low = 100, high = 0;
  for (int i = 0; i < 2000; ++i) {
    int r = Random::Range(1, 100);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 99);
}

TEST_F(SpawnerTest, RoundRobinRestartsWithEachLevel) {
  Use({"Step_1_a", "Step_1_b", "Step_1_c", "Step_2_a", "Step_2_b"});
  // Makes 11 rows, at 0 to 180: the six up to 90 are level 1 and the five from 108 on are level 2.
  spawner->preloadDistance = 190;
  spawner->Reset();
  MoveTo(0);
  EXPECT_EQ(Names(created), (Names_{"Step_1_a", "Step_1_b", "Step_1_c", "Step_1_a", "Step_1_b", "Step_1_c", "Step_2_a",
                                    "Step_2_b", "Step_2_a", "Step_2_b", "Step_2_a"}));
}

// Only one of the four templates has a free instance, so it must be chosen in each trial in spite
// of the random order.
TEST_F(SpawnerTest, RandomChoicePrefersTemplatesWithWaitingInstances) {
  Use({"Mix_1_a", "Mix_1_b", "Mix_1_c", "Mix_1_d"});
  spawner->randomSelection = true;
  spawner->preloadDistance = 1;
  std::vector<std::string> seen;
  for (int trial = 0; trial < 12; ++trial) {
    pool->CreateCache(spawner->prefabList[2], 1);
    spawner->Reset();
    created.clear();
    MoveTo(0);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->name(), "Mix_1_c");
    EXPECT_EQ(pool->GetCacheCount(spawner->prefabList[2]), 0);
    // This hands the row back and leaves a waiting instance, which has to be taken out before the
    // next trial.
    spawner->ClearInstallList();
    // Hand the waiting ones out so only the fresh cache entry is free next time.
    while (pool->GetCacheCount(spawner->prefabList[2]) > 0) pool->CreateGameObject(spawner->prefabList[2], nullptr);
  }
  // With nothing waiting, the shuffled order decides.
  std::set<std::string> firsts;
  for (int trial = 0; trial < 40; ++trial) {
    auto p = spawner->SelectPrefab();
    firsts.insert(p->name());
    pool->CreateGameObject(p, nullptr);  // keep every list empty
  }
  // Forty picks that all gave the same template would mean that the order isn't shuffled.
  EXPECT_GT(firsts.size(), 1u);
}

TEST_F(SpawnerTest, ResetHandsBackLastFirstAndStartsOver) {
  Use({"Block_1"});
  spawner->preloadDistance = 60;
  spawner->Reset();
  MoveTo(0);
  ASSERT_EQ(created.size(), 4u);
  destroyed.clear();
  spawner->Reset();
  // Handing back from the end puts the first row last in the pool's free list, so it is also the
  // first to be taken again.
  EXPECT_EQ(destroyed, (std::vector<GameObject*>{created[3], created[2], created[1], created[0]}));
  EXPECT_TRUE(spawner->InstallList().empty());
  // Until a row is placed again there is no current level, while the target level already starts
  // at 1.
  EXPECT_EQ(spawner->currentDifficulty, -1);
  EXPECT_EQ(spawner->CurrentTargetDifficulty(), 1);
  EXPECT_EQ(spawner->AccumulatePosition(), spawner->startOffsetPosition);
  EXPECT_EQ(pool->GetCacheCount(spawner->prefabList[0]), 4);
  // The same rows come back from the pool, the last handed back first.
  created.clear();
  MoveTo(0);
  // Four rows were placed again without building a fifth instance.
  EXPECT_EQ(pool->GetFigures().made, 4);
  // A row destroyed by someone else is only forgotten.
  DestroyImmediate(created[1]);
  destroyed.clear();
  spawner->ClearInstallList();
  // Of the four rows one no longer exists, and no event is sent for it.
  EXPECT_EQ(destroyed.size(), 3u);
  EXPECT_TRUE(spawner->InstallList().empty());
}

// Separates the two parts of the spawner: the fixed step watches the target and the settings even
// while disabled, and the pass that places rows runs by itself only while enabled.
TEST_F(SpawnerTest, WatchersRunEachStepEvenWhileDisabled) {
  Use({"Block_1"});
  spawner->SetEnabled(false);
  Frames(3);  // the first step resets
  player->transform()->SetPosition(Vector3(0, 0, 250));
  Frames(2);
  // 250 / 100 rounded down is 2, plus 1 gives level 3.
  EXPECT_EQ(spawner->CurrentTargetDifficulty(), 3);
  EXPECT_TRUE(spawner->InstallList().empty()) << "no placement pass while disabled";

  // A direct call places rows even though the component is disabled.
  spawner->UpdateScroll();
  ASSERT_FALSE(spawner->InstallList().empty());
  // A changed spacing resets at the next step, still disabled.
  spawner->distancePerObject = Vector3(0, -10, 20);
  Frames(2);
  EXPECT_TRUE(spawner->InstallList().empty());
  // The target still stands at 250, but the watcher reacts only to a change and none has happened
  // since the reset.
  EXPECT_EQ(spawner->CurrentTargetDifficulty(), 1) << "the reset's level until the target's floor changes";
  player->transform()->SetPosition(Vector3(0, 0, 120));
  Frames(2);
  EXPECT_EQ(spawner->CurrentTargetDifficulty(), 2);

  // Enabled again, the frame's pass places rows.
  spawner->SetEnabled(true);
  Frames(1);
  EXPECT_FALSE(spawner->InstallList().empty());
}

TEST_F(SpawnerTest, ABadSpacingIsReportedInsteadOfLoopingForever) {
  Use({"Block_1"});
  // With no advance in z, the position would never reach the preload limit and a pass would not
  // end.
  spawner->distancePerObject = Vector3(0, -12, 0);
  spawner->Reset();
  Log::Capture cap;
  MoveTo(0);
  MoveTo(1);
  // Counts over both passes, so the message must come once and not with each pass.
  int reports = 0;
  for (auto& l : cap.lines()) reports += l.text.find("distancePerObject.z must be above 0") != std::string::npos;
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(spawner->InstallList().empty());
}

TEST_F(SpawnerTest, SteadyScrollingDoesNotAllocate) {
  // Levels change every 100 units and wrap every three levels.
  Use({"Long_0_a", "Long_1_a", "Long_1_b", "Long_2_a"});
  // The levels then run through 1, 2 and 0, and the templates named for them are each used in
  // turn.
  spawner->maxDifficulty = 3;
  spawner->onCreate.RemoveAll();  // the fixture's recorders grow their own lists
  spawner->onDestroy.RemoveAll();
  int listened = 0;
  spawner->onCreate.Add([&](GameObject*) { ++listened; });
  spawner->randomSelection = true;
  float z = 0;
  // Covers 1800 units or 18 levels, six full rounds, so that the pool and the lists have reached
  // their final size before the measurement.
  for (int i = 0; i < 1200; ++i) MoveTo(z += 1.5f);
  long long made = pool->GetFigures().made;
  std::size_t before = AllocCount();
  for (int i = 0; i < 600; ++i) {
    // Counting at each step as well tells at which position an allocation happened, which the
    // total can't.
    std::size_t b = AllocCount();
    MoveTo(z += 1.5f);
    if (AllocCount() != b) ADD_FAILURE() << "the pass at z " << z << " allocated";
  }
  EXPECT_EQ(AllocCount() - before, 0u);
  EXPECT_EQ(pool->GetFigures().made, made);
  EXPECT_GT(listened, 0);
  // Rows live from 18 behind the target to 30 ahead of it. That is 48 units at a spacing of 18, so
  // the list can't grow with the distance.
  EXPECT_LE(spawner->InstallList().size(), 4u);
}

class SpawnerPrefabTest : public WorldTest {};

// Loads a spawner from JSON whose references name other objects of the same prefab, and checks
// that its fields, its references and its start position are ready right after Instantiate.
TEST_F(SpawnerPrefabTest, FieldsReadFromThePrefabAndLeftoversGo) {
  Write("Prefabs_Ingame/BlockInGame/Block_1", R"({"name": "Block_1"})");
  Write("Prefabs_Ingame/BlockInGame/Block_2", R"({"name": "Block_2"})");
  Write("Prefabs_Ingame/Rig", R"({
    "name": "Rig",
    "children": [
      {"name": "player", "transform": {"position": [0, 0, 0]}},
      {"name": "blockroot", "children": [{"name": "Leftover"}, {"name": "Leftover2"}]},
      {"name": "spawner", "components": [{"type": "ObjectScrollController",
        "target": {"ref": "player"}, "installRoot": {"ref": "blockroot"},
        "createChance": 0.75, "rangePerDifficulty": 50, "maxDifficulty": 4,
        "startOffsetPosition": [0, 2, 10], "distancePerObject": [0, -6, 9], "preloadDistance": 40,
        "randomSelection": false,
        "prefabList": ["Prefabs_Ingame/BlockInGame/Block_1", "Prefabs_Ingame/Nope",
                       "Prefabs_Ingame/BlockInGame/Block_2"]}]}
    ]})");
  // Starts before the prefab is loaded, so that the warning about the missing entry is caught
  // whether it comes while loading or while instantiating.
  Log::Capture cap;
  GameObject* rig = Instantiate(Resources::Load<Prefab>("Prefabs_Ingame/Rig"));
  ASSERT_NE(rig, nullptr);
  auto* s = rig->transform()->Find("spawner")->gameObject()->GetComponent<ObjectScrollController>();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(LogMentions(cap, LogLevel::Warning, "prefabList: prefab not found: Prefabs_Ingame/Nope"));
  EXPECT_EQ(s->target.get(), rig->transform()->Find("player")->gameObject());
  // Children that the prefab already has under the install root are removed, since they were not
  // placed by the spawner.
  EXPECT_EQ(rig->transform()->Find("blockroot")->childCount(), 0);
  EXPECT_FLOAT_EQ(s->createChance, 0.75f);
  EXPECT_FLOAT_EQ(s->rangePerDifficulty, 50);
  EXPECT_EQ(s->maxDifficulty, 4);
  EXPECT_EQ(s->distancePerObject, Vector3(0, -6, 9));
  // The start offset has already become the position of the first row, without a reset by the
  // test.
  EXPECT_EQ(s->AccumulatePosition(), Vector3(0, 2, 10));
  EXPECT_FLOAT_EQ(s->preloadDistance, 40);
  EXPECT_FALSE(s->randomSelection);
  // Of three paths one can't be found. It is dropped and leaves no gap, so Block_2 moves up to
  // index 1.
  ASSERT_EQ(s->PrefabList().size(), 2u);
  EXPECT_EQ(s->PrefabList()[1]->name(), "Block_2");

  // Defaults of a bare spawner.
  auto* bare = GameObject::Create("bare")->AddComponent<ObjectScrollController>();
  EXPECT_FLOAT_EQ(bare->createChance, 1);
  EXPECT_FLOAT_EQ(bare->rangePerDifficulty, 100);
  EXPECT_EQ(bare->maxDifficulty, 0);
  EXPECT_EQ(bare->currentDifficulty, -1);
  EXPECT_EQ(bare->CurrentTargetDifficulty(), 1);
  EXPECT_EQ(bare->distancePerObject, Vector3(0, -12, 18));
  EXPECT_FLOAT_EQ(bare->preloadDistance, 30);
  EXPECT_TRUE(bare->randomSelection);
  EXPECT_EQ(bare->prefabDirectoryPath, "Prefabs_Ingame/BlockInGame");
  bare->UpdateScroll();  // no target: nothing

  // The scene's pool is found on first use.
  s->SetEnabled(false);
  s->UpdateScroll();
  // The prefab doesn't name a pool, so the first pass has to look it up in the scene.
  EXPECT_EQ(s->gameObjectManager.get(), pool);
  EXPECT_EQ(s->InstallList().size() > 0, true);
}

}  // namespace
}  // namespace sg::test
