/*
 * Turns the service's calls into SQL and its rows back into records. Each call that needs the
 * database holds a Lease, which takes a connection through Acquire and hands it back through
 * Release when the call ends, also by an exception. Calls that write group their statements with
 * InTransaction, while plain reads run without it. Migrate has to run before the calls that use
 * the tables, since it creates them. Results are read by column position, so a SELECT list and the
 * code reading its rows must change together.
 */
#include "service/Store.h"

// g++ 12 warns falsely about strings inside the parameter lists' variants.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <algorithm>

#include "service/Rules.h"

namespace sgs {
namespace {

struct Migration {
  int version;
  const char* what;
  // A function rather than fixed text, because the type of the id column depends on the engine.
  std::vector<std::string> (*statements)(const Database& db);
};

// Append only: a database records the last version applied, and each server
// applies what it finds missing, in order.
const Migration kMigrations[] = {
    {1, "players, achievements, scores, saves",
     [](const Database& db) {
       // The players table comes first because the other three refer to it.
       return std::vector<std::string>{
           "CREATE TABLE players (id " + db.IdColumn() +
               ", token_hash TEXT NOT NULL UNIQUE, name TEXT NOT NULL DEFAULT '', created_at BIGINT NOT NULL)",
           "CREATE TABLE achievements (player_id BIGINT NOT NULL REFERENCES players(id), achievement TEXT NOT NULL,"
           " progress DOUBLE PRECISION NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (player_id, achievement))",
           "CREATE TABLE scores (player_id BIGINT PRIMARY KEY REFERENCES players(id), best BIGINT NOT NULL,"
           " play_time DOUBLE PRECISION NOT NULL, achieved_at BIGINT NOT NULL)",
           "CREATE TABLE saves (player_id BIGINT NOT NULL REFERENCES players(id), name TEXT NOT NULL,"
           " data TEXT NOT NULL, played_time BIGINT NOT NULL, avatar BIGINT NOT NULL, gems BIGINT NOT NULL,"
           " version BIGINT NOT NULL, updated_at BIGINT NOT NULL, PRIMARY KEY (player_id, name))",
       };
     }},
    {2, "leaderboard order index",
     [](const Database&) {
       // The columns follow the ORDER BY of Top term by term, so the engine can read the leading
       // rows from the index instead of sorting all scores.
       return std::vector<std::string>{
           "CREATE INDEX scores_rank ON scores (best DESC, achieved_at, player_id)",
       };
     }},
};

LeaderboardRow ToRow(const DbRow& r, int64_t rank) {
  // Columns: best, achieved_at, player_id, name.
  return LeaderboardRow{rank, r.Int(2), r.Text(3), r.Int(0)};
}

// ToRow and Around read these columns by index, so their order is fixed. The space at the end lets
// callers append a WHERE or ORDER BY directly.
const char* kRowColumns =
    "SELECT s.best, s.achieved_at, s.player_id, p.name FROM scores s JOIN players p ON p.id = s.player_id ";
// Ahead of ($1 best, $2 achieved_at, $3 player): more distance, or the same reached earlier.
const char* kAhead = "(s.best > $1 OR (s.best = $1 AND (s.achieved_at < $2 OR (s.achieved_at = $2 AND s.player_id < $3))))";
// The exact mirror of kAhead. The player id settles full ties, so any other score is either ahead
// or behind and never both: with equal distance and time, player 3 is ahead of player 7. A change
// to one condition needs the same change in the other, in the ORDER BY clauses and in the index.
const char* kBehind = "(s.best < $1 OR (s.best = $1 AND (s.achieved_at > $2 OR (s.achieved_at = $2 AND s.player_id > $3))))";

}  // namespace

// Ties a pooled connection to a scope. If Acquire throws, the constructor has not finished, so the
// destructor does not run and nothing is released.
class Store::Lease {
 public:
  explicit Lease(Store& s) : store_(s), conn_(s.Acquire()) {}
  ~Lease() { store_.Release(std::move(conn_)); }
  DbConnection* operator->() { return conn_.get(); }
  DbConnection& operator*() { return *conn_; }

