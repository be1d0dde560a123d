/*
 * Answers the service's HTTP calls: one request goes in, one JSON response comes out, and the data
 * itself lives in the store. Handle is the entry: it checks the browser origin, runs Route, and
 * turns whatever is thrown below it into an error response. Route spends the address's rate
 * allowance first, then settles path and method, then the token, and only after that touches a
 * player's own data. The field helpers check input and throw through Fail, so a handler that
 * reaches its store call holds values already in range. The rate limiters keep their counts
 * between requests.
 */
#include "service/Api.h"

#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "service/Auth.h"
#include "service/Log.h"

namespace sgs {
namespace {

using nlohmann::json;

constexpr const char* kSaveName = "game.dat";
constexpr int kMaxTop = 100;
constexpr int kMaxAround = 25;
// The request's own object is level 1, so {"a":[[[1]]]} is at the limit of 4 and one more bracket
// is refused.
constexpr int kMaxJsonDepth = 4;

// Not derived from std::exception, so Handle needs its own catch for it; the handler for
// std::exception would let it through.
struct ApiError {
  int status;
  std::string code;
  std::string message;
};

[[noreturn]] void Fail(int status, std::string code, std::string message) {
  throw ApiError{status, std::move(code), std::move(message)};
}

// Nesting deeper than any request needs is refused before the parser sees it.
bool ShallowEnough(const std::string& body) {
  // Brackets inside strings are text and do not count, and an escaped quote does not end a string.
  // Without that, a name such as "[[[[[" would be refused as nesting.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : body) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxJsonDepth) return false;
    } else if (c == '}' || c == ']') {
      // May go below zero on a surplus closing bracket. That does no harm to the count's purpose,
      // since the parser stops with an error at that same bracket.
      --depth;
    }
  }
  return true;
}

// The depth check has to come before the parse, because the parser builds the nested values as it
// reads. Each failure is a 400 with the same code, and only the message tells them apart.
json ParseObject(const std::string& body) {
  if (body.empty()) Fail(400, "bad_json", "the request needs a JSON object body");
  if (!ShallowEnough(body)) Fail(400, "bad_json", "the JSON body is nested too deeply");
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // turns into a 400 rather than a 500.
  json j = json::parse(body, nullptr, false);
  if (j.is_discarded()) Fail(400, "bad_json", "the body is not valid JSON");
  if (!j.is_object()) Fail(400, "bad_json", "the body must be a JSON object");
  return j;
}

// Both bounds are inclusive, and hi must not be negative because it is also compared as unsigned.
// A number written with a fraction, even 3.0, is a float to the parser and is refused as bad_type.
int64_t IntField(const json& j, const char* key, int64_t lo, int64_t hi) {
  auto it = j.find(key);
  if (it == j.end()) Fail(400, "missing_field", std::string("'") + key + "' is required");
  if (!it->is_number_integer()) Fail(400, "bad_type", std::string("'") + key + "' must be a whole number");
  int64_t v;
  if (it->is_number_unsigned()) {
    // Compared before the cast: 9223372036854775808 is one above the largest int64_t and would
    // otherwise turn negative, giving a wrong value to the range check below.
    uint64_t u = it->get<uint64_t>();
    if (u > static_cast<uint64_t>(hi)) Fail(400, "out_of_range", std::string("'") + key + "' is out of range");
    v = static_cast<int64_t>(u);
  } else {
    v = it->get<int64_t>();
  }
  if (v < lo || v > hi) Fail(400, "out_of_range", std::string("'") + key + "' is out of range");
  return v;
}

// Whole numbers are accepted too, so 50 and 50.0 both pass as a progress.
double NumberField(const json& j, const char* key, double lo, double hi) {
  auto it = j.find(key);
  if (it == j.end()) Fail(400, "missing_field", std::string("'") + key + "' is required");
  if (!it->is_number()) Fail(400, "bad_type", std::string("'") + key + "' must be a number");
  double v = it->get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) Fail(400, "out_of_range", std::string("'") + key + "' is out of range");
  return v;
}

std::string StringField(const json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end()) Fail(400, "missing_field", std::string("'") + key + "' is required");
  if (!it->is_string()) Fail(400, "bad_type", std::string("'") + key + "' must be a string");
  return it->get<std::string>();
}

