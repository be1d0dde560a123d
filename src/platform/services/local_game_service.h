// A game service of our own for targets without a platform one: the player's
// account, achievements, the leaderboard and saved games kept as JSON files.
//
//   <folder>/settings.json   optional switches for testers (see README, "Local game service")
//   <folder>/device.json     this device's id and played time (what the conflict rule compares)
//   <store>/account.json     the player's account
//   <store>/achievements.json, <store>/leaderboard.json, <store>/saves/<name>.json
//
// <store> is <folder>/cloud unless settings.json names another folder
// ("store_folder"), which is how two data folders share one account (two
// "devices" of one player). Every file is written to a temporary file and renamed
// over the old one; a file that cannot be read is kept aside under another name,
// reported, and the service goes on as if it were empty.
//
// Answers come from Update() on a later frame after a short delay, as a real
// service's would. The store is read again for every request, so two processes
// on one store see each other's writes.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/services/game_service_backend.h"

namespace sg::platform {

class LocalGameService : public GameServiceBackend {
 public:
  struct Options {
    std::string folder;                   // where settings.json and device.json live
    std::function<void()> syncFolder;     // after every write (the web page's IndexedDB)
    LogSink log;
  };

  // What a request does, from settings.json.
  enum class Answer { Ok, Fail, TimeOut, Refuse };

  explicit LocalGameService(Options options);
  ~LocalGameService() override;

  const char* Name() const override { return "local"; }
  void Initialize(bool savedGames) override;
  void Update(double nowSeconds) override;
  int PendingAnswers() const override { return static_cast<int>(pending_.size()); }

  bool IsAuthenticated() const override { return authenticated_; }
  std::string PlayerId() const override { return authenticated_ ? playerId_ : std::string(); }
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

  // The folder of the account's files.
  std::string StoreFolder() const;
  // Seconds this device has played (kept in device.json).
  double PlayedSeconds() const { return playedSeconds_; }
  // A saved-game name the store accepts: letters, digits, ".", "_" and "-", not starting with ".".
  static bool IsValidSaveName(const std::string& name);

  // The settings as read for one request.
  struct Settings {
    double delaySeconds = 0.25;
    double lateSeconds = 0;
    double timeoutSeconds = 8;
    Answer signIn = Answer::Ok;
    Answer score = Answer::Ok;
    Answer achievements = Answer::Ok;
    Answer savedGames = Answer::Ok;
    bool conflict = false;
    bool rivals = true;
    std::string playerName;
    std::string storeFolder;
  };
  Settings ReadSettings() const;

 private:
  struct Pending {
    double due;
    uint64_t seq;
    int frame;  // the Update count when it was asked: delivered on a later one only
    std::function<void()> run;
  };
  // Queues `run` for the answer `a` (Ok and Fail after the delay, TimeOut after the time limit).
  void Answer_(const Settings& s, Answer a, std::function<void()> run);
  void Log(LogLevel level, const std::string& text) const;
  void Sync() const;
  // The JSON text of a store file, or "" when there is none; a broken one is kept aside.
  std::string ReadJsonFile(const std::string& path) const;
  bool WriteJsonFile(const std::string& path, const std::string& text) const;
  void KeepAside(const std::string& path, const std::string& reason) const;
  void LoadDevice();
  void SaveDevice() const;
  static void DeviceWritten(void* self, const WriteResult& r);
  bool EnsureAccount(const Settings& s);

  Options options_;
  std::deque<Pending> pending_;
  uint64_t nextSeq_ = 1;
  int updates_ = 0;
  double now_ = 0;
  bool started_ = false;
  bool savedGames_ = false;
  bool authenticated_ = false;
  std::string playerId_, playerName_;
  std::string deviceId_;
  // The device file's names, made once: its save comes once a minute of play, in a run.
  std::string devicePath_, deviceTmp_;
  double playedSeconds_ = 0;
  double lastSavedPlayed_ = 0;
  uint64_t nextOpenToken_ = 1;
  std::map<uint64_t, std::string> openEntries_;  // token -> filename
  std::shared_ptr<bool> alive_;
};

}  // namespace sg::platform