 private:
  Store& store_;
  std::unique_ptr<DbConnection> conn_;
};

// Reads the last entry of the table, which is the highest version only while the entries stand in
// ascending order.
int Store::LatestSchema() { return kMigrations[std::size(kMigrations) - 1].version; }

Store::Store(std::unique_ptr<Database> db) : db_(std::move(db)) {}
// Members are destroyed in reverse order of declaration, so the idle connections close before the
// Database that made them. The SQLite ones point to a mutex inside it.
Store::~Store() = default;

std::unique_ptr<DbConnection> Store::Acquire() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!idle_.empty()) {
      std::unique_ptr<DbConnection> c = std::move(idle_.back());
      idle_.pop_back();
      // An unhealthy connection is closed as it leaves the scope, and the loop tries the next one.
      if (c->Healthy()) return c;
    }
  }
  // Connecting happens outside the mutex, so a slow open does not hold up other threads. Nothing
  // caps the number of connections: the pool grows with the number of calls running at once.
  return db_->Connect();
}

void Store::Release(std::unique_ptr<DbConnection> c) {
  if (!c) return;
  // Checked before taking the mutex, since the check may touch the file system. A connection that
  // fails it is not pooled and closes with the parameter.
  bool healthy = c->Healthy();
  std::lock_guard<std::mutex> lock(mutex_);
  if (healthy) {
    idle_.push_back(std::move(c));
  } else {
    // One broken connection means the database went away: the idle ones are
    // as stale, and would each fail one more request before being noticed.
    idle_.clear();
  }
}

int Store::SchemaVersion() {
  Lease c(*this);
  DbRows r = c->Query("SELECT MAX(version) FROM schema_version");
  return r.empty() ? 0 : static_cast<int>(r[0].Int(0));
}

int Store::Migrate() {
  Lease c(*this);
  return InTransaction(*c, [&] {
    // The lock comes before the version is read; otherwise two servers starting together could
    // both find the same migration missing and apply it twice.
    db_->LockForMigration(*c);
    c->Query("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, applied_at BIGINT NOT NULL)");
    DbRows r = c->Query("SELECT MAX(version) FROM schema_version");
    // MAX returns one row even for an empty table, with NULL in it, so a new database depends on
    // Int reading that as 0. All migrations then apply.
    int have = r.empty() ? 0 : static_cast<int>(r[0].Int(0));
    if (have > LatestSchema())
      throw DbError(DbFailure::Other, "the database has schema version " + std::to_string(have) +
                                          ", newer than this server's " + std::to_string(LatestSchema()));
    for (const Migration& m : kMigrations) {
      if (m.version <= have) continue;
      // Both engines can roll back schema changes, so the statements and the version row below
      // take effect together or not at all. A database at version 1 skips the first entry, runs
      // the second, and ends at 2.
      for (const std::string& sql : m.statements(*db_)) c->Query(sql);
      c->Query("INSERT INTO schema_version (version, applied_at) VALUES ($1, $2)",
               {int64_t{m.version}, int64_t{0}});
      have = m.version;
    }
    return have;
  });
}

int64_t Store::CreatePlayer(const std::string& tokenHash, int64_t now) {
  Lease c(*this);
  return InTransaction(*c, [&] {
    // The token hash is UNIQUE, so a hash already in use makes the insert throw. RETURNING hands
    // back the id the engine assigned without a second query.
    DbRows r = c->Query("INSERT INTO players (token_hash, name, created_at) VALUES ($1, '', $2) RETURNING id",
                        {tokenHash, now});
    return r.at(0).Int(0);
  });
}

std::optional<Player> Store::FindPlayer(const std::string& tokenHash) {
  Lease c(*this);
  DbRows r = c->Query("SELECT id, name FROM players WHERE token_hash = $1", {tokenHash});
  if (r.empty()) return std::nullopt;
  return Player{r[0].Int(0), r[0].Text(1)};
}

void Store::SetName(int64_t player, const std::string& name) {
  Lease c(*this);
  // An unknown player matches no row, which is not an error here.
  InTransaction(*c, [&] { c->Query("UPDATE players SET name = $1 WHERE id = $2", {name, player}); });
}

