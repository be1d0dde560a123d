// The game service on a test's own data folder: the local service with a
// settings file of the test's choosing, recording what the game reports.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/services/GameServiceManager.h"
#include "game/services/PlatformGameService.h"
#include "platform/services/local_game_service.h"

namespace sg::test {

class RecordingBackend : public platform::LocalGameService {
 public:
  using LocalGameService::LocalGameService;
  std::vector<long long> scores;
  std::vector<std::string> progress;
  int authentications = 0;
  void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) override {
    scores.push_back(score);
    LocalGameService::ReportScore(score, boardId, std::move(done));
  }
  void ReportProgress(const std::string& id, double percent, std::function<void(bool)> done) override {
    progress.push_back(id);
    LocalGameService::ReportProgress(id, percent, std::move(done));
  }
  void Authenticate(std::function<void(bool)> done) override {
    ++authentications;
    LocalGameService::Authenticate(std::move(done));
  }
};

inline void WriteServiceSettings(const std::filesystem::path& folder, const std::string& json) {
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "settings.json") << json;
}

inline platform::LocalGameService::Options ServiceOptions(const std::filesystem::path& folder) {
  platform::LocalGameService::Options o;
  o.folder = folder.string();
  o.log = [](platform::LocalGameService::LogLevel level, const std::string& text) {
    if (level == platform::LocalGameService::LogLevel::Info)
      Log::Info(text);
    else
      Log::Warning(text);
  };
  return o;
}

// Installs a fresh implementation over a recording local service in `folder`
// (the test's data folder + "/game_service"), initialized with saved games on.
inline RecordingBackend* InstallRecordingService(const std::filesystem::path& folder) {
  auto backend = std::make_unique<RecordingBackend>(ServiceOptions(folder));
  RecordingBackend* raw = backend.get();
  auto impl = std::make_unique<PlatformGameService>(std::move(backend));
  GameServiceManager::Instance().SetService(nullptr);
  impl->Initialize(EServiceFlag::CloudSave);
  GameServiceManager::Instance().SetService(std::move(impl));
  return raw;
}

}  // namespace sg::test
