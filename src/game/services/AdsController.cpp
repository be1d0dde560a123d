#include "game/services/AdsController.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/time/routine.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"

namespace sg {

SG_REGISTER_COMPONENT(AdsController);

namespace {
// Calls back after `seconds` of real time, so answers also come while the game is paused.
Routine AnswerLater(float seconds, std::function<void()> answer) {
  co_await WaitRealSeconds(seconds);
  answer();
}
}  // namespace

void AdsController::ReadFields(FieldReader& r) {
  r.Field("standInLoadSeconds", standInLoadSeconds);
  r.Field("standInShowSeconds", standInShowSeconds);
}

void AdsController::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const AdsController&>(other);
  standInLoadSeconds = o.standInLoadSeconds;
  standInShowSeconds = o.standInShowSeconds;
}

AdsController* AdsController::Instance() { return Finder::FindObjectOfType<AdsController>(); }

void AdsController::Init(const std::string&, const std::string&) { IsInit = true; }

void AdsController::AddUnitId(const std::string& key, const std::string& aos, const std::string& ios) {
  if (dicAdUnit_.count(key)) {
    Log::Error("AddUnitId: the key is already registered: " + key);
    return;
  }
  dicAdUnit_[key] = {aos, ios};
}

std::string AdsController::GetUnitId(const std::string& key) const {
  auto it = dicAdUnit_.find(key);
  return it == dicAdUnit_.end() ? std::string() : it->second.first;
}

void AdsController::RequestBanner(const std::string&, std::function<void(RequestResult)> onResult) {
  bannerLoaded_ = true;
  Extension::SafeInvoke(onResult, RequestResult::Loaded);
}

void AdsController::ShowBanner() {
  if (enableBanner && bannerLoaded_) bannerVisible_ = true;
}

void AdsController::HideBanner() {
  if (bannerLoaded_) bannerVisible_ = false;
}

void AdsController::RequestInterstitial(const std::string&, std::function<void(RequestResult)> onResult) {
  // No house interstitial exists: with the switch on the request fails.
  Extension::SafeInvoke(onResult, enableInterstitial ? RequestResult::Failed : RequestResult::Loaded);
}

void AdsController::ShowInterstitial(const std::string& key, std::function<void(ShowResult)> resultCallback) {
  Log::Info("ShowInterstitial:" + key);
  if (enableInterstitial) ++interstitialsShown;
  Extension::SafeInvoke(resultCallback, enableInterstitial ? ShowResult::Failed : ShowResult::Finished);
}

void AdsController::RequestRewardBasedVideo(const std::string& key, std::function<void(RequestResult)> onResult) {
  if (!enableRewardBasedVideo || currentRewardBasedVideoKey_ == key) {
    Extension::SafeInvoke(onResult, RequestResult::Loaded);
    return;
  }
  RequestResult result = standInRequestResult;
  StartCoroutine(AnswerLater(standInLoadSeconds, [this, key, result, onResult] {
    if (result == RequestResult::Loaded) currentRewardBasedVideoKey_ = key;
    Extension::SafeInvoke(onResult, result);
  }));
}

void AdsController::ShowRewardBasedVideo(const std::string& key, std::function<void(ShowResult)> resultCallback) {
  if (!enableRewardBasedVideo) {
    Extension::SafeInvoke(resultCallback, ShowResult::Finished);
    return;
  }
  if (key.empty() || key != currentRewardBasedVideoKey_) {
    Extension::SafeInvoke(resultCallback, ShowResult::Failed);
    return;
  }
  currentRewardBasedVideoKey_.clear();
  ++rewardedShown;
  ShowResult result = standInShowResult;
  StartCoroutine(AnswerLater(standInShowSeconds, [result, resultCallback] { Extension::SafeInvoke(resultCallback, result); }));
}

}  // namespace sg