Achievement Store::UnlockAchievement(int64_t player, const std::string& id, double progress, int64_t now) {
  Lease c(*this);
  // Progress only grows: a late or repeated report never takes an unlock back.
  return InTransaction(*c, [&] {
    // Read before the write, because afterwards the old progress is gone and a raise could not be
    // told from a repeat.
    DbRows before = c->Query("SELECT progress FROM achievements WHERE player_id = $1 AND achievement = $2",
                             {player, id});
    c->Query(
        "INSERT INTO achievements (player_id, achievement, progress, updated_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (player_id, achievement) DO UPDATE SET progress = excluded.progress, "
        "updated_at = excluded.updated_at WHERE excluded.progress > achievements.progress",
        {player, id, progress, now});
    // Read again because the WHERE above may have skipped the update. With 50 stored, a report of
    // 30 returns 50 with its old time and raised false; a report of 80 returns 80 with the new
    // time and raised true.
    DbRows cur = c->Query("SELECT progress, updated_at FROM achievements WHERE player_id = $1 AND achievement = $2",
                          {player, id});
    bool raised = before.empty() || before[0].Real(0) < progress;
    return Achievement{id, cur.at(0).Real(0), cur.at(0).Int(1), raised};
  });
}

// The raised flag keeps its default of false in this list, as it describes a single report and is
// not stored.
std::vector<Achievement> Store::Achievements(int64_t player) {
  Lease c(*this);
  std::vector<Achievement> out;
  for (const DbRow& r : c->Query("SELECT achievement, progress, updated_at FROM achievements WHERE player_id = $1 "
                                 "ORDER BY achievement",
                                 {player}))
    out.push_back({r.Text(0), r.Real(1), r.Int(2)});
  return out;
}

int Store::ResetAchievements(int64_t player) {
  Lease c(*this);
  return InTransaction(*c, [&] {
    // Counted first, in the same transaction, because the rows are gone after the DELETE.
    DbRows n = c->Query("SELECT COUNT(*) FROM achievements WHERE player_id = $1", {player});
    c->Query("DELETE FROM achievements WHERE player_id = $1", {player});
    return static_cast<int>(n.at(0).Int(0));
  });
}

ScoreOutcome Store::PostScore(int64_t player, int64_t distance, double playTime, int64_t now) {
  Lease c(*this);
  return InTransaction(*c, [&] {
    DbRows before = c->Query("SELECT best FROM scores WHERE player_id = $1", {player});
    // An equal distance does not count as better. The row keeps its earlier achieved_at, which
    // places it ahead of others who reach the same distance later.
    if (!before.empty() && before[0].Int(0) >= distance) return ScoreOutcome{before[0].Int(0), false};
    c->Query(
        "INSERT INTO scores (player_id, best, play_time, achieved_at) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (player_id) DO UPDATE SET best = excluded.best, play_time = excluded.play_time, "
        "achieved_at = excluded.achieved_at WHERE excluded.best > scores.best",
        {player, distance, playTime, now});
    return ScoreOutcome{distance, true};
  });
}

std::optional<int64_t> Store::Best(int64_t player) {
  Lease c(*this);
  DbRows r = c->Query("SELECT best FROM scores WHERE player_id = $1", {player});
  // No value means that no score was ever posted, which differs from a best of 0.
  if (r.empty()) return std::nullopt;
  return r[0].Int(0);
}

std::vector<LeaderboardRow> Store::Top(int n) {
  Lease c(*this);
  std::vector<LeaderboardRow> out;
  DbRows rows = c->Query(std::string(kRowColumns) + "ORDER BY s.best DESC, s.achieved_at, s.player_id LIMIT $1",
                         {int64_t{n}});
  // The rank is simply the position in the sorted result. Players with equal distances get
  // different ranks, since time and then id decide between them.
  for (size_t i = 0; i < rows.size(); ++i) out.push_back(ToRow(rows[i], static_cast<int64_t>(i) + 1));
  return out;
}

