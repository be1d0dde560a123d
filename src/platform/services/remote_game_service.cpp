/*
 * Turns game-service calls into HTTP requests and hands the parsed answers to the callers'
 * callbacks. Calls go through Request, or through Later when they are refused without asking the
 * server, and nothing is answered unless Update keeps being called. Authenticate comes first,
 * since the other calls report failure until it has succeeded. A score or achievement that finds
 * no server goes through Queue into the outbox, which Update empties one post at a time with
 * Flush. Account, outbox and measured play are kept in files, so a restart picks them up.
 */
#include "platform/services/remote_game_service.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace sg::platform {
namespace {

using Json = nlohmann::json;

constexpr const char* kSaveName = "game.dat";
// Past this many waiting posts Queue drops the oldest to make room.
constexpr size_t kMaxOutbox = 64;

// Parses without exceptions. Broken or empty text becomes a null value, in which the field readers
// below find nothing, so a damaged file simply yields their defaults.
Json ParseOr(const std::string& text) {
  Json j = Json::parse(text, nullptr, false);
  return j.is_discarded() ? Json() : j;
}

// Gives 0 for a missing key, a value that is not a number or a j that is not an object. A fraction
// is cut: 12.7 reads as 12.
int64_t IntField(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<int64_t>() : 0;
}
double NumField(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}
std::string StrField(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Status 0 means that no HTTP answer came, so the client's own error is shown; otherwise the
// server's message is added if there is one, as in "HTTP 503 (busy)".
std::string Describe(const HttpReply& r) {
  if (r.status == 0) return r.error.empty() ? "no answer" : r.error;
  std::string message = StrField(ParseOr(r.body), "message");
  return "HTTP " + std::to_string(r.status) + (message.empty() ? "" : " (" + message + ")");
}

}  // namespace

// Trailing slashes go because the request paths start with one, and because LoadFiles compares the
// stored url with this one exactly.
RemoteGameService::RemoteGameService(Options options) : options_(std::move(options)) {
  http_ = options_.http ? std::move(options_.http) : CreateHttpClient();
  while (!options_.url.empty() && options_.url.back() == '/') options_.url.pop_back();
}

// Marks the service dead first, so a reply delivered during teardown is ignored. Play time is
// written only after Initialize: before that the stored values are not loaded yet and would be
// overwritten.
RemoteGameService::~RemoteGameService() {
  *alive_ = false;
  if (started_) SaveDevice();
}

// ---- plumbing ---------------------------------------------------------------------------

void RemoteGameService::Log(LogLevel level, const std::string& text) const {
  if (options_.log) options_.log(level, "RemoteGameService: " + text);
}

void RemoteGameService::Sync() const {
  if (options_.syncFolder) options_.syncFolder();
}

// Holds the callback in pending_, so a caller is never called back from inside its own call. The
// count drops just before the callback runs, which may itself ask again.
void RemoteGameService::Later(std::function<void()> run) {
  ++asked_;
  pending_.push_back({updates_, [this, run = std::move(run)] {
                        --asked_;
                        run();
                      }});
}

// Counted calls show in PendingAnswers until just before done runs. Flush passes false, so
// background sending does not look like a call that someone waits for.
void RemoteGameService::Request(const std::string& method, const std::string& path, const std::string& body,
                                std::function<void(const HttpReply&)> done, bool counted) {
  HttpCall call;
  call.method = method;
  call.url = options_.url + path;
  call.body = body;
  // Read when sending, so CreateAccount has to store the new token before it asks for the name
  // change.
  call.bearer = token_;
  call.timeoutSeconds = options_.timeoutSeconds;
  const int frame = updates_;
  if (counted) ++asked_;
  std::weak_ptr<bool> alive = alive_;
  http_->Send(call, [this, alive, frame, counted, done = std::move(done)](const HttpReply& reply) {
    // A reply can come after the service is gone; check before touching any member, as the
    // captured this pointer would then dangle.
    if (alive.expired() || !*alive.lock()) return;
    offline_ = reply.status == 0;
    auto run = [this, counted, done, reply] {
      if (counted) --asked_;
      if (done) done(reply);
    };
    // Never on the frame that asked, even when the loopback answers at once: a request
    // may come in the frame's own Update before ours, so one more Update must pass.
    if (frame + 1 < updates_)
      run();
    else
      pending_.push_back({frame, run});
  });
}

// TimeOut and InternalError cover exactly the replies that Retryable accepts. What is left over,
// such as 404 or a redirect, counts as BadInput.
ServiceStatus RemoteGameService::StatusOf(const HttpReply& r) {
  if (r.status == 0) return r.timedOut ? ServiceStatus::TimeOut : ServiceStatus::InternalError;
  if (r.status >= 200 && r.status < 300) return ServiceStatus::Success;
  if (r.status == 401) return ServiceStatus::AuthenticationError;
  if (r.status == 429 || r.status >= 500) return ServiceStatus::InternalError;
  return ServiceStatus::BadInput;
}

bool RemoteGameService::Retryable(const HttpReply& r) { return r.status == 0 || r.status == 429 || r.status >= 500; }

// ---- files ------------------------------------------------------------------------------

void RemoteGameService::LoadFiles() {
  // A file that cannot be read becomes empty text and leaves the token empty, which makes
  // Authenticate create an account.
  Json account = ParseOr(ReadFile(options_.folder + "/account.json").value_or(""));
  // A token belongs to the server that issued it.
  if (account.is_object() && StrField(account, "url") == options_.url) {
    token_ = StrField(account, "token");
    playerId_ = IntField(account, "playerId");
    playerName_ = StrField(account, "name");
  }
  Json outbox = ParseOr(ReadFile(options_.folder + "/outbox.json").value_or(""));
  // Posts are bound to the url too, so those meant for another server are not sent to this one.
  if (outbox.is_object() && StrField(outbox, "url") == options_.url && outbox.contains("posts") &&
      outbox["posts"].is_array()) {
    for (const Json& p : outbox["posts"]) {
      if (!p.is_object()) continue;
      Post post{StrField(p, "kind"), StrField(p, "id"), NumField(p, "value"), NumField(p, "playTime")};
      // Unknown kinds are skipped, because Flush treats whatever is not a score as an achievement,
      // and that needs an id.
      if (post.kind == "score" || (post.kind == "achievement" && !post.id.empty())) outbox_.push_back(post);
    }
  }
  Json device = ParseOr(ReadFile(options_.folder + "/device.json").value_or(""));
  if (device.is_object()) {
    playedSinceSync_ = std::max(0.0, NumField(device, "playedSinceSync"));
    playedSincePost_ = std::max(0.0, NumField(device, "playedSincePost"));
  }
}

// A failed write is only logged; the session goes on with the values in memory.
void RemoteGameService::SaveAccount() const {
  Json j = {{"version", 1}, {"url", options_.url}, {"token", token_}, {"playerId", playerId_}, {"name", playerName_}};
  if (!WriteFileAtomic(options_.folder + "/account.json", j.dump(1)))
    Log(LogLevel::Error, "cannot write " + options_.folder + "/account.json");
  Sync();
}

// Call it after each change to outbox_. It rewrites the whole list, even when empty, so posts
// already sent do not come back after a restart.
void RemoteGameService::SaveOutbox() const {
  Json posts = Json::array();
  for (const Post& p : outbox_)
    posts.push_back({{"kind", p.kind}, {"id", p.id}, {"value", p.value}, {"playTime", p.playTime}});
  Json j = {{"version", 1}, {"url", options_.url}, {"posts", posts}};
  if (!WriteFileAtomic(options_.folder + "/outbox.json", j.dump(1)))
    Log(LogLevel::Error, "cannot write " + options_.folder + "/outbox.json");
  Sync();
}

void RemoteGameService::SaveDevice() const {
  Json j = {{"version", 1}, {"playedSinceSync", playedSinceSync_}, {"playedSincePost", playedSincePost_}};
  WriteFileAtomic(options_.folder + "/device.json", j.dump(1));
}

// ---- lifecycle ------------------------------------------------------------------------------

void RemoteGameService::Initialize(bool savedGames) {
  savedGames_ = savedGames;
  // A second call changes the saved-games switch but does not load again, which would add the
  // stored posts to the outbox twice.
  if (!started_) {
    started_ = true;
    MakeDirs(options_.folder);
    LoadFiles();
  }
  Log(LogLevel::Info, "server " + options_.url + ", saved games " + (savedGames ? "on" : "off") + ", " +
                          std::to_string(outbox_.size()) + " posts waiting");
}

void RemoteGameService::Update(double nowSeconds) {
  if (updates_ > 0 && nowSeconds > now_) {
    // Play counts while the game runs; a long gap (the device asleep) counts one second.
    double dt = std::min(nowSeconds - now_, 1.0);
    // Frames 16 ms apart add 0.016 each; an hour asleep adds 1, not 3600.
    playedSinceSync_ += dt;
    playedSincePost_ += dt;
    if (started_ && nowSeconds - lastDeviceSave_ >= 60) {
      lastDeviceSave_ = nowSeconds;
      SaveDevice();
    }
  }
  now_ = std::max(now_, nowSeconds);
  // Raised before Poll, so replies that Poll delivers are judged against the new frame number.
  ++updates_;
  std::weak_ptr<bool> alive = alive_;
  http_->Poll();
  // A callback may destroy the service. alive is a local copy, so it can still be asked when the
  // members are gone.
  if (alive.expired()) return;
  // Answers asked during this Update wait for the next one.
  std::deque<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    // An answer asked for at frame 5 still waits when updates_ becomes 6 (5 + 1 < 6 is false) and
    // runs when it becomes 7.
    if (it->frame + 1 < updates_) {
      // Moved out before running, because callbacks may add to pending_ and that would invalidate
      // the iterators of this loop.
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& p : due) {
    p.run();
    if (alive.expired()) return;
  }
  // Needs a token but no sign-in, so posts also go out after SignOut. flushing_ keeps it to one
  // post in flight.
  if (!outbox_.empty() && !flushing_ && !token_.empty() && now_ >= nextFlush_) Flush();
}

// ---- the player ---------------------------------------------------------------------------

void RemoteGameService::Authenticate(std::function<void(bool)> done) {
  if (authenticated_) {
    Later([done] {
      if (done) done(true);
    });
    return;
  }
  if (token_.empty()) {
    CreateAccount(std::move(done));
    return;
  }
  Request("GET", "/v1/me", "", [this, done](const HttpReply& r) {
    if (r.status == 200) {
      Json me = ParseOr(r.body);
      playerId_ = IntField(me, "playerId");
      if (!StrField(me, "name").empty()) playerName_ = StrField(me, "name");
      SaveAccount();
      SignedIn(done, true);
    } else if (r.status == 401) {
      // The server no longer knows this account (its database was replaced): start a new one.
      Log(LogLevel::Warning, "the server does not know this device's account any more; making a new one");
      // The waiting posts belong to the lost account and go with it. The token is cleared first,
      // so the request for a new account is sent without it.
      token_.clear();
      outbox_.clear();
      SaveOutbox();
      CreateAccount(done);
    } else if (Retryable(r)) {
      // Offline: signed in with the stored account; posts wait in the outbox.
      Log(LogLevel::Warning, "no server (" + Describe(r) + "); signed in with the stored account");
      SignedIn(done, false);
    } else {
      Log(LogLevel::Warning, "sign-in refused: " + Describe(r));
      if (done) done(false);
    }
  });
}

// Two requests in a row: the first creates the account, the second sets its name. Only the first
// can fail the sign-in; if the name is refused, the player is signed in under the local name.
void RemoteGameService::CreateAccount(std::function<void(bool)> done) {
  Request("POST", "/v1/players", "{}", [this, done](const HttpReply& r) {
    Json j = ParseOr(r.body);
    if (r.status != 201 || StrField(j, "token").size() != 64) {
      Log(LogLevel::Warning, "cannot make an account: " + Describe(r));
      if (done) done(false);
      return;
    }
    token_ = StrField(j, "token");
    playerId_ = IntField(j, "playerId");
    playerName_ = options_.playerName.empty() ? "Player " + std::to_string(playerId_) : options_.playerName;
    // Saved before the name request, so the account survives if the game closes before that answer
    // comes.
    SaveAccount();
    Json name = {{"name", playerName_}};
    Request("PUT", "/v1/me/name", name.dump(), [this, done](const HttpReply& n) {
      if (n.status == 200) {
        playerName_ = StrField(ParseOr(n.body), "name");
        SaveAccount();
      } else {
        Log(LogLevel::Warning, "the server kept no name for the new account: " + Describe(n));
      }
      SignedIn(done, true);
    });
  });
}

// State is set before done runs, so the callback can use the other methods at once.
void RemoteGameService::SignedIn(std::function<void(bool)> done, bool fromServer) {
  authenticated_ = true;
  Log(LogLevel::Info, "signed in as " + playerName_ + " (" + std::to_string(playerId_) + ")" +
                          (fromServer ? "" : ", offline"));
  if (fromServer) nextFlush_ = 0;  // the server is there: send what waits
  if (done) done(true);
}

// The token and outbox stay, so the next Authenticate returns to the same account. Opened saves
// are forgotten: using one after signing in again gives BadInput.
void RemoteGameService::SignOut() {
  if (authenticated_) Log(LogLevel::Info, "signed out " + std::to_string(playerId_));
  authenticated_ = false;
  open_.clear();
}

// ---- leaderboard and achievements ----------------------------------------------------------

void RemoteGameService::Queue(Post post) {
  // One waiting post per score and per achievement: the server keeps the best anyway.
  for (Post& p : outbox_) {
    if (p.kind == post.kind && p.id == post.id) {
      // Replaces the whole post, so value and play time stay from the same run. With 500 waiting,
      // 400 changes nothing and 700 takes its place.
      if (post.value > p.value) p = post;
      SaveOutbox();
      return;
    }
  }
  if (outbox_.size() >= kMaxOutbox) outbox_.erase(outbox_.begin());
  outbox_.push_back(post);
  SaveOutbox();
  Log(LogLevel::Info, "kept " + post.kind + (post.id.empty() ? "" : " " + post.id) + " " +
                          std::to_string(static_cast<int64_t>(post.value)) + " to send when the server is back");
}

// The caller must make sure that the outbox is not empty and no flush is running. The post is
// copied because outbox_ may change before the answer.
void RemoteGameService::Flush() {
  flushing_ = true;
  Post post = outbox_.front();
  std::string path = post.kind == "score" ? "/v1/scores" : "/v1/achievements";
  Json body = post.kind == "score"
                  ? Json{{"distance", static_cast<int64_t>(post.value)}, {"playTime", post.playTime}}
                  : Json{{"id", post.id}, {"progress", post.value}};
  Request("POST", path, body.dump(), [this, post](const HttpReply& r) {
    flushing_ = false;
    if (Retryable(r)) {
      // The post stays in the outbox. The wait doubles with each failure: 1, 2, 4, 8, 16, 32, then
      // 60 seconds.
      nextFlush_ = now_ + flushBackoff_;
      flushBackoff_ = std::min(flushBackoff_ * 2, 60.0);
      return;
    }
    flushBackoff_ = 1;
    nextFlush_ = 0;
    // Sent (or refused for good): either way it leaves the outbox, so it goes once.
    auto it = std::find_if(outbox_.begin(), outbox_.end(),
                           [&](const Post& p) { return p.kind == post.kind && p.id == post.id && p.value == post.value; });
    // The value is compared too: if 500 was sent and Queue has since replaced it with 700, nothing
    // matches and the 700 stays to be sent.
    if (it != outbox_.end()) outbox_.erase(it);
    SaveOutbox();
    if (r.status == 200) {
      Log(LogLevel::Info, "sent the waiting " + post.kind + (post.id.empty() ? "" : " " + post.id) + " " +
                              std::to_string(static_cast<int64_t>(post.value)));
      if (post.kind == "achievement" && post.value >= 100 && ParseOr(r.body).value("raised", false))
        NotifyAchievementUnlocked(post.id);
    } else {
      Log(LogLevel::Warning, "the server refused the waiting " + post.kind + ": " + Describe(r));
    }
  }, false);
}

// done gets true only if the server took the score now. A score kept in the outbox also reports
// false, so false does not mean lost. boardId must not be empty but is not sent.
void RemoteGameService::ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) {
  if (!authenticated_ || score < 0 || boardId.empty()) {
    Later([done] {
      if (done) done(false);
    });
    return;
  }
  // The run happened since the last post: that time bounds its play time.
  double playTime = playedSincePost_;
  // Reset now, not when the answer comes, so play during the request counts toward the next run.
  // The measured time travels with the post.
  playedSincePost_ = 0;
  Json body = {{"distance", score}, {"playTime", playTime}};
  Request("POST", "/v1/scores", body.dump(), [this, score, playTime, done](const HttpReply& r) {
    if (r.status == 200) {
      if (done) done(true);
      return;
    }
    if (Retryable(r)) {
      Queue({"score", "", static_cast<double>(score), playTime});
    } else {
      Log(LogLevel::Warning, "score " + std::to_string(score) + " refused: " + Describe(r));
    }
    if (done) done(false);
  });
}

