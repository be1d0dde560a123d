/*
 * Ties the run to advertising: a start-up coroutine registers the ad units and hooks banner and
 * interstitial to the game's state, and a popup offers a second chance for watching a video.
 * Cancelling the offer goes to GameResult; OK goes through ContinueOfferOk, which requests the
 * video and calls GameContinueStandBy or GameResult depending on how it ends. canShowInterstitial
 * carries that outcome on to GotoTitle. Callbacks hold Ref handles because the popup or the
 * AdsController may be gone when they run.
 */
#include "game/game_flow/GameController.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/RunPresenters.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/util/BuildConfig.h"
#include "game/player/CameraController.h"
#include "game/world/BlockController.h"
#include "game/world/Block.h"
#include "game/world/BlockDressing.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"

#include "game/game_flow/GameControllerLocal.h"

namespace sg {

using namespace game_controller_detail;

// ---- advertisement routines ---------------------------------------------------

Routine GameController::AdsSetUp(bool* done) {
  // done must outlive this coroutine. The early exits set it too, so a caller waiting on it goes
  // on even without an AdsController.
  co_await NextFrame();
  AdsController* ads = AdsController::Instance();
  if (!ads) {
    *done = true;
    co_return;
  }
  ads->Init(BuildConfig::GetString("ads.android_app_id", ""), BuildConfig::GetString("ads.ios_app_id", ""));
  for (const char* key : {"Banner", "DefaultInterstitial", "GemReward", "GameRetryReward", "RandomReward"}) {
    // The retry video shares the gem reward's units.
    std::string unit = std::string(key) == "GameRetryReward" ? "GemReward" : key;
    // The unit is looked up by the shared name but registered under its own key: GameRetryReward
    // gets the value of ads.android.GemReward, and later requests still ask for GameRetryReward.
    ads->AddUnitId(key, BuildConfig::GetString("ads.android." + unit, ""), BuildConfig::GetString("ads.ios." + unit, ""));
  }
  Ref<AdsController> adsRef = ads;
  // The wait also ends when the AdsController is destroyed, hence the check before ads is used
  // again.
  co_await WaitUntil([adsRef] { return !adsRef || adsRef->IsInit; });
  if (!adsRef) {
    *done = true;
    co_return;
  }
  ads->RequestBanner("Banner", [adsRef](RequestResult) {
    if (AdsController* a = adsRef.get()) a->ShowBanner();
  });
  // Shop, options and game over match neither branch and leave the banner as it was.
  stateAdsSub_ = gameState.Subscribe(this, [adsRef](const GameState& s) {
    AdsController* a = adsRef.get();
    if (!a) return;
    if (s == GameState::Ingame) a->HideBanner();
    else if (s == GameState::Title) a->ShowBanner();
  });
  // Requested as the run begins, which gives it the length of the run to load before GotoTitle may
  // show it. GameRestart fires the same event and so requests again.
  startGameAdsSub_ = onStartGame.Add(this, [adsRef] {
    if (AdsController* a = adsRef.get()) a->RequestInterstitial("DefaultInterstitial", nullptr);
  });
  *done = true;
}

void GameController::OpenContinueOffer() {
  GamePopup* popup = GamePopup::Popup_TwoButton();
  if (!popup) {
    // Without the offer there is nothing to wait for: the run ends as if it was refused.
    Log::Error("GameController: the continue offer could not be shown; going to the result");
    GameResult();
    return;
  }
  // Without auto-close the popup stays up while the video is requested and played; the callbacks
  // close it.
  popup->EnableAutoClose(false)->VisibleNoadIcon(true)->SetText(GameLanguage::GetText("TextForm_Title_WatchAD"));
  popup->ClearDelayTime();
  Ref<GamePopup> popupRef = popup;
  popup->OnOkSubscribe([this, popupRef] { ContinueOfferOk(popupRef); });
  popup->OnCancelSubscribe([this, popupRef] {
    canShowInterstitial = true;
    GameResult();
    if (GamePopup* p = popupRef.get()) p->Close();
  });
  popup->Open(0);
}

void GameController::ContinueOfferOk(Ref<GamePopup> popupRef) {
  VisibleLoadingPanel(true);
  AdsController* ads = AdsController::Instance();
  Ref<AdsController> adsRef = ads;
  auto rearm = [this, popupRef] {
    // The popup drops its OK action once it ran; a failed request must leave OK working.
    if (GamePopup* p = popupRef.get()) p->OnOkSubscribe([this, popupRef] { ContinueOfferOk(popupRef); });
  };
  if (!ads) {
    VisibleLoadingPanel(false);
    rearm();
    return;
  }
  ads->RequestRewardBasedVideo("GameRetryReward", [this, popupRef, adsRef, rearm](RequestResult r) {
    // The loading panel stays up only for a loaded video, until the show callback hides it; a
    // failed request takes it down so the popup can be used again.
    VisibleLoadingPanel(r == RequestResult::Loaded);
    if (r != RequestResult::Loaded || !adsRef) {
      rearm();
      return;
    }
    adsRef->ShowRewardBasedVideo("GameRetryReward", [this, popupRef](ShowResult s) {
      VisibleLoadingPanel(false);
      // Only a finished video earns the continue, and it also counts toward an ad mission. Any
      // other result is treated like a refusal, as in the cancel handler.
      if (s == ShowResult::Finished) {
        if (IsMission_Ads()) AppendMissionValue(1);
        canShowInterstitial = false;
        GameContinueStandBy();
      } else {
        canShowInterstitial = true;
        GameResult();
      }
      if (GamePopup* p = popupRef.get()) p->Close();
    });
  });
}

}  // namespace sg
