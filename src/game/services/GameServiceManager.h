// The game-service facade: one object per process over the platform's game
// service (sign-in, the leaderboard, achievements, saved games). Everything
// else in the game talks to GameServiceManager and to the implementation it
// holds (Service(), a GameServiceImpl); only the implementation talks to the
// platform. On top of the platform the facade keeps the stored login switch,
// the two sign-in questions (only one shown at a time) and the EResult that
// ends every request.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/core/reactive.h"
#include "game/services/GameServiceImpl.h"

namespace sg {

class GameServiceManager {
 public:
  using EServiceFlag = sg::EServiceFlag;
  static constexpr const char* kAndroidLoginKey = "VantorLoginState_LoginEnabled";

  static GameServiceManager& Instance();

  // Keeps the two question openers and makes a new platform implementation
  // (the game service the build settings choose; the local one by default),
  // then initializes it. A second call replaces the implementation.
  void Initialize(std::function<void()> showLoginRetryAction, std::function<void()> showLoginNeededAction,
                  EServiceFlag serviceFlag);

  // The openers of the two questions (Initialize sets them too); for an
  // implementation installed with SetService.
  void SetQuestionActions(std::function<void()> showLoginRetryAction, std::function<void()> showLoginNeededAction) {
    _showLoginRetryAction = std::move(showLoginRetryAction);
    _showLoginNeededAction = std::move(showLoginNeededAction);
  }

  // An explicit sign-in: turns the switch on, then signs in without asking.
  void Login(std::function<void(EResult)> onFinish);
  // Turns the switch off and signs out; onFinish runs before this returns.
  void Logout(std::function<void()> onFinish);

  bool IsLogin() const { return _gameServiceImpl && _gameServiceImpl->IsLogin(); }
  // Whether the game may sign in by itself. Always true where the key is empty.
  bool LoginEnabled() const;
  // Stores the switch (where the key is not empty) and raises LoginStateChanged.
  void SetLoginEnabled(bool value);
  // The preference that keeps the switch; empty where the platform keeps none.
  std::string LoginEnabledKey() const;

  // The two questions. True when the question was opened; only one at a time.
  bool ShowLoginRetry(std::function<void()> onContinue, std::function<void()> onRefused);
  bool ShowLoginNeeded(std::function<void()> onContinue, std::function<void()> onRefused);
  // The questions' buttons.
  void OnContinued();
  void OnRefused();
  // Forgets a showing question without answering it.
  void ClearAlertCondition();
  bool IsShowingAlert() const { return _showingAlert; }

  // The implementation; null before Initialize.
  GameServiceImpl* Service() const { return _gameServiceImpl.get(); }
  // Installs an implementation directly (tests; a second platform). It is not initialized here.
  void SetService(std::unique_ptr<GameServiceImpl> impl) { _gameServiceImpl = std::move(impl); }

  // Requests through the implementation that answer Fail at once while there is none.
  void SaveToCloud(const std::string& dataToSave, const std::string& filename, std::function<void(EResult)> onFinish);
  void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish);
  void PostScoreToLeaderBoard(long long score, const std::string& leaderboardId, std::function<void(EResult)> onFinish);

  // Raised on every write of the switch while the key is not empty.
  Event<bool> LoginStateChanged;

  // Which platform's game service the game stands on: Android or IPhonePlayer.
  // Ids, buttons and the login switch follow it. The build setting
  // "game_service.platform" ("android" or "ios") decides; the desktop, headless and
  // web targets have no game service of their own, so the local service stands in
  // for the Android one unless told otherwise.
  static RuntimePlatform ServicePlatform();
  static bool IsServiceIOS() { return ServicePlatform() == RuntimePlatform::IPhonePlayer; }
  // Overrides the setting (the command line, tests); nullopt goes back to it.
  static void OverrideServicePlatform(std::optional<RuntimePlatform> platform);

 private:
  std::unique_ptr<GameServiceImpl> _gameServiceImpl;
  std::function<void()> _showLoginRetryAction, _showLoginNeededAction;
  std::function<void()> _onContinued, _onRefused;
  bool _showingAlert = false;
};

}  // namespace sg
