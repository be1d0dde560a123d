// A whole session with the game service on the real scene: the game starts
// signed out, the player signs in from the title's button, auto-play runs until a
// distance achievement unlocks, the achievement list and the leaderboard open from
// the title and show it, the record goes to the cloud from the options' cloud
// button, and a fresh device loads the same record from it.
#include <gtest/gtest.h>

#include "game/services/LogController.h"

#include "game/ui/GameResultPresenter.h"

#include "app/modules.h"
#include "engine/app/prefs.h"
#include "engine/app/scene_manager.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/dev/AutoPlayDriver.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/services/AchievementController.h"
#include "game/services/CloudPresenter.h"
#include "game/services/GameServiceManager.h"
#include "game/services/GameServiceScreens.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "platform/files.h"
#include "support/scene_fixture.h"
#include "support/game_service_fixture.h"

namespace sg::test {
namespace {

class GameServiceSessionTest : public AutoPlaySceneTest {
 protected:
  void TearDown() override {
    GameServiceManager::OverrideServicePlatform(std::nullopt);
    AutoPlaySceneTest::TearDown();
  }
  void Press(const char* path) {
    Button* b = Finder::Find<Button>(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->gameObject()->activeInHierarchy()) << path;
    b->Press();
  }
  // The options screen from the title's button, once it takes presses.
  void OpenOptions(GameController* gc) {
    Press("Canvas_Ui/Main_Ui/UnderUi/Root/Option");
    ASSERT_TRUE(RunUntil([&] {
      Button* save = Finder::Find<Button>("Canvas_Ui/Option/pnl_Save/CloudSave");
      return gc->gameState.Value() == GameState::Option && save && save->gameObject()->activeInHierarchy() &&
             save->interactable;
    }, 120));
    Frames(30);  // its show animation
  }
  // By its backdrop's button (the close mark is drawn on it).
  void CloseOptions(GameController* gc) {
    Press("Canvas_Ui/Option");
    ASSERT_TRUE(RunUntil([&] { return gc->gameState.Value() == GameState::Title; }, 120));
    Frames(30);
  }
  // Presses the panel's confirm once its preload has answered; the result popup's text.
  std::string ConfirmCloud() {
    CloudPresenter* panel = nullptr;
    EXPECT_TRUE(RunUntil([&] { return (panel = scene().FindObjectOfType<CloudPresenter>()) != nullptr; }, 10));
    if (!panel) return {};
    EXPECT_TRUE(RunUntil([&] { return panel->confirmButton->interactable; }, 120));
    panel->confirmButton->Press();
    EXPECT_TRUE(RunUntil([&] { return OpenPopup() != nullptr; }, 120));
    GamePopup* popup = OpenPopup();
    std::string text = popup ? popup->text->text() : "";
    if (popup) popup->okButton->Press();
    Frames(40);
    return text;
  }
};

TEST_F(GameServiceSessionTest, SignInPlayUnlockLookAndMoveTheSaveToAnotherDevice) {
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::Android);
  // Signed out at the end of the last session: the switch is off, nothing signs in by itself.
  PlayerPrefs::SetInt(GameServiceManager::kAndroidLoginKey, 0);
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  auto* gc = scene().FindObjectOfType<GameController>();
  auto* driver = scene().FindObjectOfType<AutoPlayDriver>();
  ASSERT_TRUE(gc && driver);
  driver->SetEnabled(false);  // the player's own presses first
  ASSERT_TRUE(RunUntil([&] { return IntroPresenter::loadingValue >= 2 && gc->Wired(); }, 600));
  Frames(60);  // the title shows
  GameServiceManager& m = GameServiceManager::Instance();
  ASSERT_NE(m.Service(), nullptr) << "start-up made the game service";
  EXPECT_FALSE(m.IsLogin());
  Text* label = Finder::Find<Text>("Canvas_Ui/Main_Ui/TitleServices/Login/Caption/Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), GameLanguage::GetText("FEATURED_TEXT_LOGIN"));

  EXPECT_EQ(LogController::Count("login_Google"), 0);
  Press("Canvas_Ui/Main_Ui/TitleServices/Login/Button");
  ASSERT_TRUE(RunUntil([&] { return m.IsLogin(); }, 120));
  Frames(2);
  EXPECT_EQ(LogController::Count("login_Google"), 1) << "the sign-in is reported once";
  EXPECT_EQ(label->text(), GameLanguage::GetText("FEATURED_TEXT_LOGOUT"));
  EXPECT_TRUE(m.LoginEnabled()) << "signing in from the button turns the switch on";

  // Auto-play until a run ends past 1000 m and its achievement has answered.
  const std::string distanceId = AchievementController::Id("Distance1000m");
  const std::string bigId = AchievementController::Id("Distance18000m");
  driver->SetEnabled(true);
  int bestRun = 0;
  Subscription result = gc->onGameResult.Add([&] { bestRun = std::max(bestRun, gc->CurrentPlayerDistance); });
  std::string achievementsFile = (dataDir() / "game_service" / "cloud" / "achievements.json").string();
  auto unlocked = [&] {
    std::optional<std::string> text = platform::ReadFile(achievementsFile);
    return text && (text->find(distanceId) != std::string::npos || text->find(bigId) != std::string::npos);
  };
  ASSERT_TRUE(RunUntil(unlocked, 60 * 60 * 30)) << "no run reached 1000 m; best " << bestRun;
  result.Dispose();
  driver->SetEnabled(false);
  // Back to the title by the result's button.
  ASSERT_TRUE(RunUntil([&] {
    if (gc->gameState.Value() == GameState::Title) return true;
    // A store-review question on the way is declined.
    if (GamePopup* p = OpenPopup()) (p->cancelButton ? p->cancelButton : p->okButton)->Press();
    if (auto* r = scene().FindObjectOfType<GameResultPresenter>()) r->GotoTitle();
    return false;
  }, 60 * 30));
  Frames(60);
  EXPECT_GE(bestRun, 1000);

  // The achievement list from the title's button: the distance one unlocked.
  Press("Canvas_Ui/Main_Ui/TitleServices/Achievements/Button");
  GameServiceScreen* list = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    list = GameServiceScreens::OpenScreen();
    return list && list->state() == GameServiceScreen::State::Shown;
  }, 120));
  std::string distanceName = GameLanguage::GetText(
      AchievementController::NameKey(bestRun > 17999 ? "Distance18000m" : "Distance1000m"));
  bool shown = false;
  for (const auto& row : list->rows()) shown |= row.name == distanceName && row.highlighted;
  EXPECT_TRUE(shown);
  list->Close();
  ASSERT_TRUE(RunUntil([&] { return GameServiceScreens::OpenScreen() == nullptr; }, 60));

  // The leaderboard: the player's row carries the best distance.
  Press("Canvas_Ui/Main_Ui/TitleServices/Leaderboard/Button");
  GameServiceScreen* board = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    board = GameServiceScreens::OpenScreen();
    return board && board->state() == GameServiceScreen::State::Shown;
  }, 120));
  int mine = 0;
  for (const auto& row : board->rows())
    if (row.highlighted) {
      ++mine;
      EXPECT_EQ(row.detail, Extension::ToNumberString(static_cast<int>(GameSaveFile::Data().bestScore)) + " m");
    }
  EXPECT_EQ(mine, 1);
  board->Close();
  ASSERT_TRUE(RunUntil([&] { return GameServiceScreens::OpenScreen() == nullptr; }, 60));

  // Save to the cloud from the options' button.
  const std::string record = GameSaveFile::Data().ToJson();
  OpenOptions(gc);
  Press("Canvas_Ui/Option/pnl_Save/CloudSave");
  EXPECT_EQ(ConfirmCloud(), GameLanguage::GetText("Cloud_Save_OK"));
  CloseOptions(gc);

  // A fresh device of the same player: its own folder, a new record, one account.
  std::filesystem::path deviceB = dataDir() / "deviceB";
  WriteServiceSettings(deviceB, R"({"store_folder": ")" + (dataDir() / "game_service" / "cloud").string() + "\"}");
  InstallRecordingService(deviceB);
  GameSaveFile::ResetGameData();
  ASSERT_NE(GameSaveFile::Data().ToJson(), record);
  Press("Canvas_Ui/Main_Ui/TitleServices/Login/Button");
  ASSERT_TRUE(RunUntil([&] { return m.IsLogin(); }, 120));
  OpenOptions(gc);
  Press("Canvas_Ui/Option/pnl_Save/CloudLoad");
  EXPECT_EQ(ConfirmCloud(), GameLanguage::GetText("Cloud_Load_OK"));
  EXPECT_EQ(GameSaveFile::Data().ToJson(), record);
  std::optional<std::string> stored = SaveFile::LoadPDP(GameSaveFile::FILENAME);
  ASSERT_TRUE(stored);
  EXPECT_EQ(PublicMethod::Decrypt(*stored), record) << "stored on the device at once";
}

}  // namespace
}  // namespace sg::test
