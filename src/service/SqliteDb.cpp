// SQLite: one file in WAL mode, one connection per server thread. Connections
// after the first open the file without creating it, so a database file that
// disappears under a running server is reported instead of silently started
// again empty.
#include <sqlite3.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "service/Db.h"

namespace sgs {
namespace {

// Extended result codes keep the primary code in their low byte, so the mask lets one case cover a
// whole family: SQLITE_IOERR_READ is 266, and 266 & 0xff is 10, SQLITE_IOERR.
DbFailure Classify(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL:
      return DbFailure::Full;
    case SQLITE_CONSTRAINT:
      return DbFailure::Conflict;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return DbFailure::Unavailable;
    default:
      return DbFailure::Other;
  }
}

// "$3" -> "?3": SQLite's numbered parameters.
std::string ToSqliteParams(const std::string& sql) {
  std::string out;
  out.reserve(sql.size());
  for (size_t i = 0; i < sql.size(); ++i) {
    // Only the '$' is swapped and the digits after it are copied as they are, so "$12" becomes
    // "?12" and the length stays the same.
    if (sql[i] == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9')
      out += '?';
    else
      out += sql[i];
  }
  return out;
}

// An open descriptor keeps working on a file that was deleted or replaced, so only a fresh stat of
// the path shows that the name now leads nowhere or to another inode.
bool SameFile(const std::string& path, dev_t dev, ino_t ino) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == dev && st.st_ino == ino;
}

// One SQLite handle with its prepared statements. NOMUTEX turns off SQLite's own locking of the
// handle, so two threads must not use one connection at the same time.
class SqliteConnection : public DbConnection {
 public:
  SqliteConnection(const std::string& path, bool create, int64_t maxBytes, std::mutex* writeLock)
      : path_(path), writeLock_(writeLock) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle that holds the message and has to be closed;
      // the text is copied before the close. Without a handle only the code is left to explain the
      // failure.
      std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw DbError(create ? Classify(rc) : DbFailure::Unavailable, "cannot open " + path + ": " + msg);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    }
    sqlite3_busy_timeout(db_, 5000);
    Query("PRAGMA journal_mode=WAL");
    // FULL: a committed answer survives a power cut as well as a crash.
    Query("PRAGMA synchronous=FULL");
    // SQLite keeps this setting per connection, and the REFERENCES clauses of the schema are
    // enforced only while it is on.
    Query("PRAGMA foreign_keys=ON");
    if (maxBytes > 0) {
      int64_t page = Query("PRAGMA page_size").at(0).Int(0);
      // The page limit also belongs to the connection, so each one sets it again. With 4096-byte
      // pages, 1048576 bytes allow 256 pages; growth beyond that fails with SQLITE_FULL, which
      // Classify reports as Full.
      if (page > 0) Query("PRAGMA max_page_count=" + std::to_string(std::max<int64_t>(1, maxBytes / page)));
    }
  }
  ~SqliteConnection() override {
    // sqlite3_close refuses to close a handle that still has prepared statements, so they go
    // first.
    for (auto& [sql, st] : cache_) sqlite3_finalize(st);
    sqlite3_close(db_);
  }

  DbRows Query(const std::string& sql, const std::vector<DbValue>& params = {}) override {
    sqlite3_stmt* st = Prepare(sql);
    sqlite3_reset(st);
    // A reset keeps the old bindings; without this, a parameter left out now would reuse the value
    // of an earlier call instead of being NULL.
    sqlite3_clear_bindings(st);
    for (size_t i = 0; i < params.size(); ++i) {
      int idx = static_cast<int>(i) + 1;
      const DbValue& v = params[i];
      if (std::holds_alternative<std::nullptr_t>(v))
        sqlite3_bind_null(st, idx);
      else if (auto* n = std::get_if<int64_t>(&v))
        sqlite3_bind_int64(st, idx, *n);
      else if (auto* d = std::get_if<double>(&v))
        sqlite3_bind_double(st, idx, *d);
      else {
        const std::string& s = std::get<std::string>(v);
        sqlite3_bind_text(st, idx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
      }
    }
    DbRows rows;
    for (;;) {
      int rc = sqlite3_step(st);
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        std::string msg = sqlite3_errmsg(db_);
        int ext = sqlite3_extended_errcode(db_);
        sqlite3_reset(st);
        // The mark is never cleared, so Healthy reports false from here on. A busy timeout counts
        // as Unavailable too and retires the connection in the same way.
        if (Classify(ext) == DbFailure::Unavailable) broken_ = true;
        throw DbError(Classify(ext), "sqlite: " + msg);
      }
      DbRow row;
      int n = sqlite3_column_count(st);
      row.cols.reserve(n);
      for (int c = 0; c < n; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_NULL) {
          row.cols.emplace_back(std::nullopt);
        } else {
          // The text is fetched before its byte count, because fetching may convert a number to
          // text and the count must describe the converted form.
          const unsigned char* t = sqlite3_column_text(st, c);
          row.cols.emplace_back(std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, c)));
        }
      }
      rows.push_back(std::move(row));
    }
    sqlite3_reset(st);
    return rows;
  }

  // The file has one writer at a time. Writers of this process queue on a
  // mutex instead of SQLite's busy handler, whose growing sleeps make the
  // unlucky writer wait seconds under load; other processes still meet the
  // busy timeout.
  void Begin() override {
    if (writeLock_) {
      writeLock_->lock();
      holding_ = true;
    }
    try {
      // IMMEDIATE takes the write lock at the start, so a transaction that reads first cannot fail
      // later when it turns to writing.
      Query("BEGIN IMMEDIATE", {});
    } catch (...) {
      Unlock();
      throw;
    }
  }
  void Commit() override {
    // If COMMIT throws, the mutex stays held until Rollback is called.
    Query("COMMIT", {});
    Unlock();
  }
  void Rollback() override {
    // Gives the mutex back on leaving the scope, even when ROLLBACK throws.
    struct Release {
      SqliteConnection* c;
      ~Release() { c->Unlock(); }
    } release{this};
    // Some errors, a full disk among them, can make SQLite roll back by itself; a second ROLLBACK
    // would then fail for want of a transaction.
    if (!sqlite3_get_autocommit(db_)) Query("ROLLBACK", {});
  }
  bool Healthy() override {
    if (broken_ || !SameFile(path_, dev_, ino_)) return false;
    return true;
  }

 private:
  sqlite3_stmt* Prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return it->second;
    sqlite3_stmt* st = nullptr;
    std::string s = ToSqliteParams(sql);
    int rc = sqlite3_prepare_v2(db_, s.c_str(), static_cast<int>(s.size()), &st, nullptr);
    if (rc != SQLITE_OK) {
      if (Classify(rc) == DbFailure::Unavailable) broken_ = true;
      throw DbError(Classify(rc), std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    // Statements stay cached for the life of the connection, keyed by the text before conversion.
    // Values belong in parameters: SQL with values built in would add an entry for each new text.
    cache_.emplace(sql, st);
    return st;
  }

  void Unlock() {
    // The flag makes a repeated call harmless. The thread that called Begin must also end the
    // transaction, as a std::mutex may be unlocked only by its owner.
    if (holding_) {
      holding_ = false;
      writeLock_->unlock();
    }
  }

  std::string path_;
  // Borrowed from SqliteDatabase, which must outlive the connection; null for the connection that
  // creates the file.
  std::mutex* writeLock_;
  bool holding_ = false;
  sqlite3* db_ = nullptr;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool broken_ = false;
  std::map<std::string, sqlite3_stmt*> cache_;
};

class SqliteDatabase : public Database {
 public:
  SqliteDatabase(std::string path, int64_t maxBytes) : path_(std::move(path)), maxBytes_(maxBytes) {
    // The first connection creates the file (and switches it to WAL, which sticks).
    SqliteConnection first(path_, true, maxBytes_, nullptr);
  }
  const char* Engine() const override { return "sqlite"; }
  std::unique_ptr<DbConnection> Connect() override {
    return std::make_unique<SqliteConnection>(path_, false, maxBytes_, &writeLock_);
  }
  std::string IdColumn() const override { return "INTEGER PRIMARY KEY"; }
  void LockForMigration(DbConnection&) override {}  // BEGIN IMMEDIATE already holds the write lock

 private:
  std::string path_;
  int64_t maxBytes_;
  std::mutex writeLock_;
};

}  // namespace

// The file is opened during construction, so a path that cannot be used throws here and not at the
// first Connect.
std::unique_ptr<Database> OpenSqlite(const std::string& path, int64_t maxBytes) {
  return std::make_unique<SqliteDatabase>(path, maxBytes);
}

}  // namespace sgs
