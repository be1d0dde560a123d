// The game-service facade as far as the save file and the run's result need
// it: the outcome type, the saved-game requests, the leaderboard post and
// achievement reports. No platform service is attached yet, so every request
// completes with Fail; the sign-in side arrives with the service implementation.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace sg {

enum class EResult : int { Success = 0, Fail = 1, LoginDisabled = 2, NotExistFile = 3 };

const char* EResultName(EResult r);

class GameServiceImpl {
 public:
  virtual ~GameServiceImpl() = default;
  virtual void SaveToCloud(const std::string& dataToSave, const std::string& filename,
                           std::function<void(EResult)> onFinish) = 0;
  virtual void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish) = 0;
  // Leaderboard and achievements; an implementation without them answers Fail.
  virtual void PostScoreToLeaderBoard(long long /*score*/, const std::string& /*leaderboardId*/,
                                      std::function<void(EResult)> onFinish) {
    if (onFinish) onFinish(EResult::Fail);
  }
  virtual void ReportAchievement(const std::string& /*achievement*/, std::function<void(EResult)> onFinish) {
    if (onFinish) onFinish(EResult::Fail);
  }
};

enum class EServiceFlag : int { None = 0, CloudSave = 1 };

class GameServiceManager {
 public:
  static GameServiceManager& Instance();

  // Start-up's sign-in set-up: keeps the two questions the sign-in may ask. No platform
  // service exists on these targets yet, so none is created and sign-in stays off.
  void Initialize(std::function<void()> showLoginRetryAction, std::function<void()> showLoginNeededAction,
                  EServiceFlag serviceFlag);
  // Whether start-up signs in by itself: only with a platform service installed.
  bool LoginEnabled() const { return _gameServiceImpl != nullptr; }
  // Without a service the answer is LoginDisabled at once.
  void Login(std::function<void(EResult)> onFinish);
  void OnContinued() {}
  void OnRefused() {}

  // The platform implementation; null until one is installed.
  GameServiceImpl* Service() const { return _gameServiceImpl.get(); }
  void SetService(std::unique_ptr<GameServiceImpl> impl) { _gameServiceImpl = std::move(impl); }

  // Saved games through the implementation; Fail at once when there is none.
  void SaveToCloud(const std::string& dataToSave, const std::string& filename, std::function<void(EResult)> onFinish);
  void LoadFromCloud(const std::string& filename, std::function<void(EResult, std::string)> onFinish);
  // The score and achievements through the implementation; Fail at once when there is none.
  void PostScoreToLeaderBoard(long long score, const std::string& leaderboardId, std::function<void(EResult)> onFinish);
  void ReportAchievement(const std::string& achievement, std::function<void(EResult)> onFinish);

 private:
  std::unique_ptr<GameServiceImpl> _gameServiceImpl;
  std::function<void()> showLoginRetryAction_, showLoginNeededAction_;
  EServiceFlag serviceFlag_ = EServiceFlag::None;
};

}  // namespace sg
