/*
 * Implements sign-in, score posting and achievements on the active platform backend, plus a mock
 * that answers directly. SignIn decides by the login setting whether to try, ask first or refuse,
 * and Attempt does the try; DoAfterLogin wraps actions that need a signed-in player and hands them
 * the result. The lambdas here do not capture this, so a late answer does not depend on the
 * GameServiceImpl that started the request. A callback may run before the call returns, for
 * instance when the player is already signed in.
 */
#include "game/services/GameServiceImpl.h"

#include <memory>

#include "engine/core/log.h"
#include "game/services/GameServiceCommon.h"
#include "game/services/GameServiceManager.h"
#include "game/services/GameServiceScreens.h"
#include "game/util/Format.h"
#include "platform/services/game_service_backend.h"

namespace sg {

platform::GameServiceBackend* GameServiceImpl::Social() { return GameServiceCommon::Social(); }

bool GameServiceImpl::IsLogin() const {
  platform::GameServiceBackend* s = Social();
  return s && s->IsAuthenticated();
}

std::string GameServiceImpl::GetImage() const { return {}; }

std::string GameServiceImpl::GetName() const {
  platform::GameServiceBackend* s = Social();
  return s && s->IsAuthenticated() ? s->PlayerName() : std::string();
}

namespace {

std::string PlayerId() {
  platform::GameServiceBackend* s = GameServiceCommon::Social();
  return s ? s->PlayerId() : std::string();
}

// Starts the platform's authentication; without a platform it fails on the next frame.
void Authenticate(std::function<void(bool)> done) {
  if (platform::GameServiceBackend* s = GameServiceCommon::Social()) {
    // The backend's answers are delivered through its Update, which the host's Pump calls, so the
    // host has to exist for them to arrive.
    GameServiceCommon::Host();
    s->Authenticate(std::move(done));
    return;
  }
  GameServiceCommon::DoDealyedAction([done = std::move(done)] { GameServiceCommon::SafeInvoke(done, false); });
}

}  // namespace

void GameServiceImpl::Attempt(bool retry, std::function<void(EResult, std::string)> onLogin) {
  platform::GameServiceBackend* social = Social();
  if (social && social->IsAuthenticated()) {
    GameServiceCommon::SafeInvoke(onLogin, EResult::Success, PlayerId());
    return;
  }
  Log::Info("Try to login to gameservice.");
  // The login setting is read when the answer arrives, not when the attempt starts: if it is off
  // by then, even a successful authentication is reported as LoginDisabled with an empty id.
  auto final = [onLogin](bool result) {
    Log::Info(result ? "GameService Login Success!!" : "GameService Login Fail!!");
    if (!onLogin) return;
    if (GameServiceManager::Instance().LoginEnabled())
      onLogin(result ? EResult::Success : EResult::Fail, PlayerId());
    else
      onLogin(EResult::LoginDisabled, "");
  };
  Authenticate([retry, final](bool result) {
    // A first failure goes to the retry popup. Its retry authenticates with final directly, so a
    // second failure is reported and does not open the popup again.
    if (retry && !result) {
      bool opened = GameServiceManager::Instance().ShowLoginRetry([final] { Authenticate(final); },
                                                                   [final, result] { final(result); });
      // The open popup's callbacks now carry the answer; going on would report the failure as
      // well.
      if (opened) return;
    }
    final(result);
  });
}

void GameServiceImpl::SignIn(std::function<void(EResult, std::string)> onLogin, bool neededAlert) {
  GameServiceManager& manager = GameServiceManager::Instance();
  if (manager.LoginEnabled()) {
    Attempt(true, std::move(onLogin));
    return;
  }
  if (neededAlert) {
    // With retry false, a failure after this popup is reported without opening the retry one.
    bool opened = manager.ShowLoginNeeded([onLogin] { Attempt(false, onLogin); },
                                          [onLogin] { GameServiceCommon::SafeInvoke(onLogin, EResult::LoginDisabled, ""); });
    // With no popup open, neither of its callbacks will answer, so the refusal is reported here.
    if (!opened) GameServiceCommon::SafeInvoke(onLogin, EResult::LoginDisabled, "");
    return;
  }
  GameServiceCommon::SafeInvoke(onLogin, EResult::LoginDisabled, "");
}

void GameServiceImpl::DoAfterLogin(std::function<void(EResult)> loginAction, bool neededAlert) {
  bool login = IsLogin();
  Log::Info(login ? "Login : True" : "Login : False");
  if (!login) {
    Login([loginAction](EResult r, std::string) { GameServiceCommon::SafeInvoke(loginAction, r); }, neededAlert);
    return;
  }
  GameServiceCommon::SafeInvoke(loginAction, EResult::Success);
}

void GameServiceImpl::ShowAchievement(std::function<void()> onLogin) {
  DoAfterLogin(
      [onLogin](EResult r) {
        // onLogin runs for any result, before the screen; only a success opens the screen.
        GameServiceCommon::SafeInvoke(onLogin);
        if (r == EResult::Success) GameServiceScreens::ShowAchievementsUI();
      },
      true);
}

void GameServiceImpl::PostScoreToLeaderBoard(long long score, const std::string& leaderboardID,
                                             std::function<void(EResult)> onFinish) {
  Log::Info(Format("Report Score: {0} to {1}", score, leaderboardID));
  DoAfterLogin(
      [score, leaderboardID, onFinish](EResult r) {
        if (r != EResult::Success) {
          GameServiceCommon::SafeInvoke(onFinish, r);
          return;
        }
        // The platform is looked up again because the login may have answered frames later, and
        // SetSocial can have changed it meanwhile.
        platform::GameServiceBackend* s = Social();
        if (!s) {
          Log::Info("Failed to report score");
          GameServiceCommon::SafeInvoke(onFinish, EResult::Fail);
          return;
        }
        s->ReportScore(score, leaderboardID, [onFinish](bool ok) {
          Log::Info(ok ? "Reported score to leaderboard successfully" : "Failed to report score");
          GameServiceCommon::SafeInvoke(onFinish, ok ? EResult::Success : EResult::Fail);
        });
      },
      false);
}

// Unlike posting a score, this starts no sign-in; without a signed-in player it answers
// LoginDisabled at once.
void GameServiceImpl::ResetAchievements(std::function<void(EResult)> onFinish) {
  platform::GameServiceBackend* s = Social();
  if (!s || !s->IsAuthenticated()) {
    Log::Warning("Reset achievements: nobody is signed in to the game service; its achievements stay as they are");
    GameServiceCommon::SafeInvoke(onFinish, EResult::LoginDisabled);
    return;
  }
  s->ResetAchievements([onFinish](platform::ServiceStatus status) {
    if (status == platform::ServiceStatus::Success)
      Log::Info("Reset achievements: every achievement is locked again");
    else
      Log::Warning(std::string("Reset achievements failed: ") + platform::ServiceStatusName(status));
    // The platform's status is reduced to two results; the precise one goes only to the log.
    GameServiceCommon::SafeInvoke(onFinish, status == platform::ServiceStatus::Success ? EResult::Success : EResult::Fail);
  });
}

// ---- the platform-free implementation -----------------------------------------------------

void GameServiceMock::ShowLeaderBoard(const std::string&, std::function<void()> onLogin) {
  GameServiceCommon::SafeInvoke(onLogin);
}

// Reports success though nothing is stored, so LoadFromCloud below has no text to give and answers
// Fail.
void GameServiceMock::SaveToCloud(const std::string&, const std::string&, std::function<void(EResult)> onFinish) {
  GameServiceCommon::SafeInvoke(onFinish, EResult::Success);
}

void GameServiceMock::LoadFromCloud(const std::string&, std::function<void(EResult, std::string)> onFinish) {
  GameServiceCommon::SafeInvoke(onFinish, EResult::Fail, std::string());
}

void GameServiceMock::UnlockAchievement(const std::string&, float, std::function<void(EResult)> onFinish) {
  GameServiceCommon::SafeInvoke(onFinish, EResult::Success);
}

}  // namespace sg
