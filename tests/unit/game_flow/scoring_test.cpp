// Combos, flights, banking at the fall and the run's result, on the real scene.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/time/time.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/services/AchievementController.h"
#include "game/services/GameServiceManager.h"
#include "support/game_service_fixture.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Checks how landings and flights turn into gem bonuses and how a finished run updates the save
// record and the game service. Land and Touch fire the player's two contact events directly, so
// the scoring listeners run without the player's own collision handling. Counts and bonuses build
// up in the game controller, GameOver banks the running combo and flight, and GameResult pays them
// out and saves. The service has to be installed and logged in before the run starts, because
// results are read from what it recorded.
class ScoringTest : public MainSceneTest {
 protected:
  void SetUp() override {
    MainSceneTest::SetUp();
    // Signed in to a local service that answers on the next frame.
    WriteServiceSettings(dataDir() / "game_service", R"({"delay_seconds": 0})");
    service = InstallRecordingService(dataDir() / "game_service");
    GameServiceManager::Instance().Login(nullptr);
    ASSERT_TRUE(RunUntil([&] { return GameServiceManager::Instance().IsLogin(); }, 10));
    gc->GameStart();
    // Hanging in the air away from the track, so only the contacts a test makes count.
    player->MyRigidbody()->SetUseGravity(false);
    PlaceAvatar({40, -150, 300});
    ASSERT_TRUE(RunUntil([&] { return player->collisionEnterGroundCount == 0; }, 10));
    // Clears flight state that the start of the run may have left, so the bonuses a test reads
    // come from its own contacts.
    gc->FlyMode = false;
    gc->TotalFlyGemBonus = gc->CurrentFlyGemBonus = 0;
  }
  void TearDown() override {
    // Detaches the recording service before the base fixture takes the scene down.
    GameServiceManager::Instance().SetService(nullptr);
    MainSceneTest::TearDown();
  }
  // A deck with one piece of `tag`, at z (the start area ends at 26).
  GameObject* Piece(const char* tag, float z) {
    GameObject* deck = GameObject::Create("Deck");
    deck->SetTag("Deck");
    deck->transform()->SetPosition({60, -500, z});
    GameObject* piece = GameObject::Create(tag, deck->transform());
    piece->SetTag(tag);
    piece->AddComponent<BoxCollider>();
    return piece;
  }
  // Fires only the deck event and skips the player's own check for repeated contacts, so it is the
  // scoring side that must ignore a deck it has counted.
  void Land(GameObject* piece) {
    Collision c;
    c.gameObject = piece;
    c.collider = piece->GetComponent<Collider>();
    c.transform = piece->transform();
    player->onCollisionEnterDeck.Invoke(c);
  }
  void Touch(GameObject* piece) {
    Collision c;
    c.gameObject = piece;
    c.collider = piece->GetComponent<Collider>();
    c.transform = piece->transform();
    player->onCollisionEnter.Invoke(c);
  }
  void GoodLandings(int n) {
    // The counter runs on across calls within a test, giving decks at z 100, 120, 140 and so on,
    // all new and all beyond the start area.
    for (int i = 0; i < n; ++i) Land(Piece("GroundA", 100.0f + 20 * static_cast<float>(next_++)));
  }

  RecordingBackend* service = nullptr;
  int next_ = 0;
};

// The bonus is 5 * (landings - 1), so 8 landings give 35. Only the count is reset between cases;
// the bonus has to follow from it and not add up over the cases.
TEST_F(ScoringTest, ComboBonusGrowsByFivePerGoodLandingAfterTheFirst) {
  struct Case {
    int landings, bonus;
  } cases[] = {{1, 0}, {3, 10}, {8, 35}, {9, 40}, {10, 45}};
  for (const Case& c : cases) {
    gc->CurrentComboCount = 0;
    GoodLandings(c.landings);
    EXPECT_EQ(gc->CurrentComboCount, c.landings);
    EXPECT_EQ(gc->CurrentComboGemBonus, c.bonus) << c.landings;
  }
}