std::vector<LeaderboardRow> Store::Around(int64_t player, int k) {
  Lease c(*this);
  DbRows me = c->Query(std::string(kRowColumns) + "WHERE s.player_id = $1", {player});
  if (me.empty()) return {};
  // These become $1 to $3 of kAhead and kBehind, in that order; the row limit is added as $4 for
  // the two neighbour queries.
  std::vector<DbValue> key{me[0].Int(0), me[0].Int(1), me[0].Int(2)};
  int64_t rank = 1 + c->Query(std::string("SELECT COUNT(*) FROM scores s WHERE ") + kAhead, key).at(0).Int(0);
  std::vector<DbValue> keyK = key;
  keyK.push_back(int64_t{k});
  // Sorted from the player upwards, the reverse of the board, so that LIMIT keeps the nearest
  // rows. In board order it would keep the leaders instead.
  DbRows above = c->Query(std::string(kRowColumns) + "WHERE " + kAhead +
                              " ORDER BY s.best, s.achieved_at DESC, s.player_id DESC LIMIT $4",
                          keyK);
  DbRows below = c->Query(std::string(kRowColumns) + "WHERE " + kBehind +
                              " ORDER BY s.best DESC, s.achieved_at, s.player_id LIMIT $4",
                          keyK);
  std::vector<LeaderboardRow> out;
  // With rank 10 and k 3, the rows above arrive as ranks 9, 8 and 7. The first rank is 10 - 3 = 7,
  // and the loop reads them backwards to give 7, 8, 9. Near the top fewer rows come back: at rank
  // 2 there is one, so the first rank is 1.
  int64_t first = rank - static_cast<int64_t>(above.size());
  for (size_t i = 0; i < above.size(); ++i) out.push_back(ToRow(above[above.size() - 1 - i], first + i));
  out.push_back(ToRow(me[0], rank));
  for (size_t i = 0; i < below.size(); ++i) out.push_back(ToRow(below[i], rank + 1 + i));
  return out;
}

std::optional<SaveRecord> Store::LoadSave(int64_t player, const std::string& name) {
  Lease c(*this);
  DbRows r = c->Query(
      "SELECT data, played_time, avatar, gems, version, updated_at FROM saves WHERE player_id = $1 AND name = $2",
      {player, name});
  if (r.empty()) return std::nullopt;
  // Filled by position: the SELECT list has the same order as the fields of SaveRecord.
  return SaveRecord{r[0].Text(0), r[0].Int(1), r[0].Int(2), r[0].Int(3), r[0].Int(4), r[0].Int(5)};
}

SaveOutcome Store::WriteSave(int64_t player, const std::string& name, const SaveRecord& in, int64_t baseVersion,
                             int64_t now) {
  Lease c(*this);
  return InTransaction(*c, [&] {
    // The player's row is the lock that orders two devices saving at once
    // (SQLite's write transaction already holds the whole file).
    c->Query(std::string("SELECT id FROM players WHERE id = $1") +
                 (std::string(db_->Engine()) == "postgresql" ? " FOR UPDATE" : ""),
             {player});
    DbRows r = c->Query(
        "SELECT data, played_time, avatar, gems, version, updated_at FROM saves WHERE player_id = $1 AND name = $2",
        {player, name});
    // Starts as not stored with an empty record. If the incoming save loses, this is returned with
    // the stored copy in it, so the caller can see what was kept.
    SaveOutcome out;
    if (!r.empty()) {
      out.current = SaveRecord{r[0].Text(0), r[0].Int(1), r[0].Int(2), r[0].Int(3), r[0].Int(4), r[0].Int(5)};
    }
    if (!IncomingSaveWins(!r.empty(), out.current.version, out.current.playedTime, baseVersion, in.playedTime))
      return out;
    SaveRecord next = in;
    // The version is counted here and the one in the incoming record is ignored: a first save gets
    // 1, and a save replacing version 4 gets 5.
    next.version = (r.empty() ? 0 : out.current.version) + 1;
    next.updatedAt = now;
    if (r.empty())
      c->Query(
          "INSERT INTO saves (player_id, name, data, played_time, avatar, gems, version, updated_at) "
          "VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
          {player, name, next.data, next.playedTime, next.avatar, next.gems, next.version, next.updatedAt});
    else
      c->Query(
          "UPDATE saves SET data = $3, played_time = $4, avatar = $5, gems = $6, version = $7, updated_at = $8 "
          "WHERE player_id = $1 AND name = $2",
          {player, name, next.data, next.playedTime, next.avatar, next.gems, next.version, next.updatedAt});
    out.stored = true;
    // Returns the record with its new version, which a device needs as baseVersion for its next
    // save to count as having seen this copy.
    out.current = next;
    return out;
  });
}

}  // namespace sgs
