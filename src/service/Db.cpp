/*
 * Turns SQL columns, which are held as text, back into numbers, and picks the storage engine from
 * the prefix of the URL.
 */
#include "service/Db.h"

#include <charconv>
#include <cstdlib>

namespace sgs {

int64_t DbRow::Int(size_t i) const {
  if (IsNull(i)) return 0;
  const std::string& s = *cols[i];
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the point of "12.0", short of the end, so that text goes through strtod
  // and gives 12, while "abc" gives 0.
  if (ec != std::errc() || p != s.data() + s.size()) {
    // SQLite may hand back an integer column written as a real ("12.0").
    return static_cast<int64_t>(std::strtod(s.c_str(), nullptr));
  }
  return v;
}

double DbRow::Real(size_t i) const { return IsNull(i) ? 0.0 : std::strtod(cols[i]->c_str(), nullptr); }

std::unique_ptr<Database> OpenDatabase(const DbSettings& settings) {
  const std::string& url = settings.url;
  if (url.rfind("sqlite:", 0) == 0) {
    std::string path = url.substr(7);
    if (path.empty()) throw DbError(DbFailure::Other, "sqlite: needs a file name (sqlite:FILE)");
    return OpenSqlite(path, settings.sqliteMaxBytes);
  }
  if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) return OpenPostgres(url);
  throw DbError(DbFailure::Other, "unknown database '" + url + "': use sqlite:FILE or postgresql://...");
}

}  // namespace sgs