TEST_F(ScoringTest, ADeckCountsOnceAndTheStartAreaNever) {
  GameObject* piece = Piece("GroundA", 120);
  Land(piece);
  Land(piece);
  Land(Piece("GroundA", 26));  // the start area: z not beyond the first row's offset
  EXPECT_EQ(gc->CurrentComboCount, 1);
  EXPECT_EQ(gc->TotalComboCount, 1);
}

// Nine landings in a row are worth 5 * 8 = 40. The total of 12 still includes the three landings
// of the dropped combo, while the base landing itself is not counted.
TEST_F(ScoringTest, ABaseLandingDropsTheComboAndAFallBanksIt) {
  GoodLandings(3);
  Land(Piece("GroundB", 500));
  EXPECT_EQ(gc->CurrentComboCount, 0);
  EXPECT_EQ(gc->CurrentComboGemBonus, 0);
  GoodLandings(9);
  gc->GameOver();
  EXPECT_EQ(gc->TotalComboGemBonus, 40) << "the dropped combo paid nothing, the running one was banked";
  EXPECT_EQ(gc->BestComboCount, 9);
  EXPECT_EQ(gc->TotalComboCount, 12);
  EXPECT_EQ(gc->CurrentComboCount, 0);
}

// The same slope object is touched twice: slope contacts are counted each time, unlike decks.
TEST_F(ScoringTest, TheFirstSlopeIsTheStartRampTheSecondStartsAFlight) {
  GameObject* slope = Piece("GroundSlope", 200);
  Touch(slope);
  EXPECT_FALSE(gc->FlyMode);
  Touch(slope);
  EXPECT_TRUE(gc->FlyMode);
  EXPECT_EQ(gc->groundSlopEnterCount, 2);
}

// The bonus is 20 plus 5 for each full 0.3 s: 0.91 s holds three of them, which gives 35. The
// times sit 0.01 s off the steps so that rounding cannot tip a case over.
TEST_F(ScoringTest, FlightBonusByTimeInTheAir) {
  struct Case {
    float seconds;
    int bonus;
  } cases[] = {{0.29f, 20}, {0.31f, 25}, {0.91f, 35}, {1.51f, 45}, {1.81f, 50}, {2.11f, 55}, {3.01f, 70}};
  const double dt = 1.0 / 60.0;
  for (const Case& c : cases) {
    gc->FlyMode = true;
    // Starts one frame short, because the frame run next adds dt and brings the flight to exactly
    // the time of the case.
    gc->CurrentFlyTime = c.seconds - static_cast<float>(dt);
    engine_.FrameWithDelta(dt);
    EXPECT_EQ(gc->CurrentFlyGemBonus, c.bonus) << c.seconds;
  }
}

TEST_F(ScoringTest, AFlightEndsOnADeckAndIsBankedThen) {
  GameObject* slope = Piece("GroundSlope", 200);
  Touch(slope);
  Touch(slope);
  ASSERT_TRUE(gc->FlyMode);
  // 61 / 60 is about 1.02 s, three full steps of 0.3 s, so 20 + 15 = 35. The 20 frames of the
  // later flight hold one step, which gives 25.
  Frames(61);  // just over a second of flight
  Land(Piece("GroundB", 300));
  EXPECT_FALSE(gc->FlyMode);
  EXPECT_EQ(gc->TotalFlyGemBonus, 35);
  EXPECT_EQ(gc->CurrentFlyGemBonus, 0);
  // A flight that ends with the fall is banked by the game over.
  Touch(slope);
  Frames(20);
  gc->GameOver();
  EXPECT_EQ(gc->TotalFlyGemBonus, 35 + 25);
  EXPECT_FALSE(gc->FlyMode);
}

