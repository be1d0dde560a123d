#include "game/services/GameServiceManager.h"

#include "engine/core/log.h"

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
  return "Fail";
}

GameServiceManager& GameServiceManager::Instance() {
  static GameServiceManager _instance;
  return _instance;
}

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

void GameServiceManager::PostScoreToLeaderBoard(long long score, const std::string& leaderboardId,
                                                std::function<void(EResult)> onFinish) {
  if (_gameServiceImpl) {
    _gameServiceImpl->PostScoreToLeaderBoard(score, leaderboardId, std::move(onFinish));
    return;
  }
  if (onFinish) onFinish(EResult::Fail);
}

void GameServiceManager::ReportAchievement(const std::string& achievement, std::function<void(EResult)> onFinish) {
  if (_gameServiceImpl) {
    _gameServiceImpl->ReportAchievement(achievement, std::move(onFinish));
    return;
  }
  if (onFinish) onFinish(EResult::Fail);
}

void GameServiceManager::Initialize(std::function<void()> showLoginRetryAction,
                                    std::function<void()> showLoginNeededAction, EServiceFlag serviceFlag) {
  showLoginRetryAction_ = std::move(showLoginRetryAction);
  showLoginNeededAction_ = std::move(showLoginNeededAction);
  serviceFlag_ = serviceFlag;
}

void GameServiceManager::Login(std::function<void(EResult)> onFinish) {
  if (!onFinish) return;
  onFinish(_gameServiceImpl ? EResult::Fail : EResult::LoginDisabled);
}

}  // namespace sg
