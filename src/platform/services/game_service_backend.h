// The platform's game service as the game sees it: the signed-in player, one
// leaderboard, achievements and saved games. Each backend is one service the
// game can stand on (LocalGameService keeps everything in files under the data
// folder; an online one talks HTTP). The game's GameServiceImpl runs its sign-in,
// question and result rules over whichever backend is active.
//
// Contract for every backend:
// - Every call that takes a completion answers exactly once, on the main thread,
//   from inside Update() of a LATER frame: never from inside the call that asked.
// - A backend that is destroyed drops the answers still pending; none runs later.
// - A call that can take long ends with ServiceStatus::TimeOut (or false) after
//   its own time limit: the game never waits for ever.
// - Nothing blocks: file and network work either is quick or happens elsewhere
//   and is handed to Update().
// - Saved-game payloads are opaque bytes; the backend never looks inside.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sg::platform {

// Outcome of a request that has more to say than yes or no.
enum class ServiceStatus {
  Success,
  TimeOut,              // no answer within the time limit
  InternalError,        // the service failed (storage, network, a broken answer)
  AuthenticationError,  // nobody is signed in, or the session ended
  BadInput,             // the request itself was wrong (an unknown entry, an empty name)
};

const char* ServiceStatusName(ServiceStatus s);

// One saved game as the service describes it. `playedSeconds` is what the
// conflict rule compares: the platform measures it, the game never writes it.
struct SavedGameEntry {
  std::string filename;
  bool isOpen = false;  // true for an entry handed out by OpenSavedGame (may be read and committed)
  double playedSeconds = 0;
  int64_t lastModifiedUnixMs = 0;
  uint64_t openToken = 0;  // which open this entry came from; a commit with a stale token is BadInput
};

struct AchievementState {
  std::string id;
  bool unlocked = false;
  double percent = 0;           // 0..100
  int64_t unlockedUnixMs = 0;   // 0 while locked
};

struct LeaderboardRow {
  int rank = 0;  // 1 = best
  std::string playerId;
  std::string name;
  int64_t score = 0;
  bool isPlayer = false;  // the signed-in player's own row
};

class GameServiceBackend {
 public:
  // What a backend says about itself goes to the game's log through its options' sink.
  enum class LogLevel { Info, Warning, Error };
  using LogSink = std::function<void(LogLevel, const std::string&)>;

  virtual ~GameServiceBackend() = default;
  // A short name for logs ("local", "remote").
  virtual const char* Name() const = 0;

  // Set-up, once, before any other call. Saved games answer AuthenticationError
  // unless `savedGames` is set (a real client refuses them when not configured).
  virtual void Initialize(bool savedGames) = 0;
  // Delivers the answers that are due; the game calls it once per frame with a
  // monotonic clock in seconds (real time: answers come during a pause too).
  virtual void Update(double nowSeconds) = 0;
  // Answers still to be delivered (tests and the busy indicator use it).
  virtual int PendingAnswers() const = 0;

  // ---- the player -------------------------------------------------------------
  virtual bool IsAuthenticated() const = 0;
  // Empty while signed out.
  virtual std::string PlayerId() const = 0;
  virtual std::string PlayerName() const = 0;
  // Starts signing in; true once the player is signed in.
  virtual void Authenticate(std::function<void(bool)> done) = 0;
  // Signs out at once (no answer).
  virtual void SignOut() = 0;

  // ---- leaderboard and achievements -------------------------------------------
  // Keeps the player's best score on the board; a lower score is accepted and changes nothing.
  virtual void ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) = 0;
  // Progress in percent; 100 or more unlocks. An unlocked achievement stays unlocked
  // and keeps its first unlock time.
  virtual void ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done) = 0;
  // Takes every achievement of the signed-in player back to locked, unlock times and
  // progress gone (a tester's reset: the platforms offer it for the player's own
  // achievements). AuthenticationError while signed out; nothing changes on failure.
  virtual void ResetAchievements(std::function<void(ServiceStatus)> done) = 0;
  // The player's achievement states (only those reported at least once).
  virtual void LoadAchievements(std::function<void(ServiceStatus, std::vector<AchievementState>)> done) = 0;
  // The best `count` rows of the board, and the player's own row after them when it
  // is not among them; sorted by rank.
  virtual void LoadScores(const std::string& boardId, int count,
                          std::function<void(ServiceStatus, std::vector<LeaderboardRow>)> done) = 0;

  // ---- saved games ------------------------------------------------------------
  // Every saved game of the signed-in player (closed entries).
  virtual void FetchAllSavedGames(std::function<void(ServiceStatus, std::vector<SavedGameEntry>)> done) = 0;
  // Opens `filename`, making it (empty) when there is none. When copies from
  // several devices are in conflict, the one with the longest played time wins
  // and the others are dropped before the entry is handed out.
  virtual void OpenSavedGame(const std::string& filename, std::function<void(ServiceStatus, SavedGameEntry)> done) = 0;
  // The bytes of an opened entry (empty for one never written).
  virtual void ReadSavedGame(const SavedGameEntry& entry, std::function<void(ServiceStatus, std::string)> done) = 0;
  // Replaces the bytes of an opened entry and closes it; nothing else of the
  // entry changes except what the service itself measures (played time, time).
  virtual void CommitSavedGame(const SavedGameEntry& entry, const std::string& bytes,
                               std::function<void(ServiceStatus, SavedGameEntry)> done) = 0;

  // ---- notifications ----------------------------------------------------------
  // Called (from Update) when an achievement is unlocked for the first time, so the
  // platform's banner can show it.
  void SetAchievementUnlockedListener(std::function<void(const std::string& id)> listener) {
    onAchievementUnlocked_ = std::move(listener);
  }

 protected:
  void NotifyAchievementUnlocked(const std::string& id) const {
    if (onAchievementUnlocked_) onAchievementUnlocked_(id);
  }

 private:
  std::function<void(const std::string&)> onAchievementUnlocked_;
};

}  // namespace sg::platform
