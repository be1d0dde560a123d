/*
 * Loads and shows ads of the house network in two independent ways. AutoInterstitial is a scene
 * component that requests its own ad, shows it once loaded and drops it on close or failure, while
 * AutoInterstitialLoading follows its events. AdNetworkManager instead stores the callbacks of
 * each request and calls them from the network's handlers; its Initialize must run before rewarded
 * videos can load. The rewarded video is one object shared by the whole process, so its handlers
 * are removed by id, whereas interstitials and banners are created per request and owned here.
 */
#include "game/services/AdNetworkManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "game/util/Format.h"
#include "platform/services/house_ads.h"
#include "platform/services/pump.h"

namespace sg {

namespace ads = platform::ads;

SG_REGISTER_COMPONENT(AutoInterstitial);
SG_REGISTER_COMPONENT(AutoInterstitialLoading);

namespace {
// macOS counts as Apple here, so it gets the Apple sample ids, while AutoInterstitial::AdUnitId
// tests for the phone alone.
bool OnAppleDevice() {
  RuntimePlatform p = Application::platform();
  return p == RuntimePlatform::IPhonePlayer || p == RuntimePlatform::OSXPlayer;
}
bool OnAndroid() { return Application::platform() == RuntimePlatform::Android; }

// The house network's published sample units: they always fill, and never count as real impressions.
std::string Sample(const char* apple, const char* android) {
  if (OnAppleDevice()) return apple;
  if (OnAndroid()) return android;
  return std::string();
}

// Derives an id from the data path instead of asking the system for one. The hash is padded to 16
// hex digits and put in capitals: a hash of 0xab gives 00000000000000AB. MakeRequest lists the
// result as a test device.
std::string DeviceId() {
  size_t h = std::hash<std::string>{}(Application::persistentDataPath());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016zx", h);
  std::string id = buf;
  // The unsigned char parameter matters: std::toupper is undefined for negative values, which a
  // plain char may hold.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return id;
}
}  // namespace

// ---- self-loading interstitial ------------------------------------------------------------

AutoInterstitial::AutoInterstitial() = default;
// Defined here because the header only declares InterstitialAd, and unique_ptr needs the complete
// type to delete it.
AutoInterstitial::~AutoInterstitial() = default;

void AutoInterstitial::ReadFields(FieldReader& r) {
  r.Field("unitAdIdForIOS", unitAdIdForIOS);
  r.Field("unitAdIdForAOS", unitAdIdForAOS);
  r.Field("wakeOnEnable", wakeOnEnable);
  r.Field("useTestID", useTestID);
}

void AutoInterstitial::Awake() {}

// Every platform other than the iPhone, desktops included, gets the Android id.
std::string AutoInterstitial::AdUnitId() const {
  return Application::platform() == RuntimePlatform::IPhonePlayer ? unitAdIdForIOS : unitAdIdForAOS;
}

void AutoInterstitial::OnEnable() {
  if (wakeOnEnable) RequestInterstitial();
}

void AutoInterstitial::RequestInterstitial() {
  // One ad at a time: a request made while one is loading or showing does nothing, not even
  // onRequest. Drop empties the pointer and so opens the way for the next.
  if (interstitial) return;
  interstitial = std::make_unique<ads::InterstitialAd>(AdUnitId());
  interstitial->LoadAd(ads::AdRequest{});
  // The handlers hold a Ref instead of a bare this, and test it each time, because the component
  // may be gone when the network reports.
  Ref<AutoInterstitial> self = this;
  interstitial->OnAdClosed.Add([self] {
    AutoInterstitial* a = self.get();
    if (!a) return;
    // Dropped before the listeners hear of it, so a listener may call RequestInterstitial at once
    // and pass its guard.
    a->Drop();
    Log::Info("AutoInterstitial: closed, destroyed");
    a->onAdClosed.Invoke(a, std::string());
  });
  interstitial->OnAdLoaded.Add([self] {
    AutoInterstitial* a = self.get();
    if (!a || !a->interstitial) return;
    // Shown without waiting for a caller; listeners of onAdLoaded run after Show has been called.
    a->interstitial->Show();
    a->onAdLoaded.Invoke(a, std::string());
  });
  interstitial->OnAdFailedToLoad.Add([self](std::string message) {
    AutoInterstitial* a = self.get();
    if (!a) return;
    a->Drop();
    Log::Info("AutoInterstitial: failed to load, destroyed: " + message);
    a->onFailedToLoad.Invoke(a, message);
  });
  Log::Info("AutoInterstitial: request " + AdUnitId());
  onRequest.Invoke();
}

// The object goes at the end of the handler that asked (the network is still inside its call).
void AutoInterstitial::Drop() {
  if (!interstitial) return;
  interstitial->Destroy();
  // Ownership moves to a shared_ptr so that the closure can be copied. Its empty body does nothing
  // but keep the ad, and with it the handler now running, alive until the task is discarded. The
  // member is already null by then.
  std::shared_ptr<ads::InterstitialAd> dying(interstitial.release());
  platform::services::After(0, [dying] {});
}

// Needs an AutoInterstitial on the same object; without one nothing is subscribed and the flag
// keeps its starting value. A request clears the flag, and loaded, closed and failed each raise it
// until the next Update.
void AutoInterstitialLoading::Awake() {
  AutoInterstitial* a = gameObject()->GetComponent<AutoInterstitial>();
  if (!a) return;
  subs_[0] = a->onRequest.Add(this, [this] { OnRequest(); });
  subs_[1] = a->onAdLoaded.Add(this, [this](const Component*, const std::string&) { OnAdLoaded(); });
  subs_[2] = a->onAdClosed.Add(this, [this](const Component*, const std::string&) { OnAdClosed(); });
  subs_[3] = a->onFailedToLoad.Add(this, [this](const Component*, const std::string&) { OnAdFailedToLoad(); });
}

// ---- in-house wrapper ---------------------------------------------------------------------

struct AdNetworkManager::InterstitialADInfo {
  // Shared so that the handlers can hold weak pointers and a delayed task can keep the ad past the
  // end of this struct.
  std::shared_ptr<ads::InterstitialAd> interstitial;
  std::function<void(EResult)> onLoaded;
  std::function<void()> onClosed;
};

// Owns the view together with the callbacks its handlers use, so the handlers can reach them
// through a plain pointer to this struct.
struct AdNetworkManager::BannerInfo {
  std::unique_ptr<ads::BannerView> bannerView;
  std::function<void(EResult)> onLoaded;
  std::function<void()> onOpened;
  std::function<void()> onClosed;
};

AdNetworkManager::AdNetworkManager() = default;
// The rewarded video outlives this object and its handlers capture this, so they must be removed
// before the members go.
AdNetworkManager::~AdNetworkManager() { DetachRewarded(); }

// Each index must name the same event as in Initialize, since an id is handed back to the event
// that issued it. Clearing the pointer makes a second call harmless and marks the manager as not
// initialized for RequestRewardAD.
void AdNetworkManager::DetachRewarded() {
  if (!_rewardBasedVideo) return;
  _rewardBasedVideo->OnAdLoaded.Remove(handlerIds_[0]);
  _rewardBasedVideo->OnAdFailedToLoad.Remove(handlerIds_[1]);
  _rewardBasedVideo->OnAdRewarded.Remove(handlerIds_[2]);
  _rewardBasedVideo->OnAdClosed.Remove(handlerIds_[3]);
  _rewardBasedVideo = nullptr;
}

void AdNetworkManager::Initialize(const std::string& appID) {
  _appID = appID;
  _isTestMode = false;
  Log::Info(Format("AppID: {0}", appID));
  _currentRewardUnitID.clear();
  ads::MobileAds::Initialize(appID);
  // Removes the handlers of an earlier Initialize; otherwise each event would call the stored
  // callback twice after a second one.
  DetachRewarded();
  _rewardBasedVideo = &ads::RewardBasedVideoAd::Instance();
  handlerIds_[0] = _rewardBasedVideo->OnAdLoaded.Add([this] {
    // The slot is read when the event arrives, so the latest request gets the answer. The local
    // copy keeps the function alive if the callback makes a new request and thereby overwrites the
    // slot.
    if (auto cb = requestOnLoaded_) cb(EResult::Success, nullptr);
  });
  handlerIds_[1] = _rewardBasedVideo->OnAdFailedToLoad.Add([this](std::string message) {
    Log::Info("HandleRewardBasedVideoFailedToLoad event received with message: " + message);
    // Lives on the stack: the callback must copy the message if it wants it after returning.
    FailureData data{message};
    if (auto cb = requestOnLoaded_) cb(EResult::Fail, &data);
  });
  handlerIds_[2] = _rewardBasedVideo->OnAdRewarded.Add([this](ads::Reward r) {
    Log::Info("HandleRewardBasedVideoRewarded event received for " + Format("{0}", r.amount) + " " + r.type);
    if (auto cb = showOnRewarded_) cb(r.amount);
  });
  handlerIds_[3] = _rewardBasedVideo->OnAdClosed.Add([this] {
    Log::Info("HandleRewardBasedVideoClosed event received");
    if (auto cb = showOnClosed_) cb();
  });
  // Opening, started and leaving the application need nothing here beyond the network's own log.
}

void AdNetworkManager::InitializeWithTestAD() {
  std::string appId = Sample("house-sample-app-apple", "house-sample-app-android");
  Log::Info("AdNetworkManager: test mode starts");
  Initialize(appId);
  // Set after Initialize, which resets the flag to false. From here on MakeRequest adds the test
  // devices.
  _isTestMode = true;
}

std::string AdNetworkManager::TestInterstitialUnitID() {
  return Sample("house-sample-interstitial-apple", "house-sample-interstitial-android");
}
std::string AdNetworkManager::TestRewardUnitID() {
  return Sample("house-sample-rewarded-apple", "house-sample-rewarded-android");
}
std::string AdNetworkManager::TestBannerUnitID() {
  return Sample("house-sample-banner-apple", "house-sample-banner-android");
}

ads::AdRequest AdNetworkManager::MakeRequest() const {
  ads::AdRequest request;
  if (_isTestMode) request.testDevices = {"SIMULATOR", DeviceId()};
  return request;
}

bool AdNetworkManager::RewardADEnable() const { return _rewardBasedVideo && _rewardBasedVideo->IsLoaded(); }

void AdNetworkManager::RequestRewardAD(std::function<void(EResult, const FailureData*)> onLoaded, std::string unitID) {
  Log::Info("RequestRewardAD");
  requestOnLoaded_ = std::move(onLoaded);
  // A caller that names no unit gets the sample one, whether or not test mode is on.
  if (unitID.empty()) unitID = TestRewardUnitID();
  if (!_rewardBasedVideo) {
    // Answered inside the call, so a caller must be ready for its callback to run before
    // RequestRewardAD returns.
    FailureData data{"not initialized"};
    if (requestOnLoaded_) requestOnLoaded_(EResult::Fail, &data);
    return;
  }
  // Loads again if the unit differs or no video is ready. With unit A loaded, a request for A
  // falls through to Success at once, while one for B starts a load and is answered by the
  // handlers.
  if (unitID != _currentRewardUnitID || !RewardADEnable()) {
    _currentRewardUnitID = unitID;
    _rewardBasedVideo->LoadAd(MakeRequest(), unitID);
    return;
  }
  if (requestOnLoaded_) requestOnLoaded_(EResult::Success, nullptr);
}

void AdNetworkManager::ShowRewardAD(std::function<void()> onClosed, std::function<void(double)> onRewarded) {
  Log::Info("ShowRewardAD");
  // Both callbacks are in place before Show, so events raised during it find them. If no video is
  // loaded, neither is called here.
  showOnClosed_ = std::move(onClosed);
  showOnRewarded_ = std::move(onRewarded);
  if (RewardADEnable()) _rewardBasedVideo->Show();
}

void AdNetworkManager::ShowInterstitalAD(std::function<void(EResult)> onLoaded, std::function<void()> onClosed,
                                         const std::string& unitID) {
  Log::Info("ShowInterstitalAD");
  auto info = std::make_unique<InterstitialADInfo>();
  info->interstitial = std::make_shared<ads::InterstitialAd>(unitID);
  info->onLoaded = std::move(onLoaded);
  info->onClosed = std::move(onClosed);
  // The ad owns its handlers, so a shared pointer captured in them would form a cycle and the ad
  // would never be freed.
  std::weak_ptr<ads::InterstitialAd> weak = info->interstitial;
  // Common end for close and failure: a failed load reaches the caller as onClosed, and onLoaded
  // only ever hears Success. The identity test ignores an ad that a later request has replaced,
  // and the reset makes a second event of the same ad do nothing.
  auto finish = [this, weak](const char* why) {
    auto ad = weak.lock();
    if (!ad || !_interstitialInfo || _interstitialInfo->interstitial != ad) return;
    Log::Info(std::string("AdNetworkManager: interstitial ") + why + ", destroyed");
    ad->Destroy();
    // Taken out before the reset destroys the struct holding it, and called last, so the callback
    // may start another interstitial without having it wiped afterwards.
    auto onClosedCb = std::move(_interstitialInfo->onClosed);
    // Freed after the network has left the handler that is running now.
    platform::services::After(0, [keep = _interstitialInfo->interstitial] {});
    _interstitialInfo.reset();
    if (onClosedCb) onClosedCb();
  };
  info->interstitial->OnAdClosed.Add([finish] { finish("closed"); });
  info->interstitial->OnAdFailedToLoad.Add([finish](std::string) { finish("failed to load"); });
  info->interstitial->OnAdLoaded.Add([this, weak] {
    auto ad = weak.lock();
    if (!ad || !_interstitialInfo || _interstitialInfo->interstitial != ad) return;
    Log::Info("HandleOnAdLoaded, Show!");
    if (auto cb = _interstitialInfo->onLoaded) cb(EResult::Success);
    ad->Show();
  });
  auto* ad = info->interstitial.get();
  // Stored before LoadAd, because the handlers compare against this member and would ignore an
  // event raised during the load. The plain pointer was taken first, as info is empty after the
  // move.
  _interstitialInfo = std::move(info);
  ad->LoadAd(MakeRequest());
}

void AdNetworkManager::RequestBanner(std::function<void(EResult)> onLoaded, std::function<void()> onClosed,
                                     std::function<void()> onOpened, const std::string& unitID) {
  // Frees the old view before the new one is built; the assignment below would do so only
  // afterwards.
  _requestBannerADInfo.reset();
  auto info = std::make_unique<BannerInfo>();
  info->bannerView = std::make_unique<ads::BannerView>(unitID, ads::kStandardBanner, ads::AdPosition::Bottom);
  info->onLoaded = std::move(onLoaded);
  info->onClosed = std::move(onClosed);
  info->onOpened = std::move(onOpened);
  // Stays valid across the move below, which changes the owner and not the address. The handlers
  // live in the view that the struct owns.
  BannerInfo* raw = info.get();
  raw->bannerView->OnAdLoaded.Add([raw] {
    Log::Info("HandleBannerAdLoaded event received");
    if (raw->onLoaded) raw->onLoaded(EResult::Success);
  });
  raw->bannerView->OnAdFailedToLoad.Add([raw](std::string message) {
    Log::Info("HandleBannerAdFailedToLoad event received with message: " + message);
    if (raw->onLoaded) raw->onLoaded(EResult::Fail);
  });
  raw->bannerView->OnAdOpening.Add([raw] {
    Log::Info("HandleBannerAdOpened event received");
    if (raw->onOpened) raw->onOpened();
  });
  raw->bannerView->OnAdClosed.Add([raw] {
    Log::Info("HandleBannerAdClosed event received");
    if (raw->onClosed) raw->onClosed();
  });
  raw->bannerView->OnAdLeavingApplication.Add([] { Log::Info("HandleBannerAdLeftApplication event received"); });
  _requestBannerADInfo = std::move(info);
  raw->bannerView->LoadAd(MakeRequest());
}

void AdNetworkManager::ShowBanner() {
  if (_requestBannerADInfo && _requestBannerADInfo->bannerView) _requestBannerADInfo->bannerView->Show();
}
void AdNetworkManager::HideBanner() {
  if (_requestBannerADInfo && _requestBannerADInfo->bannerView) _requestBannerADInfo->bannerView->Hide();
}

// Forgetting the unit makes the next RequestRewardAD for a named unit load again, even with a
// video ready. The rewarded handlers and their stored callbacks stay.
void AdNetworkManager::Clear() {
  if (_interstitialInfo && _interstitialInfo->interstitial) _interstitialInfo->interstitial->Destroy();
  _interstitialInfo.reset();
  _requestBannerADInfo.reset();
  _currentRewardUnitID.clear();
}

}  // namespace sg
