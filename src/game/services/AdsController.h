// Advertisements as the game flow asks for them: banner, interstitial and
// rewarded video under unit keys, each answer through a callback.
//
// This is the house stand-in until the advertising layer is in: no network,
// a rewarded video "loads" after a short real-time wait and "plays" for a
// moment; banner and interstitial follow their switches.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "engine/scene/component.h"

namespace sg {

enum class RequestResult { Failed = 0, Loaded = 1 };
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

class AdsController : public Component {
 public:
  bool enableBanner = true;
  bool enableInterstitial = true;
  bool enableRewardBasedVideo = true;
  bool IsInit = false;

  // What the stand-in answers, and after how long (real seconds).
  RequestResult standInRequestResult = RequestResult::Loaded;
  ShowResult standInShowResult = ShowResult::Finished;
  float standInLoadSeconds = 0.4f;
  float standInShowSeconds = 1.0f;

  static AdsController* Instance();

  void Init(const std::string& androidAppId, const std::string& iosAppId);
  void AddUnitId(const std::string& key, const std::string& aosAdUnitId, const std::string& iosAdUnitId);
  std::string GetUnitId(const std::string& key) const;

  void RequestBanner(const std::string& key, std::function<void(RequestResult)> onResult);
  void ShowBanner();
  void HideBanner();
  bool bannerVisible() const { return bannerVisible_; }

  void RequestInterstitial(const std::string& key, std::function<void(RequestResult)> onResult);
  void ShowInterstitial(const std::string& key, std::function<void(ShowResult)> resultCallback);

  void RequestRewardBasedVideo(const std::string& key, std::function<void(RequestResult)> onResult);
  void ShowRewardBasedVideo(const std::string& key, std::function<void(ShowResult)> resultCallback);

  int rewardedShown = 0;
  int interstitialsShown = 0;

  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  std::map<std::string, std::pair<std::string, std::string>> dicAdUnit_;
  std::string currentRewardBasedVideoKey_;
  bool bannerLoaded_ = false;
  bool bannerVisible_ = false;
};

}  // namespace sg