void RemoteGameService::ReportProgress(const std::string& achievementId, double percent,
                                       std::function<void(bool)> done) {
  // NaN has to be stopped here, as the clamp below would let it through.
  if (!authenticated_ || achievementId.empty() || !std::isfinite(percent)) {
    Later([done] {
      if (done) done(false);
    });
    return;
  }
  double p = std::clamp(percent, 0.0, 100.0);
  Json body = {{"id", achievementId}, {"progress", p}};
  Request("POST", "/v1/achievements", body.dump(), [this, achievementId, p, done](const HttpReply& r) {
    if (r.status == 200) {
      if (p >= 100 && ParseOr(r.body).value("raised", false)) NotifyAchievementUnlocked(achievementId);
      if (done) done(true);
      return;
    }
    if (Retryable(r))
      Queue({"achievement", achievementId, p, 0});
    else
      Log(LogLevel::Warning, "achievement " + achievementId + " refused: " + Describe(r));
    if (done) done(false);
  });
}

void RemoteGameService::ResetAchievements(std::function<void(ServiceStatus)> done) {
  if (!authenticated_) {
    Later([done] {
      if (done) done(ServiceStatus::AuthenticationError);
    });
    return;
  }
  // Unlocks still waiting for the server come from before the reset: sent later, they
  // would unlock again.
  size_t before = outbox_.size();
  outbox_.erase(std::remove_if(outbox_.begin(), outbox_.end(), [](const Post& p) { return p.kind == "achievement"; }),
                outbox_.end());
  // The dropped posts stay dropped even if the request below fails.
  if (outbox_.size() != before) SaveOutbox();
  // Not kept for later when the server is away: a reset that lands some day after new
  // unlocks would take those back too. The tester sees the failure and presses again.
  Request("DELETE", "/v1/achievements", "", [this, done](const HttpReply& r) {
    ServiceStatus s = StatusOf(r);
    if (s == ServiceStatus::Success)
      Log(LogLevel::Info, "achievements of " + std::to_string(playerId_) + " reset on the server");
    else
      Log(LogLevel::Warning, "the server's achievements were not reset: " + Describe(r));
    if (done) done(s);
  });
}

