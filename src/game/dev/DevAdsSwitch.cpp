/*
 * Waits in a coroutine until GameController reports Wired, then sets the three static ad flags and
 * shows the banner at once if the title is up; without the adsOn option the component disables
 * itself and no coroutine starts.
 */
#include "game/dev/DevAdsSwitch.h"

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/time/routine.h"
#include "game/game_flow/GameController.h"
#include "game/services/AdsController.h"
#include "game/util/Finder.h"

namespace sg {

SG_REGISTER_COMPONENT(DevAdsSwitch);

namespace {
Routine SwitchOn() {
  // After start-up, which sets the ad-free defaults.
  co_await WaitUntil([] {
    GameController* gc = Finder::FindObjectOfType<GameController>();
    return gc && gc->Wired();
  });
  AdsController::enableBanner = AdsController::enableInterstitial = AdsController::enableRewardBasedVideo = true;
  Log::Info("DevAdsSwitch: every ad kind on");
  GameController* gc = Finder::FindObjectOfType<GameController>();
  // A title reached before the flags were set gets its banner here, without waiting for the next
  // state change.
  if (AdsController* ads = AdsController::Instance(); ads && gc && gc->gameState.Value() == GameState::Title)
    ads->ShowBanner();
}
}  // namespace

void DevAdsSwitch::Start() {
  Engine* engine = Engine::Instance();
  if (!engine || !engine->options().adsOn) {
    SetEnabled(false);
    return;
  }
  StartCoroutine(SwitchOn());
}

}  // namespace sg