// The fly and combo bonuses are added and taken as a percentage of the run's gems: 30 gems at 35 +
// 15 percent pay 15. A fraction is lost, as 10 gems at 45 percent pay 4 and not 4.5.
TEST_F(ScoringTest, ResultPaysTheBonusOnTheRunsGemsAndSaves) {
  struct Case {
    int gems, fly, combo, bonus;
  } cases[] = {{30, 35, 15, 15}, {0, 35, 15, 0}, {7, 0, 0, 0}, {10, 45, 0, 4}};
  for (const Case& c : cases) {
    GameSaveFile::Data().gemCount = 100 + c.gems;  // the run's gems are in the wallet already
    gc->gemCount = c.gems;
    gc->TotalFlyGemBonus = c.fly;
    gc->TotalComboGemBonus = c.combo;
    int plays = GameSaveFile::Data().playCount;
    gc->GameResult();
    EXPECT_EQ(GameSaveFile::Data().gemCount, 100 + c.gems + c.bonus) << c.gems << " " << c.fly << "+" << c.combo;
    EXPECT_EQ(GameSaveFile::Data().playCount, plays + 1);
  }
  // The record reached the file.
  std::optional<std::string> stored = SaveFile::LoadPDP(GameSaveFile::FILENAME);
  ASSERT_TRUE(stored);
  std::string json;
  ASSERT_TRUE(PublicMethod::TryDecrypt(*stored, PublicMethod::SaveKey(), json));
  GameSaveFile saved;
  ASSERT_TRUE(saved.FromJson(json));
  EXPECT_EQ(saved.gemCount, GameSaveFile::Data().gemCount);
  EXPECT_EQ(static_cast<int>(saved.playCount), static_cast<int>(GameSaveFile::Data().playCount));
}

// An equal distance does not count as beaten. The cases run upwards, so the first two leave the
// record at 500 for the third.
TEST_F(ScoringTest, BestScorePostedOnlyWhenBeaten) {
  GameSaveFile::Data().bestScore = 500;
  struct Case {
    int distance;
    bool posted;
  } cases[] = {{499, false}, {500, false}, {501, true}};
  for (const Case& c : cases) {
    service->scores.clear();
    gc->CurrentPlayerDistance = c.distance;
    gc->GameResult();
    EXPECT_EQ(!service->scores.empty(), c.posted) << c.distance;
  }
  EXPECT_EQ(static_cast<int>(GameSaveFile::Data().bestScore), 501);
}

// The whole list is compared, so at 18000 the 1000 m achievement must not be reported beside the
// higher one.
TEST_F(ScoringTest, OneDistanceAchievementPerResult) {
  struct Case {
    int distance;
    const char* achievement;
  } cases[] = {{999, nullptr}, {1000, "Distance1000m"}, {17999, "Distance1000m"}, {18000, "Distance18000m"}};
  for (const Case& c : cases) {
    service->progress.clear();
    gc->CurrentPlayerDistance = c.distance;
    gc->GameResult();
    if (!c.achievement) EXPECT_TRUE(service->progress.empty()) << c.distance;
    else EXPECT_EQ(service->progress, std::vector<std::string>{AchievementController::Id(c.achievement)}) << c.distance;
  }
}

// The fraction is dropped before adding: 3500 + 59 = 3559 stays below an hour, and the next 59 s
// make 3618. The run's play time is not cleared by a result, so each call adds it again.
TEST_F(ScoringTest, PlayTimeAddsWholeSecondsAndTheHourEventOnce) {
  GameSaveFile::Data().totalPlaytimeSecond = 3600 - 100;
  GameSaveFile::Data().totalPlaytimeHour = 0;
  gc->CurrentPlayTime = 59.9f;
  gc->GameResult();
  EXPECT_EQ(GameSaveFile::Data().totalPlaytimeSecond, 3600 - 100 + 59);
  EXPECT_EQ(LogController::Count("total_playtime_1h"), 0);
  gc->GameResult();  // another 59 s: the first hour is full
  EXPECT_EQ(GameSaveFile::Data().totalPlaytimeHour, 1);
  EXPECT_EQ(LogController::Count("total_playtime_1h"), 1);
  gc->GameResult();
  EXPECT_EQ(LogController::Count("total_playtime_1h"), 1);
}

}  // namespace
}  // namespace sg::test
