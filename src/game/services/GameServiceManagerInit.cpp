// The facade's parts that reach into the implementations' own code (making the
// platform one, the base's score post), kept apart from its rules: the save-file
// fuzzers link GameServiceManager.cpp alone.
#include "engine/core/log.h"
#include "game/services/GameServiceManager.h"
#include "game/services/PlatformGameService.h"

namespace sg {

void GameServiceManager::Initialize(std::function<void()> showLoginRetryAction,
                                    std::function<void()> showLoginNeededAction, EServiceFlag serviceFlag) {
  _showLoginRetryAction = std::move(showLoginRetryAction);
  _showLoginNeededAction = std::move(showLoginNeededAction);
  ClearAlertCondition();
  // The old implementation goes first, so the new one ends up the active platform.
  _gameServiceImpl.reset();
  _gameServiceImpl = std::make_unique<PlatformGameService>(PlatformGameService::MakeBackend());
  _gameServiceImpl->Initialize(serviceFlag);
}

void GameServiceManager::PostScoreToLeaderBoard(long long score, const std::string& leaderboardId,
                                                std::function<void(EResult)> onFinish) {
  if (_gameServiceImpl) {
    _gameServiceImpl->PostScoreToLeaderBoard(score, leaderboardId, std::move(onFinish));
    return;
  }
  if (onFinish) onFinish(EResult::Fail);
}

}  // namespace sg