void RemoteGameService::LoadAchievements(std::function<void(ServiceStatus, std::vector<AchievementState>)> done) {
  if (!authenticated_) {
    Later([done] {
      if (done) done(ServiceStatus::AuthenticationError, {});
    });
    return;
  }
  Request("GET", "/v1/achievements", "", [done](const HttpReply& r) {
    std::vector<AchievementState> out;
    ServiceStatus s = StatusOf(r);
    Json j = ParseOr(r.body);
    if (s == ServiceStatus::Success && j.contains("achievements") && j["achievements"].is_array()) {
      for (const Json& a : j["achievements"]) {
        AchievementState st;
        st.id = StrField(a, "id");
        st.percent = NumField(a, "progress");
        // The percentage alone decides: at 100 updatedAt serves as the unlock time, at 99.5 the
        // achievement is locked with time 0.
        st.unlocked = st.percent >= 100;
        st.unlockedUnixMs = st.unlocked ? IntField(a, "updatedAt") : 0;
        out.push_back(st);
      }
    }
    if (done) done(s, out);
  });
}

// Makes one request for the top rows and a second for the player's own row if the first answer
// lacks it, so done may get one row more than asked for.
void RemoteGameService::LoadScores(const std::string& boardId, int count,
                                   std::function<void(ServiceStatus, std::vector<LeaderboardRow>)> done) {
  (void)boardId;  // the server keeps the one leaderboard
  if (!authenticated_) {
    Later([done] {
      if (done) done(ServiceStatus::AuthenticationError, {});
    });
    return;
  }
  // Used for both replies. It captures nothing, so it can be copied into callbacks that outlive
  // this call.
  auto rowsOf = [](const Json& j) {
    std::vector<LeaderboardRow> rows;
    if (!j.contains("rows") || !j["rows"].is_array()) return rows;
    for (const Json& r : j["rows"]) {
      LeaderboardRow row;
      row.rank = static_cast<int>(IntField(r, "rank"));
      row.playerId = std::to_string(IntField(r, "playerId"));
      row.name = StrField(r, "name");
      if (row.name.empty()) row.name = "Player " + row.playerId;
      row.score = IntField(r, "distance");
      row.isPlayer = r.value("you", false);
      rows.push_back(row);
    }
    return rows;
  };
  int n = std::clamp(count, 1, 100);
  Request("GET", "/v1/leaderboard/top?n=" + std::to_string(n), "", [this, done, rowsOf](const HttpReply& top) {
    ServiceStatus s = StatusOf(top);
    if (s != ServiceStatus::Success) {
      if (done) done(s, {});
      return;
    }
    std::vector<LeaderboardRow> rows = rowsOf(ParseOr(top.body));
    if (std::any_of(rows.begin(), rows.end(), [](const LeaderboardRow& r) { return r.isPlayer; })) {
      if (done) done(s, rows);
      return;
    }
    // The player's own row after the top ones, when it is not among them.
    Request("GET", "/v1/leaderboard/around?k=0", "", [done, rows, rowsOf](const HttpReply& around) mutable {
      // A failure here is not passed on: the top rows are already there, so done still gets
      // Success.
      if (StatusOf(around) == ServiceStatus::Success)
        for (const LeaderboardRow& r : rowsOf(ParseOr(around.body)))
          if (r.isPlayer) rows.push_back(r);
      if (done) done(ServiceStatus::Success, rows);
    });
  });
}

