// Kept apart from the facade's rules: making the platform implementation pulls in
// the service's screens, which the save-file fuzzers do not link.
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

}  // namespace sg
