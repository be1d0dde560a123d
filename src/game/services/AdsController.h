// Advertisements: a banner at the bottom of the screen, a full-screen
// interstitial and rewarded videos, requested and shown by unit key
// ("Banner", "GemReward" ...) and answered through one-shot callbacks.
//
// The network's event handlers only set flags; every callback into the game
// is made by the dispatch that runs once per physics step on the main thread.
// A kind switched off answers every request and show at once as a success.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/component.h"

namespace sg {

namespace platform::ads {
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
struct AdRequest;
}  // namespace platform::ads

enum class RequestResult { Failed = 0, Loaded = 1 };
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class AdsController : public Component {
 public:
  struct AdUnit {
    std::string aos;
    std::string ios;
  };

  // Banners and interstitials are off from the start; only the developer panel turns them on.
  static inline bool enableBanner = false;
  static inline bool enableInterstitial = false;
  static inline bool enableRewardBasedVideo = true;

  std::string currentBannerKey;
  std::string currentInterstitialKey;
  std::string currentRewardBasedVideoKey;

  // Set by the network's handlers (possibly from another thread), read and cleared by the dispatch.
  std::atomic<bool> bannerLoaded{false}, bannerFailedToLoad{false}, bannerOpened{false}, bannerClosed{false};
  std::atomic<bool> interstitialLoaded{false}, interstitialFailedToLoad{false}, interstitialOpened{false},
      interstitialClosed{false};
  std::atomic<bool> rewardBasedVideoLoaded{false}, rewardBasedVideoFailedToLoad{false}, rewardBasedVideoOpened{false},
      rewardBasedVideoStarted{false}, rewardBasedVideoClosed{false}, rewardBasedVideRewarded{false},
      rewardBasedVideHasReward{false};

  std::function<void(RequestResult)> onBannerRequestResult;
  std::function<void(RequestResult)> onInterstitialRequestResult;
  std::function<void(RequestResult)> onRewardBasedVideoRequestResult;
  std::function<void(ShowResult)> onInterstitialShowResult;
  std::function<void(ShowResult)> onRewardBasedVideoShowResult;

  std::map<std::string, AdUnit> dicAdUnit;
  std::unique_ptr<platform::ads::BannerView> bannerView;
  std::unique_ptr<platform::ads::InterstitialAd> interstitial;
  platform::ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;
  bool IsInit = false;

  AdsController();
  ~AdsController() override;

  static AdsController* Instance();

  void Init(const std::string& androidAppId, const std::string& iosAppId);
  void AddUnitId(const std::string& key, const std::string& aosAdUnitId, const std::string& iosAdUnitId);
  std::string GetUnitId(const std::string& key) const;
  static platform::ads::AdRequest CreateAdRequest();

  void RequestBanner(const std::string& key, std::function<void(RequestResult)> onResult);
  void ShowBanner();
  void HideBanner();
  // Whether the banner strip is on the screen.
  bool bannerVisible() const;

  void RequestInterstitial(const std::string& key, std::function<void(RequestResult)> onResult);
  bool IsReadyInterstitial(const std::string& key) const;
  void ShowInterstitial(const std::string& key, std::function<void(ShowResult)> resultCallback);

  void RequestRewardBasedVideo(const std::string& key, std::function<void(RequestResult)> onResult);
  bool IsReadyRewardBasedVideo(const std::string& key) const;
  void ShowRewardBasedVideo(const std::string& key, std::function<void(ShowResult)> resultCallback);

  // The network's event handlers: one log line and at most one flag each.
  void HandleAdLoaded();
  void HandleAdFailedToLoad(const std::string& message);
  void HandleAdOpened();
  void HandleAdClosed();
  void HandleAdLeftApplication();
  void HandleInterstitialLoaded();
  void HandleInterstitialFailedToLoad(const std::string& message);
  void HandleInterstitialOpened();
  void HandleInterstitialClosed();
  void HandleInterstitialLeftApplication();
  void HandleRewardBasedVideoLoaded();
  void HandleRewardBasedVideoFailedToLoad(const std::string& message);
  void HandleRewardBasedVideoOpened();
  void HandleRewardBasedVideoStarted();
  void HandleRewardBasedVideoClosed();
  void HandleRewardBasedVideoRewarded(const std::string& type, double amount);
  void HandleRewardBasedVideoLeftApplication();

  // The dispatch, once per physics step.
  void FixedUpdate() override;
  void OnDestroy() override;

 private:
  void DetachRewardedHandlers();
  int rewardedHandlerIds_[7] = {};
  unsigned bannerRequests_ = 0, interstitialRequests_ = 0, rewardedRequests_ = 0;
};

}  // namespace sg
