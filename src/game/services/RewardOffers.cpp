/*
 * Pays gems for two offers outside a run, changing the shared save data and then showing the same
 * popup. The video offer follows the play count to show or hide its button, and a press runs
 * request, show and payment as nested callbacks. The social offer compares the clock with a stored
 * due time, both for its notice and on a press. Amounts and intervals are static values of
 * GameRemoteConfig, read at the moment of use.
 */
#include "game/services/RewardOffers.h"

#include <chrono>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/AdsController.h"
#include "game/services/LogController.h"
#include "game/services/RemoteConfigController.h"
#include "game/ui/GamePopup.h"
#include "game/util/PublicMethodScene.h"

namespace sg {

SG_REGISTER_COMPONENT(RandomRewardPresenter);
SG_REGISTER_COMPONENT(FacebookPresenter);

namespace {
// Without a popup the payment still stands, since both callers save before they call this.
void RewardPopup() {
  if (GamePopup* p = GamePopup::Popup_OneButton()) p->SetText(GameLanguage::GetText("Reward_Desc"))->Open(0);
}
}  // namespace

// ---- random video offer ---------------------------------------------------------------------

void RandomRewardPresenter::ReadFields(FieldReader& r) {
  r.Field("root", root);
  r.Field("rewardButton", rewardButton);
}

// With a condition value of 3, play count 6 and the last payment at 3, both tests hold and the
// offer shows. Once paid, 6 < 6 fails, and play 7 fails the remainder test. The early return also
// prevents a division by zero.
bool RandomRewardPresenter::Offered(long long playCount, long long randomRewardPlayCount) {
  long long every = GameRemoteConfig::randomAdsConditionValue;
  if (every < 1) return false;
  return randomRewardPlayCount < playCount && playCount % every == 0;
}

void RandomRewardPresenter::Awake() {
  if (Button* b = rewardButton.get()) sub_ = b->onClick.Add(this, [this] { OnRewardButton(); });
}

void RandomRewardPresenter::Start() {
  PublicMethod::SetActive(root.get(), false);
  watch_ = WatchEveryFixedStep(this, [] { return static_cast<int>(GameSaveFile::Data().playCount); },
                               [this](int playCount) {
                                 PublicMethod::SetActive(
                                     root.get(), Offered(playCount, GameSaveFile::Data().randomRewardPlayCount));
                               });
}

void RandomRewardPresenter::OnDestroy() { busy_ = false; }

void RandomRewardPresenter::OnRewardButton() {
  if (busy_) return;
  AdsController* ads = AdsController::Instance();
  if (!ads) return;
  busy_ = true;
  GameController::VisibleLoadingPanel(true);
  Ref<RandomRewardPresenter> self = this;
  Ref<AdsController> adsRef = ads;
  // The presenter or the ads controller may be gone when an answer comes, so the callbacks hold
  // references and test them. busy_ has to be cleared on each way out, or later presses would be
  // ignored.
  ads->RequestRewardBasedVideo("RandomReward", [self, adsRef](RequestResult result) {
    GameController::VisibleLoadingPanel(result == RequestResult::Loaded);
    if (result != RequestResult::Loaded || !adsRef) {
      if (RandomRewardPresenter* p = self.get()) p->busy_ = false;
      return;
    }
    adsRef->ShowRewardBasedVideo("RandomReward", [self](ShowResult shown) {
      GameController::VisibleLoadingPanel(false);
      if (RandomRewardPresenter* p = self.get()) p->busy_ = false;
      // An unfinished video leaves the save data alone, so the offer can be tried again.
      if (shown != ShowResult::Finished) return;
      auto& data = GameSaveFile::Data();
      data.gemCount += static_cast<int>(GameRemoteConfig::randomAdsRewardAmount);
      data.randomRewardPlayCount = static_cast<int>(data.playCount);
      GameSaveFile::Save();
      LogController::Watch_RandomAD();
      // The payment does not change playCount, the value under watch, so the button is hidden
      // here.
      if (RandomRewardPresenter* p = self.get()) PublicMethod::SetActive(p->root.get(), false);
      RewardPopup();
    });
  });
}

// ---- social page offer --------------------------------------------------------------------

int64_t FacebookPresenter::UtcNowTicks() {
  if (utcNowForTests) return utcNowForTests();
  auto since = std::chrono::system_clock::now().time_since_epoch();
  // 100-ns ticks from 0001-01-01 to 1970-01-01.
  return 621355968000000000LL + std::chrono::duration_cast<std::chrono::microseconds>(since).count() * 10;
}

void FacebookPresenter::ReadFields(FieldReader& r) {
  r.Field("url", url);
  r.Field("button", button);
  r.Field("notice", notice);
}

void FacebookPresenter::Start() {
  PublicMethod::SetActive(notice.get(), false);
  if (Button* b = button.get()) sub_ = b->onClick.Add(this, [this] { OnButton(); });
}

void FacebookPresenter::FixedUpdate() {
  // Same test as in OnButton, so the notice shows while a press would pay.
  PublicMethod::SetActive(notice.get(), UtcNowTicks() >= GameSaveFile::Data().facebookRewardUtcTick);
}

void FacebookPresenter::OnButton() {
  auto& data = GameSaveFile::Data();
  int64_t now = UtcNowTicks();
  if (now >= data.facebookRewardUtcTick) {
    data.gemCount += static_cast<int>(GameRemoteConfig::facebookRewardAmount);
    // Counted from this press, not from the old due time, so unused days do not add up. An
    // interval of 345600 seconds becomes 3,456,000,000,000 ticks, four days.
    data.facebookRewardUtcTick = now + GameRemoteConfig::facebookRewardintervalTime * 10000000LL;
    GameSaveFile::Save();
    RewardPopup();
  }
  LogController::click_FB();
  // The platform opens http and https links only; anything else is refused and logged.
  Application::OpenURL(url);
}

}  // namespace sg
