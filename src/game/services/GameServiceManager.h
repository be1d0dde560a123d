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

class GameServiceManager {
 public:
  static GameServiceManager& Instance();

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
};

}  // namespace sg
