// From process start on the real scene: auto-play runs until the first unlock
// mission is complete, the title's card says so, the shop plays the unlock
// ceremony, the new avatar is worn, the next run uses its model and powers,
// and the saved record read back by a fresh start agrees.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "game/data/DataTables.h"
#include "game/dev/AutoPlayDriver.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "game/util/Finder.h"
#include "support/scene_fixture.h"

namespace sg::test {
namespace {

using ShopSessionTest = AutoPlaySceneTest;

TEST_F(ShopSessionTest, AutoPlayCompletesTheFirstMissionAndTheShopUnlocksTheNextAvatar) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* gc = scene().FindObjectOfType<GameController>();
  auto* player = scene().FindObjectOfType<PlayerController>();
  auto* driver = scene().FindObjectOfType<AutoPlayDriver>();
  ASSERT_TRUE(gc && player && driver);
  ASSERT_EQ(GameSaveFile::Data().currentAvatarUnlockTID, 1);

  // Runs until one has ended with the first mission (avatar 2) complete; then the pilot stops on the title.
  int results = 0;
  bool complete = false;
  Subscription resulted = gc->onGameResult.Add([&] {
    ++results;
    complete = GameController::IsMissionComplete();
  });
  // Back on the title after that run, before the pilot starts another.
  Subscription states = gc->gameState.Subscribe([&](const GameState& s) {
    if (s == GameState::Title && complete) driver->SetEnabled(false);
  });
  ASSERT_TRUE(RunUntil([&] { return !driver->enabled() && gc->gameState.Value() == GameState::Title; }, 60 * 60 * 20))
      << "no run completed the first mission";
  EXPECT_GE(results, 1);
  Frames(10);
  auto* card = Finder::Find<CurrentMissionPresenter>("Canvas_Ui/Main_Ui/CurrentMission");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->missionCompleteRoot->activeInHierarchy());
  EXPECT_TRUE(card->shopNotice->activeInHierarchy());

  // The title's shop button, then the ceremony: the avatar shown is already the mission's, so it unlocks at once.
  Button* shopButton = Finder::Find<Button>("Canvas_Ui/Main_Ui/UnderUi/Root/Shop1 (2)");
  ASSERT_NE(shopButton, nullptr);
  shopButton->Press();
  Frames(2);
  ASSERT_EQ(gc->gameState.Value(), GameState::Shop);
  auto* shop = scene().FindObjectOfType<ShopPresenter>();
  ASSERT_NE(shop, nullptr);
  ASSERT_TRUE(RunUntil([&] { return shop->unlocksPerformed == 1; }, 60 * 3));
  EXPECT_EQ(GameSaveFile::Data().currentAvatarUnlockTID, 2);
  EXPECT_EQ(GameSaveFile::Data().currentAvatarTID, 2);
  EXPECT_FLOAT_EQ(GameSaveFile::Data().currentAvatarUnlockMissionValue, 0);
  ASSERT_TRUE(RunUntil([&] { return !shop->ceremonyRunning(); }, 120));
  EXPECT_FALSE(card->shopNotice->activeInHierarchy()) << "the next mission starts from nothing";

  shop->PressSelect();
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::Title; }, 60));
  ASSERT_TRUE(RunUntil([&] { return player->LoadedCharacter() && player->currentLobbyCharacterTID == 2; }, 120));
  // The next run wears her: her model, and the powers of the highest unlocked avatar.
  const LT_AvatarUnlockTable* row = LT_AvatarUnlockTable::Get(2);
  ASSERT_NE(row, nullptr);
  EXPECT_FLOAT_EQ(gc->magneticRange, row->MagneticPower);
  EXPECT_FLOAT_EQ(gc->boosterSpeed, row->BoosterPower);
  driver->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::Ingame; }, 600));
  ASSERT_NE(player->modelTransform.get(), nullptr);
  EXPECT_EQ(player->modelTransform->gameObject()->name().rfind("Cha_01_02", 0), 0u)
      << player->modelTransform->gameObject()->name();

  // A fresh start reads the same record.
  GameSaveFile live = GameSaveFile::Data();
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Load();
  GameController::ClampAvatarProgress();
  EXPECT_EQ(GameSaveFile::Data().currentAvatarUnlockTID, 2);
  EXPECT_EQ(GameSaveFile::Data().currentAvatarTID, 2);
  EXPECT_EQ(GameSaveFile::Data().gemCount, live.gemCount);
}

}  // namespace
}  // namespace sg::test
