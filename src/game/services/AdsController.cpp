/*
 * Requests and shows banners, interstitials and rewarded videos, and hands their results to game
 * code on the physics step. The network's handlers only log and raise a flag; FixedUpdate later
 * takes the flags and calls the stored callbacks, so most answers come at least one dispatch after
 * the event. Each kind of ad has one slot per sort of callback, and the two full-screen kinds also
 * keep the key of the ad in hand, which decides whether it counts as ready. Init must come first
 * for rewarded videos, and AddUnitId before a request that uses its key.
 */
#include "game/services/AdsController.h"

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "game/services/LogController.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Format.h"
#include "game/util/Finder.h"
#include "platform/services/house_ads.h"

namespace sg {

namespace ads = platform::ads;

SG_REGISTER_COMPONENT(AdsController);

namespace {
bool OnIos() { return Application::platform() == RuntimePlatform::IPhonePlayer; }
// Read-and-clear: a flag set again after the read waits for the next dispatch.
bool Take(std::atomic<bool>& flag) { return flag.exchange(false); }
}  // namespace

AdsController::AdsController() = default;
// The rewarded video is a process-wide object whose handlers capture this, so none may remain once
// the controller is gone.
AdsController::~AdsController() { DetachRewardedHandlers(); }

AdsController* AdsController::Instance() { return Finder::FindObjectOfType<AdsController>(); }

void AdsController::Init(const std::string& androidAppId, const std::string& iosAppId) {
  ads::MobileAds::SetiOSAppPauseOnBackground(true);
  ads::MobileAds::Initialize(OnIos() ? iosAppId : androidAppId);
  // Makes a repeated Init replace the handlers; adding a second set would leave the first without
  // ids to remove it by.
  DetachRewardedHandlers();
  rewardBasedVideo = &ads::RewardBasedVideoAd::Instance();
  rewardedHandlerIds_[0] = rewardBasedVideo->OnAdLoaded.Add([this] { HandleRewardBasedVideoLoaded(); });
  rewardedHandlerIds_[1] =
      rewardBasedVideo->OnAdFailedToLoad.Add([this](std::string m) { HandleRewardBasedVideoFailedToLoad(m); });
  rewardedHandlerIds_[2] = rewardBasedVideo->OnAdOpening.Add([this] { HandleRewardBasedVideoOpened(); });
  rewardedHandlerIds_[3] = rewardBasedVideo->OnAdStarted.Add([this] { HandleRewardBasedVideoStarted(); });
  rewardedHandlerIds_[4] =
      rewardBasedVideo->OnAdRewarded.Add([this](ads::Reward r) { HandleRewardBasedVideoRewarded(r.type, r.amount); });
  rewardedHandlerIds_[5] = rewardBasedVideo->OnAdClosed.Add([this] { HandleRewardBasedVideoClosed(); });
  rewardedHandlerIds_[6] =
      rewardBasedVideo->OnAdLeavingApplication.Add([this] { HandleRewardBasedVideoLeftApplication(); });
  IsInit = true;
}

// The indexes must match the order used in Init. The null test lets both OnDestroy and the
// destructor call this, the second call doing nothing.
void AdsController::DetachRewardedHandlers() {
  if (!rewardBasedVideo) return;
  rewardBasedVideo->OnAdLoaded.Remove(rewardedHandlerIds_[0]);
  rewardBasedVideo->OnAdFailedToLoad.Remove(rewardedHandlerIds_[1]);
  rewardBasedVideo->OnAdOpening.Remove(rewardedHandlerIds_[2]);
  rewardBasedVideo->OnAdStarted.Remove(rewardedHandlerIds_[3]);
  rewardBasedVideo->OnAdRewarded.Remove(rewardedHandlerIds_[4]);
  rewardBasedVideo->OnAdClosed.Remove(rewardedHandlerIds_[5]);
  rewardBasedVideo->OnAdLeavingApplication.Remove(rewardedHandlerIds_[6]);
  rewardBasedVideo = nullptr;
}

void AdsController::OnDestroy() {
  DetachRewardedHandlers();
  bannerView.reset();
  interstitial.reset();
}

// The first registration of a key wins; a second one is logged and changes nothing.
void AdsController::AddUnitId(const std::string& key, const std::string& aos, const std::string& ios) {
  if (dicAdUnit.count(key)) {
    Log::Error("AddUnitId: the key is already registered: " + key);
    return;
  }
  dicAdUnit[key] = {aos, ios};
}

// An unregistered key yields an empty id, which the request methods pass on to the network without
// a check. Platforms other than the iPhone use the Android id.
std::string AdsController::GetUnitId(const std::string& key) const {
  auto it = dicAdUnit.find(key);
  if (it == dicAdUnit.end()) return std::string();
  return OnIos() ? it->second.ios : it->second.aos;
}

ads::AdRequest AdsController::CreateAdRequest() { return ads::AdRequest{}; }

// ---- banner -------------------------------------------------------------------------

void AdsController::RequestBanner(const std::string& key, std::function<void(RequestResult)> onResult) {
  // One slot for all banner requests: a callback still waiting from an earlier request is replaced
  // and will not be called.
  onBannerRequestResult = std::move(onResult);
  // Lets Report notice a request made from inside the callback it is running.
  ++bannerRequests_;
  if (bannerView) bannerView->Destroy();
  bannerView = std::make_unique<ads::BannerView>(GetUnitId(key), ads::kStandardBanner, ads::AdPosition::Bottom);
  bannerView->OnAdLoaded.Add([this] { HandleAdLoaded(); });
  bannerView->OnAdFailedToLoad.Add([this](std::string m) { HandleAdFailedToLoad(m); });
  bannerView->OnAdOpening.Add([this] { HandleAdOpened(); });
  bannerView->OnAdClosed.Add([this] { HandleAdClosed(); });
  bannerView->OnAdLeavingApplication.Add([this] { HandleAdLeftApplication(); });
  bannerView->LoadAd(CreateAdRequest());
}

void AdsController::ShowBanner() {
  // The switch stops showing only; requesting and hiding a banner work without it.
  if (enableBanner && bannerView) bannerView->Show();
}

void AdsController::HideBanner() {
  if (bannerView) bannerView->Hide();
}

bool AdsController::bannerVisible() const { return bannerView && bannerView->visible(); }

// ---- interstitial -------------------------------------------------------------------

void AdsController::RequestInterstitial(const std::string& key, std::function<void(RequestResult)> onResult) {
  // Disabled ads and an ad already loaded under this key both skip the load and are answered with
  // Loaded before the method returns. Together with ShowInterstitial, which answers Finished when
  // disabled, this lets a caller run the same flow with ads turned off.
  if (enableInterstitial && !IsReadyInterstitial(key)) {
    onInterstitialRequestResult = std::move(onResult);
    ++interstitialRequests_;
    // Set along with the new ad, so that IsReadyInterstitial ties the loaded state to this key and
    // no other.
    currentInterstitialKey = key;
    if (interstitial) interstitial->Destroy();
    interstitial = std::make_unique<ads::InterstitialAd>(GetUnitId(key));
    interstitial->OnAdLoaded.Add([this] { HandleInterstitialLoaded(); });
    interstitial->OnAdFailedToLoad.Add([this](std::string m) { HandleInterstitialFailedToLoad(m); });
    interstitial->OnAdOpening.Add([this] { HandleInterstitialOpened(); });
    interstitial->OnAdClosed.Add([this] { HandleInterstitialClosed(); });
    interstitial->OnAdLeavingApplication.Add([this] { HandleInterstitialLeftApplication(); });
    interstitial->LoadAd(CreateAdRequest());
    return;
  }
  Extension::SafeInvoke(onResult, RequestResult::Loaded);
}

bool AdsController::IsReadyInterstitial(const std::string& key) const {
  // The empty key is refused because an emptied currentInterstitialKey would otherwise match it
  // while an ad is loaded.
  return !key.empty() && key == currentInterstitialKey && interstitial && interstitial->IsLoaded();
}

void AdsController::ShowInterstitial(const std::string& key, std::function<void(ShowResult)> resultCallback) {
  Log::Info("ShowInterstitial:" + key);
  // One on the screen already: its caller keeps its answer, this one fails at once.
  if (enableInterstitial && interstitial && interstitial->IsShowing()) {
    Extension::SafeInvoke(resultCallback, ShowResult::Failed);
    return;
  }
  // Stored before Show, since the answer comes later: FixedUpdate calls it once the close has been
  // flagged.
  onInterstitialShowResult = std::move(resultCallback);
  ShowResult result = ShowResult::Finished;
  // Three outcomes: disabled gives Finished at once, enabled but not ready gives Failed at once,
  // and ready leaves the callback waiting for the close.
  if (enableInterstitial) {
    if (IsReadyInterstitial(key)) {
      interstitial->Show();
      return;
    }
    result = ShowResult::Failed;
  }
  auto callback = std::move(onInterstitialShowResult);
  // A moved-from std::function has no specified content, so the slot is emptied explicitly. The
  // callback runs last, which lets it request or show again without its new slot or key being
  // erased.
  onInterstitialShowResult = nullptr;
  currentInterstitialKey.clear();
  Extension::SafeInvoke(callback, result);
}

// ---- rewarded video -----------------------------------------------------------------

void AdsController::RequestRewardBasedVideo(const std::string& key, std::function<void(RequestResult)> onResult) {
  // Same shortcut as for interstitials: disabled, or ready under this key, means Loaded inside the
  // call.
  if (enableRewardBasedVideo && !IsReadyRewardBasedVideo(key)) {
    onRewardBasedVideoRequestResult = std::move(onResult);
    ++rewardedRequests_;
    currentRewardBasedVideoKey = key;
    // Without Init the failure goes through the ordinary handler, so the caller still hears Failed
    // from FixedUpdate and not from within its own call.
    if (rewardBasedVideo) rewardBasedVideo->LoadAd(CreateAdRequest(), GetUnitId(key));
    else HandleRewardBasedVideoFailedToLoad("the ad network is not initialized");
    return;
  }
  Extension::SafeInvoke(onResult, RequestResult::Loaded);
}

bool AdsController::IsReadyRewardBasedVideo(const std::string& key) const {
  // A single network object serves every rewarded unit, so IsLoaded alone cannot tell which key
  // the video was requested for.
  return !key.empty() && key == currentRewardBasedVideoKey && rewardBasedVideo && rewardBasedVideo->IsLoaded();
}

void AdsController::ShowRewardBasedVideo(const std::string& key, std::function<void(ShowResult)> resultCallback) {
  // A video on the screen already: its caller keeps its answer (and reward), this one fails at once.
  if (enableRewardBasedVideo && rewardBasedVideo && rewardBasedVideo->IsShowing()) {
    Extension::SafeInvoke(resultCallback, ShowResult::Failed);
    return;
  }
  onRewardBasedVideoShowResult = std::move(resultCallback);
  ShowResult result = ShowResult::Finished;
  // Follows ShowInterstitial, except that a video which was shown may also end as Skipped, decided
  // in FixedUpdate by whether the reward came.
  if (enableRewardBasedVideo) {
    if (IsReadyRewardBasedVideo(key)) {
      rewardBasedVideo->Show();
      return;
    }
    result = ShowResult::Failed;
  }
  auto callback = std::move(onRewardBasedVideoShowResult);
  onRewardBasedVideoShowResult = nullptr;
  currentRewardBasedVideoKey.clear();
  Extension::SafeInvoke(callback, result);
}

// ---- event handlers -----------------------------------------------------------------

void AdsController::HandleAdLoaded() {
  Log::Info("HandleAdLoaded event received");
  // Only a flag is raised here, as in the handlers below; no game callback runs inside the
  // network's call. Repeated events before the next FixedUpdate merge into one.
  bannerLoaded = true;
}
void AdsController::HandleAdFailedToLoad(const std::string& message) {
  Log::Info("HandleFailedToReceiveAd event received with message: " + message);
  bannerFailedToLoad = true;
}
void AdsController::HandleAdOpened() {
  Log::Info("HandleAdOpened event received");
  bannerOpened = true;
}
void AdsController::HandleAdClosed() {
  Log::Info("HandleAdClosed event received");
  bannerClosed = true;
}
void AdsController::HandleAdLeftApplication() { Log::Info("HandleAdLeftApplication event received"); }
void AdsController::HandleInterstitialLoaded() {
  Log::Info("HandleInterstitialLoaded event received");
  interstitialLoaded = true;
}
void AdsController::HandleInterstitialFailedToLoad(const std::string& message) {
  Log::Info("HandleInterstitialFailedToLoad event received with message: " + message);
  interstitialFailedToLoad = true;
}
void AdsController::HandleInterstitialOpened() {
  Log::Info("HandleInterstitialOpened event received");
  interstitialOpened = true;
}
void AdsController::HandleInterstitialClosed() {
  Log::Info("HandleInterstitialClosed event received");
  interstitialClosed = true;
}
void AdsController::HandleInterstitialLeftApplication() { Log::Info("HandleInterstitialLeftApplication event received"); }
void AdsController::HandleRewardBasedVideoLoaded() {
  Log::Info("HandleRewardBasedVideoLoaded event received");
  rewardBasedVideoLoaded = true;
}
void AdsController::HandleRewardBasedVideoFailedToLoad(const std::string& message) {
  Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
  rewardBasedVideoFailedToLoad = true;
}
void AdsController::HandleRewardBasedVideoOpened() {
  Log::Info("HandleRewardBasedVideoOpened event received");
  rewardBasedVideoOpened = true;
}
void AdsController::HandleRewardBasedVideoStarted() {
  Log::Info("HandleRewardBasedVideoStarted event received");
  rewardBasedVideoStarted = true;
}
void AdsController::HandleRewardBasedVideoClosed() {
  Log::Info("HandleRewardBasedVideoClosed event received");
  rewardBasedVideoClosed = true;
}
void AdsController::HandleRewardBasedVideoRewarded(const std::string& type, double amount) {
  Log::Info("HandleRewardBasedVideoRewarded event received for " + Format("{0}", amount) + " " + type);
  // Type and amount go to the log only; the caller learns of the reward through
  // ShowResult::Finished.
  rewardBasedVideRewarded = true;
}
void AdsController::HandleRewardBasedVideoLeftApplication() {
  Log::Info("HandleRewardBasedVideoLeftApplication event received");
}

// ---- dispatch -----------------------------------------------------------------------

namespace {
// Calls the stored request callback once, then empties its slot and the key. A callback
// that made a new request of the same kind from inside keeps that request's slot and key.
void Report(std::function<void(RequestResult)>& slot, std::string& key, const unsigned& serial, RequestResult r) {
  // With no one waiting, the key is left alone too, so an ad requested without a callback stays
  // ready under its key.
  if (!slot) return;
  // The serial is passed by reference, so an increase made during the callback shows up here: 3
  // before and 4 after means a new request now owns the slot and key.
  unsigned before = serial;
  // A copy is called because a new request assigns to the slot, which would destroy the function
  // while it runs.
  auto cb = slot;
  // The key is still set at this point, so a show made inside the callback finds its ad ready.
  // After a normal return the key is emptied and the readiness test fails for it.
  cb(r);
  if (serial != before) return;
  slot = nullptr;
  key.clear();
}
}  // namespace

void AdsController::FixedUpdate() {
  if (Take(bannerLoaded)) Report(onBannerRequestResult, currentBannerKey, bannerRequests_, RequestResult::Loaded);
  if (Take(bannerFailedToLoad)) Report(onBannerRequestResult, currentBannerKey, bannerRequests_, RequestResult::Failed);
  // Nothing waits for opening or closing a banner; the flags are just lowered.
  Take(bannerOpened);
  Take(bannerClosed);

  if (Take(interstitialLoaded)) Report(onInterstitialRequestResult, currentInterstitialKey, interstitialRequests_, RequestResult::Loaded);
  if (Take(interstitialFailedToLoad))
    Report(onInterstitialRequestResult, currentInterstitialKey, interstitialRequests_, RequestResult::Failed);
  Take(interstitialOpened);
  if (interstitialClosed) {
    if (onInterstitialShowResult) {
      // Emptying the slot before the call means each show is answered once, and a show started
      // from the callback can store its own.
      auto cb = std::move(onInterstitialShowResult);
      onInterstitialShowResult = nullptr;
      cb(ShowResult::Finished);
      currentInterstitialKey.clear();
    }
    interstitialClosed = false;
    // Counted at the close, whether or not a callback was waiting.
    LogController::InterstitialADImpression();
  }

  if (Take(rewardBasedVideoLoaded))
    Report(onRewardBasedVideoRequestResult, currentRewardBasedVideoKey, rewardedRequests_, RequestResult::Loaded);
  if (Take(rewardBasedVideoFailedToLoad))
    Report(onRewardBasedVideoRequestResult, currentRewardBasedVideoKey, rewardedRequests_, RequestResult::Failed);
  Take(rewardBasedVideoOpened);
  Take(rewardBasedVideoStarted);
  // Must come before the close test: if reward and close are both flagged by the same step, the
  // reward still counts. If the close comes in a later step, this member carries the reward over
  // to it.
  if (Take(rewardBasedVideRewarded)) rewardBasedVideHasReward = true;
  if (rewardBasedVideoClosed) {
    if (onRewardBasedVideoShowResult) {
      auto cb = std::move(onRewardBasedVideoShowResult);
      onRewardBasedVideoShowResult = nullptr;
      // Reward then close gives Finished; a close without a reward gives Skipped.
      cb(rewardBasedVideHasReward ? ShowResult::Finished : ShowResult::Skipped);
      currentRewardBasedVideoKey.clear();
    }
    rewardBasedVideoClosed = false;
    // Reset with every close, so one video's reward cannot turn the next video's skip into
    // Finished.
    rewardBasedVideHasReward = false;
    LogController::RewardADImpression();
  }
}

}  // namespace sg
