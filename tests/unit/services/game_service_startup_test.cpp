// Start-up's sign-in across restarts: where the platform keeps the login switch,
// refusing the retry question once means no automatic sign-in at the next
// start; where it keeps none (an empty key), every start signs in again.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/app/prefs.h"
#include "engine/app/scene_manager.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/GameServiceManager.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "support/scene_fixture.h"
#include "support/game_service_fixture.h"

namespace sg::test {
namespace {

class ServiceStartUpTest : public SceneTest {
 protected:
  void TearDown() override {
    GameServiceManager::OverrideServicePlatform(std::nullopt);
    GameServiceManager::Instance().ClearAlertCondition();
    SceneTest::TearDown();
  }
  // A start of the process: preferences read back from their file, the scene loaded,
  // start-up run (answering the retry question with `answer` when it opens).
  void Start(int answer, bool* asked) {
    PlayerPrefs::Save();
    PlayerPrefs::Load(PlayerPrefs::file());
    GameServiceManager::Instance().SetService(nullptr);
    GameController::LoadedApp = false;
    GameSaveFile::ResetGameData();
    ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
    *asked = false;
    for (int i = 0; i < 60 * 30 && IntroPresenter::loadingValue < 1.5f; ++i) {
      Frames(1);
      if (GamePopup* p = OpenPopup()) {
        *asked = true;
        EXPECT_EQ(p->text->text(), GameLanguage::GetText("Error_Login"));
        (answer ? p->okButton : p->cancelButton)->Press();
      }
    }
    ASSERT_GE(IntroPresenter::loadingValue, 1.5f) << "start-up went on";
  }
};

TEST_F(ServiceStartUpTest, ARefusedSignInStaysOffAcrossRestartsWhereTheSwitchIsKept) {
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::Android);
  WriteServiceSettings(dataDir() / "game_service", R"({"sign_in": "fail"})");
  bool asked = false;
  {
    Log::Capture log;
    Start(0, &asked);
    EXPECT_TRUE(asked) << "a failed automatic sign-in offers the retry once";
    EXPECT_TRUE(log.Contains("Try to login to gameservice."));
    EXPECT_TRUE(log.Contains("GameServiceManager::LoginAll : LoginDisabled -> "));
  }
  EXPECT_EQ(PlayerPrefs::GetInt(GameServiceManager::kAndroidLoginKey, -1), 0);
  // The service would sign in now, but the switch is off: no attempt at the next start.
  WriteServiceSettings(dataDir() / "game_service", R"({"delay_seconds": 0})");
  {
    Log::Capture log;
    Start(1, &asked);
    EXPECT_TRUE(log.Contains("LoadedApp")) << "start-up ran";
    EXPECT_FALSE(asked);
    EXPECT_FALSE(log.Contains("Try to login to gameservice."));
    EXPECT_FALSE(GameServiceManager::Instance().IsLogin());
  }
  // Signing in from the button turns it back on for the start after.
  std::optional<EResult> r;
  GameServiceManager::Instance().Login([&](EResult e) { r = e; });
  for (int i = 0; i < 60 && !r; ++i) Frames(1);
  EXPECT_EQ(r, EResult::Success);
  {
    Log::Capture log;
    Start(1, &asked);
    bool signedIn = false;
    for (const LogLine& l : log.lines()) signedIn |= l.text.rfind("GameServiceManager::LoginAll : Success -> local-", 0) == 0;
    EXPECT_TRUE(signedIn) << "the automatic sign-in at start-up, with the player id";
    EXPECT_TRUE(GameServiceManager::Instance().IsLogin());
  }
}

TEST_F(ServiceStartUpTest, WithoutAKeyEveryStartSignsInAndNothingIsAsked) {
  GameServiceManager::OverrideServicePlatform(RuntimePlatform::IPhonePlayer);
  WriteServiceSettings(dataDir() / "game_service", R"({"sign_in": "fail"})");
  bool asked = true;
  {
    Log::Capture log;
    Start(0, &asked);
    EXPECT_FALSE(asked) << "no retry question without a key";
    EXPECT_TRUE(log.Contains("GameServiceManager::LoginAll : Fail -> "));
  }
  GameServiceManager::Instance().Logout(nullptr);  // stores nothing here
  EXPECT_FALSE(PlayerPrefs::HasKey(GameServiceManager::kAndroidLoginKey));
  WriteServiceSettings(dataDir() / "game_service", R"({"delay_seconds": 0})");
  Log::Capture log;
  Start(0, &asked);
  EXPECT_TRUE(log.Contains("Try to login to gameservice."));
  EXPECT_TRUE(GameServiceManager::Instance().IsLogin());
}

}  // namespace
}  // namespace sg::test
