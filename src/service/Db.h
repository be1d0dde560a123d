// The storage engines behind one small SQL interface: the queries are written
// once (parameters as $1, $2, ...) and each engine runs them its own way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace sgs {

using DbValue = std::variant<std::nullptr_t, int64_t, double, std::string>;

struct DbRow {
  std::vector<std::optional<std::string>> cols;
  bool IsNull(size_t i) const { return i >= cols.size() || !cols[i]; }
  std::string Text(size_t i) const { return IsNull(i) ? std::string() : *cols[i]; }
  int64_t Int(size_t i) const;
  double Real(size_t i) const;
};
using DbRows = std::vector<DbRow>;

// What went wrong, as far as a caller can act on it.
enum class DbFailure {
  Unavailable,  // the database cannot be reached, is gone, or is busy past the wait
  Full,         // out of disk or over the configured size
  Conflict,     // a uniqueness rule refused the row
  Other,
};

class DbError : public std::runtime_error {
 public:
  DbError(DbFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  DbFailure Kind() const { return kind_; }

 private:
  DbFailure kind_;
};

class DbConnection {
 public:
  virtual ~DbConnection() = default;
  virtual DbRows Query(const std::string& sql, const std::vector<DbValue>& params = {}) = 0;
  // A write transaction takes the write lock at once, so two writers never
  // deadlock upgrading a read lock.
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // False once the connection is broken or its database file is gone; a broken
  // connection is dropped rather than handed out again.
  virtual bool Healthy() = 0;
};

class Database {
 public:
  virtual ~Database() = default;
  virtual const char* Engine() const = 0;  // "sqlite" or "postgresql"
  virtual std::unique_ptr<DbConnection> Connect() = 0;
  // DDL that differs between the engines.
  virtual std::string IdColumn() const = 0;
  // Serialises schema changes between server instances (taken inside a transaction).
  virtual void LockForMigration(DbConnection& c) = 0;
};

struct DbSettings {
  std::string url;             // "sqlite:FILE" or "postgresql://..."
  int64_t sqliteMaxBytes = 0;  // 0: no bound
};

// Throws DbError with a readable reason for a bad URL or an unreachable database.
std::unique_ptr<Database> OpenDatabase(const DbSettings& settings);
std::unique_ptr<Database> OpenSqlite(const std::string& path, int64_t maxBytes);
std::unique_ptr<Database> OpenPostgres(const std::string& url);

// Runs fn inside a write transaction; rolls back on any exception.
template <class Fn>
auto InTransaction(DbConnection& c, Fn&& fn) -> decltype(fn()) {
  c.Begin();
  try {
    if constexpr (std::is_void_v<decltype(fn())>) {
      fn();
      c.Commit();
    } else {
      auto r = fn();
      c.Commit();
      return r;
    }
  } catch (...) {
    try {
      c.Rollback();
    } catch (...) {
    }
    throw;
  }
}

}  // namespace sgs
