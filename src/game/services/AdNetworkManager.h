// Two ad components beside AdsController that the game flow does not call:
// an interstitial that requests itself when enabled and shows as soon as it
// has loaded, and an in-house wrapper of the ad network where each request
// carries its own callbacks, with a test mode and the network's sample units.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "game/util/Singleton.h"

namespace sg {

namespace platform::ads {
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
struct AdRequest;
}  // namespace platform::ads

class AutoInterstitial : public Component {
 public:
  std::string unitAdIdForIOS;
  std::string unitAdIdForAOS;
  bool wakeOnEnable = true;
  bool useTestID = false;  // not read
  Event<> onRequest;
  Event<const Component*, const std::string&> onAdLoaded;
  Event<const Component*, const std::string&> onAdClosed;
  Event<const Component*, const std::string&> onFailedToLoad;
  std::unique_ptr<platform::ads::InterstitialAd> interstitial;

  AutoInterstitial();
  ~AutoInterstitial() override;
  std::string AdUnitId() const;
  void RequestInterstitial();
  void OnEnable() override;
  void Awake() override;
  void ReadFields(FieldReader& r) override;

 private:
  void Drop();
};

class AutoInterstitialLoading : public Component {
 public:
  bool _isRequested = false;
  void OnAdLoaded() { _isRequested = true; }
  void OnAdClosed() { _isRequested = true; }
  void OnAdFailedToLoad() { _isRequested = true; }
  void OnRequest() { _isRequested = false; }
  void HideIndicator() {}
  void Update() override {
    if (_isRequested) _isRequested = false;
  }
  // Wires itself to the AutoInterstitial on the same object (the scene design's wiring).
  void Awake() override;

 private:
  Subscription subs_[4];
};

class AdNetworkManager : public Singleton<AdNetworkManager> {
 public:
  enum class EResult { None = 0, Success = 1, Fail = 2 };
  struct FailureData {
    std::string message;
  };

  AdNetworkManager();
  ~AdNetworkManager();

  void Initialize(const std::string& appID);
  void InitializeWithTestAD();
  static std::string TestInterstitialUnitID();
  static std::string TestRewardUnitID();
  static std::string TestBannerUnitID();
  platform::ads::AdRequest MakeRequest() const;
  bool RewardADEnable() const;
  bool isTestMode() const { return _isTestMode; }

  void RequestRewardAD(std::function<void(EResult, const FailureData*)> onLoaded, std::string unitID);
  void ShowRewardAD(std::function<void()> onClosed, std::function<void(double)> onRewarded);
  void ShowInterstitalAD(std::function<void(EResult)> onLoaded, std::function<void()> onClosed,
                         const std::string& unitID);
  void RequestBanner(std::function<void(EResult)> onLoaded, std::function<void()> onClosed,
                     std::function<void()> onOpened, const std::string& unitID);
  void ShowBanner();
  void HideBanner();
  void Clear();

 private:
  struct InterstitialADInfo;
  struct BannerInfo;
  void DetachRewarded();
  bool _isTestMode = false;
  std::string _appID;
  std::string _currentRewardUnitID;
  platform::ads::RewardBasedVideoAd* _rewardBasedVideo = nullptr;
  std::unique_ptr<InterstitialADInfo> _interstitialInfo;
  std::function<void()> showOnClosed_;
  std::function<void(double)> showOnRewarded_;
  std::function<void(EResult, const FailureData*)> requestOnLoaded_;
  std::unique_ptr<BannerInfo> _requestBannerADInfo;
  int handlerIds_[4] = {};
};

}  // namespace sg
