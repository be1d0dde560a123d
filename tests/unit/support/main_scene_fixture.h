// The game's own scene on headless, started up and waiting on the title.
#pragma once

#include <functional>
#include <vector>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/HouseAdPresenter.h"
#include "game/services/LogController.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "platform/services/house_ads.h"
#include "support/scene_fixture.h"

namespace sg::test {

class MainSceneTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    if (HasFatalFailure()) return;
    // Start-up makes the game service only once per process; the one an earlier test
    // made works on that test's (gone) data folder.
    if (GameController::LoadedApp) GameServiceManager::Instance().SetService(nullptr);
    ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
    gc = scene().FindObjectOfType<GameController>();
    player = scene().FindObjectOfType<PlayerController>();
    ads = scene().FindObjectOfType<AdsController>();
    ASSERT_TRUE(gc && player && ads);
    ASSERT_TRUE(RunUntil([&] {
      return gc->Wired() && IntroPresenter::loadingValue >= 2 && player->LoadedCharacter();
    }, 600)) << "start-up did not finish";
    Frames(2);  // the intro screen leaves at the next step
  }
  // Short house ads keep the runs quick; a test changes houseAds and calls ApplyHouseAds().
  // (The process state, the service and the ad flags were reset by EngineTest.)
  void BeforeStart() override {
    houseAds.loadSeconds = 0.4;
    houseAds.videoSeconds = 1.0;
    houseAds.closeDelaySeconds = 1.0;
    houseAds.endCardSeconds = 0.3;
    ApplyHouseAds();
  }
  void TearDown() override {
    platform::ads::MobileAds::OverrideSettings(nullptr);
    SceneTest::TearDown();
  }

  void PlayInput(const char* text) {
    InputScript s;
    std::string error;
    ASSERT_TRUE(s.Parse(text, error)) << error;
    modules_.Get<InputModule>()->Play(s);
  }
  // Puts the avatar somewhere along the track, stopped, so a test picks the distance it falls at.
  void PlaceAvatar(Vector3 p) {
    player->transform()->SetPosition(p);
    if (Rigidbody* rb = player->MyRigidbody()) rb->SetVelocity({});
  }

  void ApplyHouseAds() { platform::ads::MobileAds::OverrideSettings(&houseAds); }
  // The full-screen ad on the screen now, if any.
  HouseAdPanel* AdPanel() {
    HouseAdPresenter* p = scene().FindObjectOfType<HouseAdPresenter>();
    return p ? p->CurrentPanel() : nullptr;
  }
  // Waits for the rewarded video to play and closes it before its end (no reward).
  bool CloseVideoEarly(int maxFrames = 300) {
    if (!RunUntil([&] { return AdPanel() != nullptr; }, maxFrames)) return false;
    AdPanel()->PressClose();
    AdPanel()->PressCloseAnyway();
    return true;
  }

  platform::ads::HouseAdSettings houseAds;
  GameController* gc = nullptr;
  PlayerController* player = nullptr;
  AdsController* ads = nullptr;
};

}  // namespace sg::test
