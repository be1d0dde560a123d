// The game service over the network: skyglide-service (src/service/), shared by
// every device, so players of the page and of the desktop game meet on one
// leaderboard and carry their save between devices.
//
//   <folder>/account.json   the anonymous account on that server (its token)
//   <folder>/outbox.json    scores and achievements the server has not taken yet
//   <folder>/device.json    play measured on this device (saved-game played time)
//
// Answers come from Update() on a later frame. Offline with a stored account the
// player stays signed in; a score or achievement that cannot be sent is kept in
// the outbox and sent, once, when the server answers again (the server keeps the
// best of each, so a copy that arrives twice changes nothing either).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/game_service_backend.h"
#include "platform/services/http_client.h"

namespace sg::platform {

class RemoteGameService : public GameServiceBackend {
 public:
  struct Options {
    std::string url;         // "http://127.0.0.1:8090": the server, without a trailing slash
    std::string folder;      // where account.json, outbox.json and device.json live
    std::string playerName;  // name of a new account; empty: "Player <id>"
    double timeoutSeconds = 8;
    std::function<void()> syncFolder;
    LogSink log;
    std::unique_ptr<HttpClient> http;  // null: libcurl natively, fetch on the web
  };

  explicit RemoteGameService(Options options);
  ~RemoteGameService() override;

  const char* Name() const override { return "remote"; }
  void Initialize(bool savedGames) override;
  void Update(double nowSeconds) override;
  int PendingAnswers() const override { return asked_; }

  bool IsAuthenticated() const override { return authenticated_; }
  std::string PlayerId() const override { return authenticated_ ? std::to_string(playerId_) : std::string(); }
  std::string PlayerName() const override { return authenticated_ ? playerName_ : std::string(); }
  void Authenticate(std::function<void(bool)> done) override;
  void SignOut() override;

  void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) override;
  void ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done) override;
  void ResetAchievements(std::function<void(ServiceStatus)> done) override;
  void LoadAchievements(std::function<void(ServiceStatus, std::vector<AchievementState>)> done) override;
  void LoadScores(const std::string& boardId, int count,
                  std::function<void(ServiceStatus, std::vector<LeaderboardRow>)> done) override;

  void FetchAllSavedGames(std::function<void(ServiceStatus, std::vector<SavedGameEntry>)> done) override;
  void OpenSavedGame(const std::string& filename, std::function<void(ServiceStatus, SavedGameEntry)> done) override;
  void ReadSavedGame(const SavedGameEntry& entry, std::function<void(ServiceStatus, std::string)> done) override;
  void CommitSavedGame(const SavedGameEntry& entry, const std::string& bytes,
                       std::function<void(ServiceStatus, SavedGameEntry)> done) override;

  // Posts waiting for the server.
  int QueuedPosts() const { return static_cast<int>(outbox_.size()); }
  // True while the last call found no server.
  bool Offline() const { return offline_; }

 private:
  struct Post {
    std::string kind;  // "score" or "achievement"
    std::string id;
    double value = 0;
    double playTime = 0;
  };
  struct OpenEntry {
    std::string filename;
    int64_t version = 0;
    double playedSeconds = 0;
    std::string data;
  };

  // Sends `call`; `done` runs from an Update() after the one in which the call was made.
  void Request(const std::string& method, const std::string& path, const std::string& body,
               std::function<void(const HttpReply&)> done, bool counted = true);
  // Answers without asking the server, on a later frame.
  void Later(std::function<void()> run);
  void CreateAccount(std::function<void(bool)> done);
  void SignedIn(std::function<void(bool)> done, bool fromServer);
  void Queue(Post post);
  void Flush();
  void Log(LogLevel level, const std::string& text) const;
  void Sync() const;
  void LoadFiles();
  void SaveAccount() const;
  void SaveOutbox() const;
  void SaveDevice() const;
  static ServiceStatus StatusOf(const HttpReply& r);
  // Whether a failed post is worth sending again later (no answer, or the server busy).
  static bool Retryable(const HttpReply& r);

  Options options_;
  std::unique_ptr<HttpClient> http_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  struct Pending {
    int frame;
    std::function<void()> run;
  };
  std::deque<Pending> pending_;
  int updates_ = 0;
  int asked_ = 0;
  double now_ = 0;
  bool started_ = false;
  bool savedGames_ = false;

  bool authenticated_ = false;
  bool offline_ = false;
  std::string token_;
  int64_t playerId_ = 0;
  std::string playerName_;

  std::vector<Post> outbox_;
  bool flushing_ = false;
  double nextFlush_ = 0;
  double flushBackoff_ = 1;

  double playedSinceSync_ = 0;  // since this device last wrote the saved game
  double playedSincePost_ = 0;  // since the last score post: the bound for the run's play time
  double lastDeviceSave_ = 0;
  uint64_t nextOpenToken_ = 1;
  std::map<uint64_t, OpenEntry> open_;
};

}  // namespace sg::platform
