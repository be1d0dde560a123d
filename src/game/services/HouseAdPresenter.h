// What the house ad network plays, drawn by the game: the full-screen
// rewarded video and interstitial (one of our other games' promotion shots,
// animated, with a countdown, a sound and a close button) and the banner
// strip at the bottom of the safe area. The music is silent while a
// full-screen ad covers the game and comes back after.
#pragma once

#include <functional>
#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "platform/services/house_ads.h"

namespace sg {

class Button;
class GameObject;
class Image;
class Text;

// The promotion one ad plays: a game of the cross-promotion table.
struct HouseCreative {
  int tid = 0;
  std::string name;
  std::string icon;
  std::string shots[6];
  std::string storeUrl;
};

class HouseAdPresenter : public Component, public platform::ads::HouseAdScreen {
 public:
  static constexpr const char* kVideoPath = "Prefabs_UI/HouseAd_Video";
  static constexpr const char* kInterstitialPath = "Prefabs_UI/HouseAd_Interstitial";
  static constexpr const char* kBannerPath = "Prefabs_UI/HouseAd_Banner";

  void PresentFullScreen(const platform::ads::FullScreenAd& ad,
                         std::function<void(platform::ads::ScreenEvent)> report) override;
  void SetBannerVisible(bool visible, platform::ads::AdSize size, platform::ads::AdPosition position) override;

  // The panel on the screen now, if any (tests and the play scripts).
  class HouseAdPanel* CurrentPanel() const;
  GameObject* Banner() const { return banner_.get(); }
  // The next ad's promotion: the games of the table in turn.
  HouseCreative NextCreative();

  void Awake() override;
  void OnDestroy() override;

  // Called by the panel when it leaves.
  void PanelClosed();

 private:
  void SetMusicHeld(bool held);
  Ref<GameObject> panel_;
  Ref<GameObject> banner_;
  int nextCreative_ = 0;
  bool musicHeld_ = false;
};

class HouseAdPanel : public Component {
 public:
  bool rewarded = true;
  Ref<Text> countdown;
  Ref<Button> closeButton;
  Ref<Image> shotA, shotB;
  Ref<Image> progress;
  Ref<Image> icon;
  Ref<Text> gameName;
  Ref<Button> installButton;
  Ref<GameObject> earned;
  Ref<GameObject> confirm;
  Ref<Button> keepButton, closeAnywayButton;

  // Seconds each promotion shot stays, of which the last part fades into the next.
  static constexpr float kShotSeconds = 2.4f;
  static constexpr float kFadeSeconds = 0.6f;

  void Play(const platform::ads::FullScreenAd& ad, const HouseCreative& creative,
            std::function<void(platform::ads::ScreenEvent)> report, HouseAdPresenter* owner);
  // The player's buttons (also pressed by tests).
  void PressClose();
  void PressKeepWatching();
  void PressCloseAnyway();
  void PressInstall();

  bool completed() const { return completed_; }
  bool confirming() const;
  bool closeVisible() const;
  float elapsed() const { return elapsed_; }
  const HouseCreative& creative() const { return creative_; }

  void Update() override;
  void ReadFields(FieldReader& r) override;

 private:
  void Close();
  void ShowShot(int index, Image* image);
  platform::ads::FullScreenAd ad_;
  HouseCreative creative_;
  std::function<void(platform::ads::ScreenEvent)> report_;
  Ref<HouseAdPresenter> owner_;
  float elapsed_ = 0;
  int shownShot_ = -1;
  int shownLeft_ = -1;     // the countdown as last written
  bool shownDone_ = false;
  bool started_ = false, completed_ = false, closed_ = false, paused_ = false;
  Subscription closeSub_, keepSub_, anywaySub_, installSub_;
};

class HouseAdBanner : public Component {
 public:
  Ref<Image> icon;
  Ref<Text> gameName;
  Ref<Button> button;
  void Fill(const HouseCreative& creative);
  void ReadFields(FieldReader& r) override;
  void Awake() override;

 private:
  std::string url_;
  Subscription sub_;
};

}  // namespace sg