// An absent key gives the fallback, which is not checked against lo and hi; a key that is present
// but empty is an error.
int QueryInt(const ApiRequest& req, const char* key, int fallback, int lo, int hi) {
  auto it = req.query.find(key);
  if (it == req.query.end()) return fallback;
  const std::string& s = it->second;
  // Six digits at most keep v at 999999 or less, so the sum below cannot overflow an int. Signs
  // are refused as non-digits, and leading zeros are accepted: "007" is 7.
  if (s.empty() || s.size() > 6) Fail(400, "bad_query", std::string("'") + key + "' must be a whole number");
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') Fail(400, "bad_query", std::string("'") + key + "' must be a whole number");
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi)
    Fail(400, "bad_query", std::string("'") + key + "' must be " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

// Marks the asking player's own row with "you", so the same list reads differently for each
// caller.
json RowsJson(const std::vector<LeaderboardRow>& rows, int64_t me) {
  json out = json::array();
  for (const LeaderboardRow& r : rows)
    out.push_back({{"rank", r.rank}, {"playerId", r.playerId}, {"name", r.name}, {"distance", r.distance},
                   {"you", r.playerId == me}});
  return out;
}

json SaveJson(const SaveRecord& s) {
  return {{"data", s.data},       {"playedTime", s.playedTime}, {"avatar", s.avatar},
          {"gems", s.gems},       {"version", s.version},       {"updatedAt", s.updatedAt}};
}

ApiResponse Json(int status, const json& body) {
  ApiResponse r;
  r.status = status;
  // By default dump throws on text that is not valid UTF-8. Replacing the bad bytes matters
  // because Handle also calls this inside its catch blocks, where a new exception would escape,
  // and a 405 message repeats the method as the client sent it.
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

}  // namespace

// Calendar time for the stamps given to the store. It does not follow the clock passed to the
// constructor, which drives only the rate limits.
int64_t WallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The limiters read settings_ because the parameter has been moved from; settings_ must therefore
// be declared ahead of them in the class. The creation setting is per minute and is divided by 60
// to match Now's seconds, with a burst of at least 1: a setting of 0.5 gives a rate of 1/120 and a
// burst of 1, where a burst of 0.5 would be less than one whole request.
Api::Api(Store& store, ApiSettings settings, Clock clock)
    : store_(store),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      perAddress_(settings_.ratePerAddress, settings_.burstPerAddress),
      perToken_(settings_.ratePerToken, settings_.burstPerToken),
      creates_(settings_.createsPerMinute / 60.0, std::max(1.0, settings_.createsPerMinute)) {}

// Seconds from an arbitrary start, good only for differences. The steady clock keeps a change of
// the system's time from upsetting the rate limits.
double Api::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

ApiResponse Api::Handle(const ApiRequest& req) {
  ApiResponse res;
  std::string where = req.method + " " + req.path + " from " + req.remoteAddr;
  // Worked out before the try block because the headers at the end need it on failures too. With
  // no origin configured, every request that names one is refused; requests without an origin
  // pass.
  bool originAllowed = !req.origin.empty() && req.origin == settings_.allowedOrigin;
  try {
    if (!req.origin.empty() && !originAllowed) Fail(403, "origin", "requests from this page's origin are not accepted");
    res = Route(req);
  } catch (const ApiError& e) {
    res = Json(e.status, {{"error", e.code}, {"message", e.message}});
    LogLine(e.status >= 500 ? LogLevel::Error : LogLevel::Warning,
            std::to_string(e.status) + " " + where + ": " + e.message);
  } catch (const DbError& e) {
    // Full storage gives 507, unavailable storage 503, and the rest 500. The client gets one
    // general message, while the cause goes to the log alone.
    int status = e.Kind() == DbFailure::Full ? 507 : e.Kind() == DbFailure::Unavailable ? 503 : 500;
    const char* code = status == 507 ? "storage_full" : status == 503 ? "storage_unavailable" : "storage_error";
    res = Json(status, {{"error", code}, {"message", "the service cannot store or read this now; try again later"}});
    if (status == 503) res.headers.emplace_back("Retry-After", "5");
    LogLine(LogLevel::Error, std::to_string(status) + " " + where + ": " + e.what());
  } catch (const std::exception& e) {
    res = Json(500, {{"error", "internal"}, {"message", "the service failed on this request"}});
    LogLine(LogLevel::Error, "500 " + where + ": " + e.what());
  }
  // Added to errors as well, since a browser hides a response without this header from the page's
  // script, status included.
  if (originAllowed) {
    res.headers.emplace_back("Access-Control-Allow-Origin", req.origin);
    res.headers.emplace_back("Vary", "Origin");
  }
  // Statuses of 400 and above have had their log line by now, either in a catch block or where
  // Route returns a 429.
  if (settings_.accessLog && res.status < 400) LogLine(LogLevel::Info, std::to_string(res.status) + " " + where);
  return res;
}

ApiResponse Api::Route(const ApiRequest& req) {
  const std::string& m = req.method;
  const std::string& p = req.path;
  double retry = 0;
  // Comes before the path is looked at, so preflights and unknown paths also use up the address's
  // allowance.
  if (!perAddress_.Allow("a:" + req.remoteAddr, Now(), retry)) {
    ApiResponse r = Json(429, {{"error", "rate_limited"}, {"message", "too many requests from this address"}});
    // Rounded up, since a wait of 0.3 seconds would otherwise be sent as 0. The 429 answers are
    // returned, not thrown, because ApiError cannot carry a header.
    r.headers.emplace_back("Retry-After", std::to_string(static_cast<int>(std::ceil(retry))));
    LogLine(LogLevel::Warning, "429 " + m + " " + p + " from " + req.remoteAddr + ": address over its rate");
    return r;
  }

  if (m == "OPTIONS") {
    // A preflight from the configured page (any other origin was refused above).
    if (req.origin.empty()) Fail(400, "bad_request", "OPTIONS is only for a browser's preflight");
    ApiResponse r;
    r.status = 204;
    r.headers = {{"Access-Control-Allow-Methods", "GET, POST, PUT, DELETE"},
                 {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                 {"Access-Control-Max-Age", "600"}};
    return r;
  }

  static const std::map<std::string, std::string> kRoutes = {
      {"/v1/health", "GET"},          {"/v1/players", "POST"},         {"/v1/me", "GET"},
      {"/v1/me/name", "PUT"},         {"/v1/achievements", "GET POST DELETE"}, {"/v1/scores", "POST"},
      {"/v1/leaderboard/top", "GET"}, {"/v1/leaderboard/around", "GET"}};
  // Any path under this prefix gets past the table; a wrong file name is refused only at the end,
  // after the token checks.
  bool savePath = p.rfind("/v1/saves/", 0) == 0;
  auto route = kRoutes.find(p);
  if (route == kRoutes.end() && !savePath) Fail(404, "not_found", "no such resource");
  std::string allowed = savePath ? "GET PUT" : route->second;
  // The spaces on both sides make it match whole words: "ET" is part of "GET", but " ET " is not
  // found in " GET PUT ".
  if ((" " + allowed + " ").find(" " + m + " ") == std::string::npos)
    Fail(405, "method", m + " is not allowed here (" + allowed + ")");

  if (p == "/v1/health") return Json(200, {{"ok", true}, {"engine", store_.Engine()}, {"schema", store_.SchemaVersion()}});

  if (p == "/v1/players") {
    if (!creates_.Allow("c:" + req.remoteAddr, Now(), retry)) {
      ApiResponse r = Json(429, {{"error", "rate_limited"}, {"message", "too many new players from this address"}});
      r.headers.emplace_back("Retry-After", std::to_string(static_cast<int>(std::ceil(retry))));
      LogLine(LogLevel::Warning, "429 " + m + " " + p + " from " + req.remoteAddr + ": player creation over its rate");
      return r;
    }
    // The store is given only the hash, so this response is the client's one chance to learn the
    // token.
    std::string token = NewToken();
    int64_t id = store_.CreatePlayer(TokenHash(token), WallMillis());
    LogLine(LogLevel::Info, "new player " + std::to_string(id) + " from " + req.remoteAddr);
    return Json(201, {{"token", token}, {"playerId", id}, {"name", ""}});
  }

  // Everything else is a signed-in player's.
  if (req.authorization.empty()) Fail(401, "no_token", "this call needs 'Authorization: Bearer <token>'");
  std::optional<std::string> token = BearerToken(req.authorization);
  if (!token) Fail(401, "bad_token", "the token is not 64 hexadecimal digits");
  std::string hash = TokenHash(*token);
  // Keyed by the hash and checked before the look-up, so a repeated token, known or not, stops
  // reaching the store once it is over its rate.
  if (!perToken_.Allow("t:" + hash, Now(), retry)) {
    ApiResponse r = Json(429, {{"error", "rate_limited"}, {"message", "too many requests for this player"}});
    r.headers.emplace_back("Retry-After", std::to_string(static_cast<int>(std::ceil(retry))));
    LogLine(LogLevel::Warning, "429 " + m + " " + p + " from " + req.remoteAddr + ": token over its rate");
    return r;
  }
  std::optional<Player> player = store_.FindPlayer(hash);
  if (!player) Fail(401, "unknown_token", "no player has this token");
  const int64_t me = player->id;

  if (p == "/v1/me") {
    std::optional<int64_t> best = store_.Best(me);
    // A player without a score gets null, which stays distinct from a best of 0.
    return Json(200, {{"playerId", me}, {"name", player->name}, {"best", best ? json(*best) : json(nullptr)}});
  }

  if (p == "/v1/me/name") {
    json j = ParseObject(req.body);
    std::string why;
    std::optional<std::string> name = CleanDisplayName(StringField(j, "name"), why);
    if (!name) Fail(422, "bad_name", why);
    store_.SetName(me, *name);
    // Returns the cleaned name, which may differ from the one sent.
    return Json(200, {{"playerId", me}, {"name", *name}});
  }

  if (p == "/v1/achievements") {
    if (m == "GET") {
      json list = json::array();
      for (const Achievement& a : store_.Achievements(me))
        list.push_back({{"id", a.id}, {"progress", a.progress}, {"updatedAt", a.updatedAt}});
      return Json(200, {{"achievements", list}});
    }
    if (m == "DELETE") {
      // Only the token's own player: a tester starting again from nothing.
      int removed = store_.ResetAchievements(me);
      LogLine(LogLevel::Info, "player " + std::to_string(me) + " reset " + std::to_string(removed) + " achievements");
      return Json(200, {{"reset", removed}});
    }
    json j = ParseObject(req.body);
    std::string id = StringField(j, "id");
    if (!ValidAchievementId(id)) Fail(422, "bad_achievement", "achievement ids are 1 to 64 letters, digits, '.', '-', '_'");
    double progress = NumberField(j, "progress", 0, 100);
    // The answer is built from the record the store returns, not from the request's progress.
    Achievement a = store_.UnlockAchievement(me, id, progress, WallMillis());
    return Json(200, {{"id", a.id}, {"progress", a.progress}, {"updatedAt", a.updatedAt}, {"raised", a.raised}});
  }

  if (p == "/v1/scores") {
    json j = ParseObject(req.body);
    int64_t distance = IntField(j, "distance", 0, 1'000'000'000);
    double playTime = NumberField(j, "playTime", 0, 7 * 24 * 3600.0);
    // Both values are in range by now; this judges them together, before the store sees the run.
    if (!PlausibleRun(distance, playTime, settings_.plausibility)) {
      LogLine(LogLevel::Warning, "refused score of player " + std::to_string(me) + ": " + std::to_string(distance) +
                                     " in " + std::to_string(playTime) + " s is faster than a run can go");
      Fail(422, "implausible", "that distance cannot be reached in that play time");
    }
    ScoreOutcome o = store_.PostScore(me, distance, playTime, WallMillis());
    if (o.improved) LogLine(LogLevel::Info, "player " + std::to_string(me) + " best " + std::to_string(distance));
    return Json(200, {{"best", o.best}, {"improved", o.improved}});
  }

  if (p == "/v1/leaderboard/top") {
    int n = QueryInt(req, "n", 10, 1, kMaxTop);
    return Json(200, {{"rows", RowsJson(store_.Top(n), me)}});
  }

  if (p == "/v1/leaderboard/around") {
    int k = QueryInt(req, "k", 5, 0, kMaxAround);
    return Json(200, {{"rows", RowsJson(store_.Around(me, k), me)}});
  }

  // Saved games: one per player, under the game's file name.
  std::string name = p.substr(std::string("/v1/saves/").size());
  if (name != kSaveName) Fail(404, "not_found", "the only saved game is game.dat");
  if (m == "GET") {
    std::optional<SaveRecord> s = store_.LoadSave(me, name);
    if (!s) Fail(404, "no_save", "this player has no saved game yet");
    return Json(200, SaveJson(*s));
  }
  json j = ParseObject(req.body);
  SaveRecord in;
  in.data = StringField(j, "data");
  std::string why;
  if (!LooksLikeEncryptedSave(in.data, why)) Fail(422, "bad_save", why);
  in.playedTime = IntField(j, "playedTime", 0, int64_t{1} << 40);
  // The summary's avatar and gems come from callers that know the record inside; the
  // game's own client treats the save as opaque and sends only the played time.
  in.avatar = j.contains("avatar") ? IntField(j, "avatar", 0, 1'000'000) : 0;
  in.gems = j.contains("gems") ? IntField(j, "gems", 0, int64_t{1} << 40) : 0;
  // Up to 2^53, the range in which a JavaScript number holds each whole number exactly.
  int64_t baseVersion = j.contains("baseVersion") ? IntField(j, "baseVersion", 0, int64_t{1} << 53) : 0;
  SaveOutcome o = store_.WriteSave(me, name, in, baseVersion, WallMillis());
  if (!o.stored)
    LogLine(LogLevel::Info, "save of player " + std::to_string(me) + " kept the stored copy: it has the longer play (" +
                                std::to_string(o.current.playedTime) + " s against " + std::to_string(in.playedTime) +
                                " s)");
  // Describes the copy the store now holds, whichever one won. The data is dropped from it, so a
  // client told "stored" has to GET the save to obtain that copy.
  json out = SaveJson(o.current);
  out.erase("data");
  out["kept"] = o.stored ? "yours" : "stored";
  return Json(200, out);
}

}  // namespace sgs
