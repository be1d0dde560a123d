// The house ad network: our own stand-in for an advertising SDK, with the
// SDK's shape (a banner view, interstitial objects, one shared rewarded-video
// object, each raising loaded / failed / opening / closed ... events) and
// creatives of our own making. Loads answer after a short delay; what the
// player sees is drawn by the screen the game registers (HouseAdScreen).
//
// Loads can be made to fail, time out or find no fill for testing through
// "house_ads.json" in the data folder (see docs/house-ads.md). The file is
// read again at every load, so it can be changed while the game runs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sg::platform::ads {

// Handlers attached to one ad event; raised in the order they were added.
template <class... A>
class AdEvent {
 public:
  int Add(std::function<void(A...)> fn) {
    handlers_.push_back({++last_, std::move(fn)});
    return last_;
  }
  void Remove(int id) {
    for (size_t i = 0; i < handlers_.size(); ++i)
      if (handlers_[i].first == id) {
        handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
  }
  void Clear() { handlers_.clear(); }
  void Raise(A... a) const {
    auto copy = handlers_;  // a handler may add or remove handlers
    for (auto& h : copy) h.second(a...);
  }
  size_t size() const { return handlers_.size(); }

 private:
  std::vector<std::pair<int, std::function<void(A...)>>> handlers_;
  int last_ = 0;
};

// The default request: no targeting; test devices only where a caller adds them.
struct AdRequest {
  std::vector<std::string> testDevices;
};

struct AdSize {
  int width, height;
};
inline constexpr AdSize kStandardBanner{320, 50};
enum class AdPosition { Bottom, Top };

struct Reward {
  std::string type;
  double amount = 0;
};

enum class AdFormat { Banner, Interstitial, Rewarded };
enum class LoadOutcome { Fill, Fail, Timeout, NoFill };

// What the settings file sets.
struct HouseAdSettings {
  LoadOutcome banner = LoadOutcome::Fill, interstitial = LoadOutcome::Fill, rewarded = LoadOutcome::Fill;
  double loadSeconds = 0.6;       // until loaded / failed / no fill
  double timeoutSeconds = 8;      // until a load that never answers is given up
  double videoSeconds = 12;       // length of a rewarded video
  double closeDelaySeconds = 4;   // an interstitial's close button appears after this
  double endCardSeconds = 3;      // a watched video's end card closes by itself after this
  std::string rewardType = "coins";
  double rewardAmount = 1;
};

// One full-screen ad on the screen.
struct FullScreenAd {
  AdFormat format = AdFormat::Rewarded;
  std::string unitId;
  double durationSeconds = 0;     // rewarded: until the reward; interstitial: 0
  double closeDelaySeconds = 0;   // interstitial: until the close button shows
  double endCardSeconds = 0;      // rewarded: the end card's time once the reward is earned
};

// What the screen reports while an ad plays.
enum class ScreenEvent { Opened, Started, Completed, LeftApplication, Closed };

// The game draws the ads: full-screen panels and the banner strip. Without a
// screen (a test with no scene) a full-screen ad plays unseen to its end.
class HouseAdScreen {
 public:
  virtual ~HouseAdScreen() = default;
  // `report` may be called any time until Closed (after which it is ignored).
  virtual void PresentFullScreen(const FullScreenAd& ad, std::function<void(ScreenEvent)> report) = 0;
  virtual void SetBannerVisible(bool visible, AdSize size, AdPosition position) = 0;
};

class MobileAds {
 public:
  static void Initialize(const std::string& appId);
  static void SetiOSAppPauseOnBackground(bool pause);
  static bool initialized();
  static const std::string& appId();
  static void SetScreen(HouseAdScreen* screen);
  static HouseAdScreen* screen();
  // Where the settings file lives ("" reads none: every load fills).
  static void SetSettingsPath(std::string path);
  // The settings as the next load reads them (a broken file is logged once and ignored).
  static HouseAdSettings Settings();
  // Tests: settings in force whatever the file says (null to go back to the file).
  static void OverrideSettings(const HouseAdSettings* settings);
  // Forgets everything (tests).
  static void Reset();
};

class BannerView {
 public:
  BannerView(std::string unitId, AdSize size, AdPosition position);
  ~BannerView();
  AdEvent<> OnAdLoaded;
  AdEvent<std::string> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  bool loaded() const;
  bool visible() const;

 private:
  struct State;
  std::shared_ptr<State> s_;
};

class InterstitialAd {
 public:
  explicit InterstitialAd(std::string unitId);
  ~InterstitialAd();
  AdEvent<> OnAdLoaded;
  AdEvent<std::string> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;
  void LoadAd(const AdRequest& request);
  bool IsLoaded() const;
  void Show();
  // Shown and not yet closed.
  bool IsShowing() const;
  void Destroy();

 private:
  struct State;
  std::shared_ptr<State> s_;
};

class RewardBasedVideoAd {
 public:
  static RewardBasedVideoAd& Instance();
  AdEvent<> OnAdLoaded;
  AdEvent<std::string> OnAdFailedToLoad;
  AdEvent<> OnAdOpening;
  AdEvent<> OnAdStarted;
  AdEvent<Reward> OnAdRewarded;
  AdEvent<> OnAdClosed;
  AdEvent<> OnAdLeavingApplication;
  void LoadAd(const AdRequest& request, const std::string& unitId);
  bool IsLoaded() const;
  void Show();
  // A video is on the screen now.
  bool IsShowing() const { return showing_; }
  // Loads begun and shows made since the last Reset (tests).
  int loadsStarted() const { return loadsStarted_; }
  int showsStarted() const { return showsStarted_; }
  void ResetForTests();

 private:
  RewardBasedVideoAd() = default;
  void Play();
  bool loading_ = false, loaded_ = false, showing_ = false;
  int generation_ = 0;  // answers of an older load are dropped
  int loadsStarted_ = 0, showsStarted_ = 0;
  std::string unitId_;
};

}  // namespace sg::platform::ads
