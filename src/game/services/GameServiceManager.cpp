/*
 * Decides when the game may sign in, puts the two sign-in questions to the player and hands
 * requests to the installed implementation. The login switch lives in the player preferences under
 * the Android service alone; under iOS its key is empty, so signing in counts as allowed and
 * neither question opens. An opened question parks two callbacks until OnContinued or OnRefused
 * sets the switch and runs the matching one. _showingAlert guards that pair: while it is set, a
 * second question is turned down.
 */
#include "game/services/GameServiceManager.h"

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "game/util/BuildConfig.h"

namespace sg {

const char* EResultName(EResult r) {
  switch (r) {
    case EResult::Success:
      return "Success";
    case EResult::Fail:
      return "Fail";
    case EResult::LoginDisabled:
      return "LoginDisabled";
    case EResult::NotExistFile:
      return "NotExistFile";
  }
  // Reached for a number outside the enum, such as 7 cast to EResult. With no default label above,
  // a compiler can warn when an enumerator is added without a case.
  return "Fail";
}

namespace {
std::optional<RuntimePlatform>& PlatformOverride() {
  static std::optional<RuntimePlatform> value;
  return value;
}
}  // namespace

GameServiceManager& GameServiceManager::Instance() {
  static GameServiceManager _instance;
  return _instance;
}

RuntimePlatform GameServiceManager::ServicePlatform() {
  // An override wins over the build setting. Without one the setting is read on each call, so an
  // unknown name logs its warning each time.
  if (PlatformOverride()) return *PlatformOverride();
  std::string name = BuildConfig::GetString("game_service.platform", "android");
  if (name == "ios") return RuntimePlatform::IPhonePlayer;
  if (name != "android") Log::Warning("GameServiceManager: game_service.platform \"" + name + "\" is unknown; using android");
  return RuntimePlatform::Android;
}

void GameServiceManager::OverrideServicePlatform(std::optional<RuntimePlatform> platform) {
  // An empty optional skips this check and is stored below, which is how an override is removed.
  if (platform && *platform != RuntimePlatform::Android && *platform != RuntimePlatform::IPhonePlayer) {
    Log::Warning("GameServiceManager: only the Android and iOS game services exist; using android");
    platform = RuntimePlatform::Android;
  }
  PlatformOverride() = platform;
}

// ---- the login switch -------------------------------------------------------------

std::string GameServiceManager::LoginEnabledKey() const {
  return ServicePlatform() == RuntimePlatform::Android ? kAndroidLoginKey : "";
}

bool GameServiceManager::LoginEnabled() const {
  std::string key = LoginEnabledKey();
  if (key.empty()) return true;
  // With nothing stored the default of 1 applies, so signing in starts out allowed. A stored 0 or
  // 2 reads as off.
  return PlayerPrefs::GetInt(key, 1) == 1;
}

void GameServiceManager::SetLoginEnabled(bool value) {
  std::string key = LoginEnabledKey();
  if (key.empty()) return;
  Log::Info(std::string("Set LoginEnabled : ") + (value ? "True" : "False"));
  PlayerPrefs::SetInt(key, value ? 1 : 0);
  // Raised after the write, so a listener that asks LoginEnabled gets the new value.
  LoginStateChanged.Invoke(value);
}

// Kept free of the game's formatting and of the implementation's own code: the
// save-file fuzzers link this file alone.

// ---- sign-in ------------------------------------------------------------------------

void GameServiceManager::Login(std::function<void(EResult)> onFinish) {
  // Has to come before the implementation's Login: with the switch off and no question allowed
  // (the false below), sign-in would end in LoginDisabled.
  SetLoginEnabled(true);
  if (!_gameServiceImpl) {
    Log::Info("GameServiceManager::LoginAll : LoginDisabled -> ");
    if (onFinish) onFinish(EResult::LoginDisabled);
    return;
  }
  _gameServiceImpl->Login(
      [onFinish = std::move(onFinish)](EResult result, std::string message) {
        Log::Info(std::string("GameServiceManager::LoginAll : ") + EResultName(result) + " -> " + message);
        if (onFinish) onFinish(result);
      },
      false);
}

void GameServiceManager::Logout(std::function<void()> onFinish) {
  SetLoginEnabled(false);
  if (_gameServiceImpl) _gameServiceImpl->Logout();
  if (onFinish) onFinish();
}

// ---- the two questions ------------------------------------------------------------

bool GameServiceManager::ShowLoginRetry(std::function<void()> onContinue, std::function<void()> onRefused) {
  std::string key = LoginEnabledKey();
  Log::Info("LoginEnabledKey : " + key);
  // False means that no question opened and neither callback was kept, so the caller has to end
  // its request itself. A retry is offered only while the switch is on.
  if (key.empty() || !LoginEnabled()) return false;
  if (_showingAlert) {
    Log::Error("ShowLoginRetry : Can't call this function during alerting.");
    return false;
  }
  if (!_showLoginRetryAction) return false;
  _showingAlert = true;
  _showLoginRetryAction();
  _onContinued = std::move(onContinue);
  _onRefused = std::move(onRefused);
  return true;
}

bool GameServiceManager::ShowLoginNeeded(std::function<void()> onContinue, std::function<void()> onRefused) {
  // Unlike ShowLoginRetry this does not look at the switch, since it is the question for a switch
  // that is off.
  if (LoginEnabledKey().empty()) return false;
  if (_showingAlert) {
    Log::Error("ShowLoginNeeded : Can't call this function during alerting.");
    return false;
  }
  if (!_showLoginNeededAction) return false;
  _showingAlert = true;
  _showLoginNeededAction();
  _onContinued = std::move(onContinue);
  _onRefused = std::move(onRefused);
  return true;
}

// The question is forgotten before its callback runs, so a callback that starts a
// request which asks again opens that question instead of having it wiped.
void GameServiceManager::OnContinued() {
  const bool showing = _showingAlert;
  // Taken out before ClearAlertCondition empties both fields. A press with no question up leaves
  // the switch as it was.
  std::function<void()> action = showing ? std::move(_onContinued) : nullptr;
  ClearAlertCondition();
  if (!showing) return;
  SetLoginEnabled(true);
  if (action) action();
}

void GameServiceManager::OnRefused() {
  const bool showing = _showingAlert;
  std::function<void()> action = showing ? std::move(_onRefused) : nullptr;
  ClearAlertCondition();
  if (!showing) return;
  // The refusal is stored, so later requests find the switch off until something turns it on
  // again, such as Login.
  SetLoginEnabled(false);
  if (action) action();
}

void GameServiceManager::ClearAlertCondition() {
  _showingAlert = false;
  _onContinued = nullptr;
  _onRefused = nullptr;
}

// ---- requests -----------------------------------------------------------------------

void GameServiceManager::SaveToCloud(const std::string& dataToSave, const std::string& filename,
                                     std::function<void(EResult)> onFinish) {
  if (_gameServiceImpl) {
    _gameServiceImpl->SaveToCloud(dataToSave, filename, std::move(onFinish));
    return;
  }
  Log::Warning("GameServiceManager: no game service, cloud save of " + filename + " failed");
  if (onFinish) onFinish(EResult::Fail);
}

void GameServiceManager::LoadFromCloud(const std::string& filename,
                                       std::function<void(EResult, std::string)> onFinish) {
  if (_gameServiceImpl) {
    _gameServiceImpl->LoadFromCloud(filename, std::move(onFinish));
    return;
  }
  Log::Warning("GameServiceManager: no game service, cloud load of " + filename + " failed");
  if (onFinish) onFinish(EResult::Fail, std::string());
}

}  // namespace sg
