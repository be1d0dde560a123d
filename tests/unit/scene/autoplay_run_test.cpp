// A whole auto-play session from process start on the real scene: the intro,
// the title, runs that land, combo, fly and fall, the result, and the saved
// record, each figure checked against the others.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "game/dev/AutoPlayDriver.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/player/PlayerController.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "support/scene_fixture.h"

namespace sg::test {
namespace {

using AutoPlaySessionTest = AutoPlaySceneTest;

TEST_F(AutoPlaySessionTest, FromTheIntroThroughAResultToTheSavedRecord) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* gc = scene().FindObjectOfType<GameController>();
  auto* player = scene().FindObjectOfType<PlayerController>();
  auto* driver = scene().FindObjectOfType<AutoPlayDriver>();
  ASSERT_TRUE(gc && player && driver);
  GameObject* intro = Finder::Find("Canvas_Ui/Intro/Screen");
  ASSERT_NE(intro, nullptr);
  EXPECT_TRUE(intro->activeSelf());

  struct Result {
    int distance, runGems, comboBonus, flyBonus, bestCombo, walletBefore, walletAfter;
  };
  std::vector<Result> results;
  int walletAtStart = 0, maxCombo = 0, flights = 0;
  bool sawTitle = false;
  Subscription states = gc->gameState.Subscribe([&](const GameState& s) {
    if (s == GameState::Title) sawTitle = true;
    if (s == GameState::Ingame && gc->RetryCount == gc->defaultRetryCount) walletAtStart = GameSaveFile::Data().gemCount;
  });
  Subscription landed = player->onCollisionEnterDeck.Add([&](const Collision&) {
    maxCombo = std::max(maxCombo, gc->CurrentComboCount);
    if (gc->FlyMode) ++flights;  // a flight in progress when a deck is touched: it ends here
  });
  Subscription resulted = gc->onGameResult.Add([&] {
    results.push_back({gc->CurrentPlayerDistance, gc->gemCount, gc->TotalComboGemBonus, gc->TotalFlyGemBonus,
                       gc->BestComboCount, walletAtStart, GameSaveFile::Data().gemCount});
  });

  // Up to twenty minutes of game time, until a run has ended.
  for (int i = 0; i < 60 * 60 * 20 && results.empty(); ++i) Frames(1);
  ASSERT_FALSE(results.empty()) << "no run ended";
  EXPECT_FALSE(intro->activeSelf());
  EXPECT_TRUE(sawTitle);
  const Result& r = results.front();
  EXPECT_GT(r.distance, 100);
  EXPECT_GT(r.runGems, 0) << "the magnet brought gems in";
  EXPECT_GT(maxCombo, 2) << "the pilot lands on centres in a row";
  EXPECT_GT(flights, 0) << "slopes launched at least one flight";
  EXPECT_GE(r.bestCombo, maxCombo);
  int bonus = static_cast<int>(static_cast<float>(r.comboBonus + r.flyBonus) * 0.01f * static_cast<float>(r.runGems));
  EXPECT_EQ(r.walletAfter, r.walletBefore + r.runGems + bonus) << "the wallet grows by the run's gems and the bonus";
  EXPECT_EQ(static_cast<int>(GameSaveFile::Data().bestScore), r.distance);
  EXPECT_EQ(static_cast<int>(GameSaveFile::Data().playCount), 1);

  // What the file holds is what the result wrote.
  std::optional<std::string> stored = SaveFile::LoadPDP(GameSaveFile::FILENAME);
  ASSERT_TRUE(stored);
  std::string json;
  ASSERT_TRUE(PublicMethod::TryDecrypt(*stored, PublicMethod::SaveKey(), json));
  GameSaveFile saved;
  ASSERT_TRUE(saved.FromJson(json));
  EXPECT_EQ(saved.gemCount, r.walletAfter);
  EXPECT_EQ(static_cast<int>(saved.bestScore), r.distance);
  EXPECT_EQ(static_cast<int>(saved.playCount), 1);
  EXPECT_EQ(driver->runsCompleted, 1);
}

}  // namespace
}  // namespace sg::test
