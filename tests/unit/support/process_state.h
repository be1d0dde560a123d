// The process-wide state the game keeps between scenes, put back to a fresh start
// of the game: every test begins as if the process had just started, whichever
// tests ran before it and in whatever order.
#pragma once

#include <optional>

#include "game/data/GameDataGenerator.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/services/RemoteConfigController.h"
#include "game/services/StoreReview.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/ShopPresenter.h"
#include "game/util/BuildConfig.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "platform/services/house_ads.h"

namespace sg::test {

inline void ResetProcessState() {
  GameSaveFile::Data() = GameSaveFile();  // in memory only: no engine, no data folder yet
  GameDataGenerator::Unload();             // start-up loads them; a test that reads them loads them
  LogController::ResetCounts();
  BuildConfig::Reset();  // the shipped settings load again at the next read
  GameServiceManager::Instance().SetService(nullptr);
  GameServiceManager::OverrideServicePlatform(std::nullopt);
  GameController::LoadedApp = false;
  platform::ads::MobileAds::OverrideSettings(nullptr);
  platform::ads::MobileAds::Reset();
  AdsController::enableBanner = false;
  AdsController::enableInterstitial = false;
  AdsController::enableRewardBasedVideo = true;
  GameRemoteConfig::randomAdsConditionValue = 0;
  GameRemoteConfig::randomAdsRewardAmount = 0;
  GameRemoteConfig::facebookRewardAmount = 0;
  GameRemoteConfig::facebookRewardintervalTime = 0;
  StoreReview::clickedStoreReview = false;
  IntroPresenter::loadingValue = 0;
  ButtonEscape::ResetForNewEngine();  // the frame clock starts again with the test's engine
  ShopPresenter::selectedAvatarTID = 0;
  Finder::dicObject().clear();
  Finder::dicType().clear();
  GameLanguage::language.SetValue(ELanguage::None);
  SetCultureName("en-US");  // numbers as a fresh start writes them until a language is chosen
}

// The data tables as start-up loads them, from the content the engine now reads.
inline bool ReloadTables() {
  GameDataGenerator::Unload();  // a table a test filled by hand goes
  return GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
}

}  // namespace sg::test
