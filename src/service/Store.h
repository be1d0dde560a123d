// The service's data: players, achievements, the one leaderboard and the one
// saved game per player, over either engine. Every call takes a connection
// from the pool for its own length only: nothing is kept between requests, so
// any number of instances can serve one PostgreSQL database.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service/Db.h"

namespace sgs {

struct Player {
  int64_t id = 0;
  std::string name;
};

struct LeaderboardRow {
  int64_t rank = 0;
  int64_t playerId = 0;
  std::string name;
  int64_t distance = 0;
};

struct SaveRecord {
  std::string data;  // the game's encrypted text, as the device stores it
  int64_t playedTime = 0;
  int64_t avatar = 0;
  int64_t gems = 0;
  int64_t version = 0;
  int64_t updatedAt = 0;
};

struct SaveOutcome {
  bool stored = false;  // false: the server's copy had the longer play and was kept
  SaveRecord current;   // what the server holds now
};

struct ScoreOutcome {
  int64_t best = 0;
  bool improved = false;
};

struct Achievement {
  std::string id;
  double progress = 0;
  int64_t updatedAt = 0;
  bool raised = false;  // this report raised the stored progress
};

class Store {
 public:
  // The highest schema version this server knows.
  static int LatestSchema();

  explicit Store(std::unique_ptr<Database> db);
  ~Store();
  const char* Engine() const { return db_->Engine(); }

  // Creates or upgrades the schema; returns the version now in place. Throws
  // DbError when the database is newer than this server.
  int Migrate();
  int SchemaVersion();

  int64_t CreatePlayer(const std::string& tokenHash, int64_t now);
  std::optional<Player> FindPlayer(const std::string& tokenHash);
  void SetName(int64_t player, const std::string& name);

  Achievement UnlockAchievement(int64_t player, const std::string& id, double progress, int64_t now);
  std::vector<Achievement> Achievements(int64_t player);
  // Removes every achievement of `player`; how many there were.
  int ResetAchievements(int64_t player);

  ScoreOutcome PostScore(int64_t player, int64_t distance, double playTime, int64_t now);
  std::optional<int64_t> Best(int64_t player);
  std::vector<LeaderboardRow> Top(int n);
  // The player's row with up to `k` rows either side; empty when the player has no score.
  std::vector<LeaderboardRow> Around(int64_t player, int k);

  std::optional<SaveRecord> LoadSave(int64_t player, const std::string& name);
  // Applies the cloud-save conflict rule (see Rules.h) inside one transaction.
  SaveOutcome WriteSave(int64_t player, const std::string& name, const SaveRecord& incoming, int64_t baseVersion,
                        int64_t now);

 private:
  class Lease;
  std::unique_ptr<DbConnection> Acquire();
  void Release(std::unique_ptr<DbConnection> c);

  std::unique_ptr<Database> db_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<DbConnection>> idle_;
};

}  // namespace sgs
