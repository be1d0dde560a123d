// The implementation over a platform game service (a GameServiceBackend: the
// local one of our own, or an online one). It makes its backend the active
// social platform, so the base's sign-in, score and achievement screen run on
// it, and adds the leaderboard screen, achievement progress and the one saved
// game with its open-read-commit steps.
#pragma once

#include <memory>

#include "game/services/GameServiceImpl.h"
#include "platform/services/game_service_backend.h"

namespace sg {

class PlatformGameService : public GameServiceImpl {
 public:
  explicit PlatformGameService(std::unique_ptr<platform::GameServiceBackend> backend);
  ~PlatformGameService() override;

  void Initialize(EServiceFlag serviceFlag) override;
  void Logout() override;
  void ShowLeaderBoard(const std::string& id, std::function<void()> onLogin) override;
  void UnlockAchievement(const std::string& achievementID, float progress,
                         std::function<void(EResult)> onFinish) override;
  void SaveToCloud(const std::string& dataToSave, const std::string& filename,
                   std::function<void(EResult)> onFinish) override;
  void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish) override;

  platform::GameServiceBackend* Backend() const { return backend_.get(); }

  // The backend the build settings choose ("game_service.backend"; "local" by
  // default), with its files under the data folder.
  static std::unique_ptr<platform::GameServiceBackend> MakeBackend();

 private:
  void LoadData(const std::string& filename, std::function<void(EResult, std::string)> onFinish);
  // Chains of completions may outlive this implementation (a question left open
  // while Initialize replaces it); each step checks this first.
  std::weak_ptr<bool> Alive() const { return alive_; }

  std::unique_ptr<platform::GameServiceBackend> backend_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sg
