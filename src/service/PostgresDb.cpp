// PostgreSQL through libpq: one connection per server thread, statements
// prepared once per connection. A connection that breaks (server restarted,
// network gone) is dropped by the pool and a new one is made on the next
// request, so the service comes back by itself when the database does.
#include <libpq-fe.h>

#include <charconv>
#include <map>

#include "service/Db.h"

namespace sgs {
namespace {

// Maps an SQLSTATE to what a caller can do about it. The order matters: 53100 also begins with 53,
// so it must be tested before the prefixes or a full disk would count as Unavailable. The
// serialization failure 40001 and the deadlock 40P01 are grouped with lost connections because the
// same work may succeed later.
DbFailure Classify(const char* state) {
  if (!state) return DbFailure::Unavailable;  // no result at all: the connection went away
  std::string s(state);
  if (s == "23505") return DbFailure::Conflict;
  if (s == "53100") return DbFailure::Full;  // disk full
  if (s.rfind("08", 0) == 0 || s.rfind("53", 0) == 0 || s.rfind("57P", 0) == 0 || s == "40001" || s == "40P01")
    return DbFailure::Unavailable;
  return DbFailure::Other;
}

std::string FirstLine(const char* msg) {
  std::string s = msg ? msg : "";
  size_t nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

// One libpq session. Query turns the parameters into text, has the statement prepared under a
// name, runs it and passes the result to Take, which returns rows or throws. Once `broken_` is set
// it stays set, so Healthy never reports the connection as usable again.
class PgConnection : public DbConnection {
 public:
  explicit PgConnection(const std::string& url) {
    // The last argument, 1, lets libpq expand the URL given as dbname. Later entries win, so a
    // connect_timeout inside the URL overrides the 5 seconds listed before it.
    const char* keys[] = {"connect_timeout", "dbname", nullptr};
    const char* vals[] = {"5", url.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, vals, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      std::string msg = conn_ ? FirstLine(PQerrorMessage(conn_)) : "out of memory";
      // The destructor does not run when a constructor throws, so the connection is freed here,
      // after its message has been copied.
      PQfinish(conn_);
      conn_ = nullptr;
      throw DbError(DbFailure::Unavailable, "postgresql: " + msg);
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
  }
  ~PgConnection() override { PQfinish(conn_); }

  DbRows Query(const std::string& sql, const std::vector<DbValue>& params = {}) override {
    // Sized up front and not resized, so the c_str() pointers in `ptrs` stay valid until the call.
    // An entry left null is sent as SQL NULL.
    std::vector<std::string> text(params.size());
    std::vector<const char*> ptrs(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
      const DbValue& v = params[i];
      if (std::holds_alternative<std::nullptr_t>(v)) continue;
      if (auto* n = std::get_if<int64_t>(&v)) {
        text[i] = std::to_string(*n);
      } else if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        // to_chars ignores the locale and writes the shortest text that reads back as the same
        // double, so 0.1 is sent as "0.1".
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        text[i] = ec == std::errc() ? std::string(buf, p) : "0";
      } else {
        text[i] = std::get<std::string>(v);
      }
      ptrs[i] = text[i].c_str();
    }
    const std::string& name = Prepared(sql, static_cast<int>(params.size()));
    PGresult* res = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()), ptrs.data(), nullptr,
                                   nullptr, 0);
    return Take(res);
  }

  void Begin() override { Simple("BEGIN"); }
  void Commit() override { Simple("COMMIT"); }
  void Rollback() override {
    // After a COMMIT that failed and ended the transaction there is nothing to roll back. On a
    // lost connection the status is unknown rather than idle, so ROLLBACK is tried and throws;
    // InTransaction swallows that and rethrows the first error.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) Simple("ROLLBACK");
  }
  bool Healthy() override { return !broken_ && PQstatus(conn_) == CONNECTION_OK; }

 private:
  // Keyed by the SQL text, so values belong in parameters: building them into the text would
  // prepare a new statement each time. The name is stored only after PQprepare succeeds, so a
  // failed statement leaves its number free for the next one.
  const std::string& Prepared(const std::string& sql, int nparams) {
    auto it = prepared_.find(sql);
    if (it != prepared_.end()) return it->second;
    std::string name = "q" + std::to_string(prepared_.size() + 1);
    Take(PQprepare(conn_, name.c_str(), sql.c_str(), nparams, nullptr));
    return prepared_.emplace(sql, name).first->second;
  }

  void Simple(const char* sql) { Take(PQexec(conn_, sql)); }

  // Takes over the result, so callers must not clear it. A null result counts as a fatal error,
  // and the message then comes from the connection.
  DbRows Take(PGresult* res) {
    ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
      std::string msg = FirstLine(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
      if (msg.empty()) msg = FirstLine(PQerrorMessage(conn_));
      PQclear(res);
      DbFailure kind = Classify(state);
      if (kind == DbFailure::Unavailable || PQstatus(conn_) != CONNECTION_OK) broken_ = true;
      throw DbError(kind, "postgresql: " + msg);
    }
    DbRows rows;
    int n = PQntuples(res), m = PQnfields(res);
    rows.resize(n);
    for (int r = 0; r < n; ++r) {
      rows[r].cols.reserve(m);
      for (int c = 0; c < m; ++c) {
        if (PQgetisnull(res, r, c))
          rows[r].cols.emplace_back(std::nullopt);
        else
          rows[r].cols.emplace_back(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
      }
    }
    PQclear(res);
    return rows;
  }

  PGconn* conn_ = nullptr;
  bool broken_ = false;
  // Prepared names exist only within their server session, so each connection keeps its own map.
  std::map<std::string, std::string> prepared_;
};

class PgDatabase : public Database {
 public:
  explicit PgDatabase(std::string url) : url_(std::move(url)) {
    PgConnection probe(url_);  // fail at start with the reason, not on the first request
  }
  const char* Engine() const override { return "postgresql"; }
  std::unique_ptr<DbConnection> Connect() override { return std::make_unique<PgConnection>(url_); }
  std::string IdColumn() const override { return "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY"; }
  // The lock is tied to the transaction and is released when that commits or rolls back, so there
  // is no unlock call.
  void LockForMigration(DbConnection& c) override {
    // Instances starting together migrate one after another.
    c.Query("SELECT pg_advisory_xact_lock(727401)", {});
  }

 private:
  std::string url_;
};

}  // namespace

std::unique_ptr<Database> OpenPostgres(const std::string& url) { return std::make_unique<PgDatabase>(url); }

}  // namespace sgs