// ---- saved games ----------------------------------------------------------------------------

void RemoteGameService::FetchAllSavedGames(std::function<void(ServiceStatus, std::vector<SavedGameEntry>)> done) {
  if (!authenticated_ || !savedGames_) {
    Later([done] {
      if (done) done(ServiceStatus::AuthenticationError, {});
    });
    return;
  }
  Request("GET", std::string("/v1/saves/") + kSaveName, "", [done](const HttpReply& r) {
    std::vector<SavedGameEntry> out;
    // Having no save yet is normal for a new player, so this one 404 gives Success with an empty
    // list; StatusOf would call it BadInput.
    if (r.status == 404 && StrField(ParseOr(r.body), "error") == "no_save") {
      if (done) done(ServiceStatus::Success, out);
      return;
    }
    ServiceStatus s = StatusOf(r);
    if (s == ServiceStatus::Success) {
      Json j = ParseOr(r.body);
      SavedGameEntry e;
      e.filename = kSaveName;
      e.playedSeconds = NumField(j, "playedTime");
      e.lastModifiedUnixMs = IntField(j, "updatedAt");
      out.push_back(e);
    }
    if (done) done(s, out);
  });
}

void RemoteGameService::OpenSavedGame(const std::string& filename,
                                      std::function<void(ServiceStatus, SavedGameEntry)> done) {
  if (!authenticated_ || !savedGames_ || filename != kSaveName) {
    // A wrong name gives BadInput only if saves are usable at all; being signed out or having
    // saved games off takes precedence.
    ServiceStatus s = filename != kSaveName && authenticated_ && savedGames_ ? ServiceStatus::BadInput
                                                                             : ServiceStatus::AuthenticationError;
    Later([done, s] {
      if (done) done(s, {});
    });
    return;
  }
  Request("GET", std::string("/v1/saves/") + kSaveName, "", [this, filename, done](const HttpReply& r) {
    // The downloaded copy stays in memory under a token, where ReadSavedGame and CommitSavedGame
    // look it up. With no save on the server it is version 0 with empty data, so a first commit
    // works the same way.
    OpenEntry open{filename, 0, 0, ""};
    bool none = r.status == 404 && StrField(ParseOr(r.body), "error") == "no_save";
    ServiceStatus s = none ? ServiceStatus::Success : StatusOf(r);
    if (s != ServiceStatus::Success) {
      if (done) done(s, {});
      return;
    }
    SavedGameEntry e;
    e.filename = filename;
    e.isOpen = true;
    if (!none) {
      Json j = ParseOr(r.body);
      open.version = IntField(j, "version");
      open.playedSeconds = NumField(j, "playedTime");
      open.data = StrField(j, "data");
      e.playedSeconds = open.playedSeconds;
      e.lastModifiedUnixMs = IntField(j, "updatedAt");
    }
    // Numbers are not reused, so an entry already committed or cleared by SignOut cannot match a
    // later copy.
    e.openToken = nextOpenToken_++;
    open_[e.openToken] = std::move(open);
    if (done) done(ServiceStatus::Success, e);
  });
}

// Answers from the copy kept by OpenSavedGame, without a request, so the data is as it was when
// opened.
void RemoteGameService::ReadSavedGame(const SavedGameEntry& entry,
                                      std::function<void(ServiceStatus, std::string)> done) {
  auto it = open_.find(entry.openToken);
  ServiceStatus s = !authenticated_ ? ServiceStatus::AuthenticationError
                    : it == open_.end() || !entry.isOpen ? ServiceStatus::BadInput
                                                          : ServiceStatus::Success;
  // Copied now, because the open entry may be committed or cleared before the answer runs.
  std::string data = s == ServiceStatus::Success ? it->second.data : std::string();
  Later([done, s, data] {
    if (done) done(s, data);
  });
}

void RemoteGameService::CommitSavedGame(const SavedGameEntry& entry, const std::string& bytes,
                                        std::function<void(ServiceStatus, SavedGameEntry)> done) {
  auto it = open_.find(entry.openToken);
  if (!authenticated_ || it == open_.end() || !entry.isOpen) {
    ServiceStatus s = authenticated_ ? ServiceStatus::BadInput : ServiceStatus::AuthenticationError;
    Later([done, s] {
      if (done) done(s, {});
    });
    return;
  }
  // The commit uses up the opened copy whatever the outcome: a retry has to open the save again,
  // which also fetches the current version.
  OpenEntry open = std::move(it->second);
  open_.erase(it);
  // The copy's play: what the opened copy had, and what this device played since it last saved.
  double played = open.playedSeconds + playedSinceSync_;
  // With 3600 s in the opened copy and 120.5 s played here, 3720 is sent. baseVersion tells the
  // server which version this save started from.
  Json body = {{"data", bytes}, {"playedTime", static_cast<int64_t>(played)}, {"baseVersion", open.version}};
  Request("PUT", std::string("/v1/saves/") + kSaveName, body.dump(), [this, open, done](const HttpReply& r) {
    ServiceStatus s = StatusOf(r);
    SavedGameEntry e;
    e.filename = open.filename;
    if (s == ServiceStatus::Success) {
      Json j = ParseOr(r.body);
      e.playedSeconds = NumField(j, "playedTime");
      e.lastModifiedUnixMs = IntField(j, "updatedAt");
      // Cleared only on success; after a failure the time still counts toward the next commit.
      playedSinceSync_ = 0;
      if (StrField(j, "kept") == "stored")
        Log(LogLevel::Info, "another device's copy has the longer play; the server kept it");
    } else {
      Log(LogLevel::Warning, "saving the game failed: " + Describe(r));
    }
    if (done) done(s, e);
  });
}

}  // namespace sg::platform
