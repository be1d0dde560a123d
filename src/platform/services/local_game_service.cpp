/*
 * Plays the part of an online game service from JSON files on the device: sign-in, leaderboards,
 * achievements and saved games. Each request reads settings.json, which fixes its delay and
 * outcome, and is queued by Answer_; Update runs it once due, and only then are the files touched
 * and the completion called. Signing in sets authenticated_, which the other answers test as they
 * run. Saved games must also be opened first, since reading and committing need the token that
 * opening hands out. Store files go through ReadJsonFile and WriteJsonFile, while device.json
 * holds the device id and played time.
 */
#include "platform/services/local_game_service.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <cstring>
#include <random>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/small_sort.h"

namespace sg::platform {

namespace {

using Json = nlohmann::json;

// Lookups that read a wrong type as missing: the store files are ours, but a
// hand-edited or half-broken one must not stop the service.
std::string Str(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
double Num(const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return 0;
  double v = it->get<double>();
  return std::isfinite(v) ? v : 0;
}
int64_t Int(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

int64_t NowUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string RandomHex(int bytes) {
  std::random_device rd;
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    unsigned v = rd() & 0xFF;
    out += digits[v >> 4];
    out += digits[v & 15];
  }
  return out;
}

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits. One or two
// bytes left over are filled up with zero bits and marked with = signs: Man gives TWFu, Ma gives
// TWE= and M gives TQ==. Empty input gives an empty string.
std::string Base64Encode(const std::string& in) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or above would otherwise
    // spread its sign over the higher bits.
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += kB64[v & 63];
  }
  if (i + 1 == in.size()) {
    uint32_t v = uint8_t(in[i]) << 16;
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += kB64[v >> 18];
    out += kB64[(v >> 12) & 63];
    out += kB64[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

// Strict reverse of Base64Encode: the length must be a multiple of four, with no line breaks or
// other characters, and = only in the last two places of the last group. On false, out may already
// hold the bytes of earlier groups, so the caller must throw it away.
bool Base64Decode(const std::string& in, std::string& out) {
  out.clear();
  if (in.size() % 4 != 0) return false;
  auto value = [](char c) -> int {
    const char* p = std::strchr(kB64, c);
    return (c && p) ? static_cast<int>(p - kB64) : -1;
  };
  for (size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = in[i + k];
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else {
        if (pad) return false;
        v[k] = value(c);
        if (v[k] < 0) return false;
      }
    }
    uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    // For TQ== the digits are 19, 16, 0 and 0, so n is 5046272 and n >> 16 is 77, the letter M;
    // with pad at 2 the other two bytes are not written.
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(n & 0xFF);
  }
  return true;
}

// A missing key, a value that is no string and an unknown word all give the fallback, so a
// misspelt setting behaves as if it were not there.
LocalGameService::Answer ParseAnswer(const Json& j, const char* key, LocalGameService::Answer fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return fallback;
  const std::string v = it->get<std::string>();
  if (v == "ok") return LocalGameService::Answer::Ok;
  if (v == "fail") return LocalGameService::Answer::Fail;
  if (v == "timeout") return LocalGameService::Answer::TimeOut;
  if (v == "refuse") return LocalGameService::Answer::Refuse;
  return fallback;
}

// The status of a request that settings.json answers with `a`; a part of the service that is
// switched off (saved games not configured) fails like a broken one.
ServiceStatus RequestStatus(LocalGameService::Answer a, bool signedIn, bool enabled = true) {
  // The order decides which reason wins: a timeout comes before everything, then a failure set by
  // the file or a part switched off, and only then the missing sign-in. Refuse falls under
  // InternalError here.
  if (a == LocalGameService::Answer::TimeOut) return ServiceStatus::TimeOut;
  if (a != LocalGameService::Answer::Ok || !enabled) return ServiceStatus::InternalError;
  if (!signedIn) return ServiceStatus::AuthenticationError;
  return ServiceStatus::Success;
}

// Negative or non-finite numbers give the fallback and larger ones are cut to hi: with hi at 60,
// 90 becomes 60 and -1 the default.
double ParseSeconds(const Json& j, const char* key, double fallback, double hi) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_number()) return fallback;
  double v = it->get<double>();
  if (!std::isfinite(v) || v < 0) return fallback;
  return std::min(v, hi);
}

// Rivals already on the board when it is first made, so that ranks mean something
// on a device with one player. They never change.
struct Rival {
  const char* id;
  const char* name;
  int64_t score;
};
const Rival kRivals[] = {
    {"house-01", "Mina", 21400}, {"house-02", "Theo", 15250}, {"house-03", "Aiko", 9800},
    {"house-04", "Lucas", 6120}, {"house-05", "Sora", 3900},  {"house-06", "Ines", 2450},
    {"house-07", "Noah", 1300},  {"house-08", "Yuna", 640},   {"house-09", "Omar", 210},
};

}  // namespace

LocalGameService::LocalGameService(Options options)
    : options_(std::move(options)), alive_(std::make_shared<bool>(true)) {
  if (!options_.folder.empty() && options_.folder.back() == '/') options_.folder.pop_back();
  devicePath_ = options_.folder + "/device.json";
  deviceTmp_ = devicePath_ + ".tmp";
}

// Nothing is written here: the service may outlive the platform it syncs through
// (a process-wide owner is destroyed after the engine). Played time is kept at
// every commit and once a minute.
LocalGameService::~LocalGameService() {
  *alive_ = false;
  FlushFileWrites();  // the device file's outcome names this service
}

void LocalGameService::Log(LogLevel level, const std::string& text) const {
  if (options_.log) options_.log(level, "LocalGameService: " + text);
}

void LocalGameService::Sync() const {
  if (options_.syncFolder) options_.syncFolder();
}

// Runs for each request, so an edit takes effect at the next one without a restart. Keys that are
// missing or unusable keep their default, each by itself.
LocalGameService::Settings LocalGameService::ReadSettings() const {
  Settings s;
  std::optional<std::string> text = ReadFile(options_.folder + "/settings.json");
  if (!text) return s;
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    // The testers' own file: reported, left where it is, and the defaults used.
    Log(LogLevel::Warning, options_.folder + "/settings.json is not a JSON object; using the defaults");
    return s;
  }
  s.delaySeconds = ParseSeconds(j, "delay_seconds", s.delaySeconds, 60);
  s.lateSeconds = ParseSeconds(j, "late_seconds", s.lateSeconds, 600);
  s.timeoutSeconds = ParseSeconds(j, "timeout_seconds", s.timeoutSeconds, 600);
  s.signIn = ParseAnswer(j, "sign_in", s.signIn);
  // This is the common answer for the three kinds of request, and a key of its own overrides it:
  // with calls at fail and score at ok, only achievements and saved games fail. Turning down is
  // something a player does at sign-in, so as a common answer it becomes a plain failure.
  Answer calls = ParseAnswer(j, "calls", Answer::Ok);
  if (calls == Answer::Refuse) calls = Answer::Fail;
  s.score = ParseAnswer(j, "score", calls);
  s.achievements = ParseAnswer(j, "achievements", calls);
  s.savedGames = ParseAnswer(j, "saved_games", calls);
  if (auto it = j.find("conflict"); it != j.end() && it->is_boolean()) s.conflict = it->get<bool>();
  if (auto it = j.find("rivals"); it != j.end() && it->is_boolean()) s.rivals = it->get<bool>();
  if (auto it = j.find("player_name"); it != j.end() && it->is_string()) {
    std::string name = it->get<std::string>();
    bool printable = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    if (printable && !name.empty() && name.size() <= 40) s.playerName = name;
  }
  if (auto it = j.find("store_folder"); it != j.end() && it->is_string()) {
    std::string dir = it->get<std::string>();
    if (!dir.empty() && dir.front() == '/')
      s.storeFolder = dir;
    else
      Log(LogLevel::Warning, "store_folder must be an absolute path; using the default");
  }
  return s;
}

// Reads the settings again, so the folder is the one in force when an answer runs, even though the
// answer's outcome was fixed when the request was made. Trailing slashes go, but a lone / stays.
std::string LocalGameService::StoreFolder() const {
  Settings s = ReadSettings();
  std::string dir = s.storeFolder.empty() ? options_.folder + "/cloud" : s.storeFolder;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// A save name becomes a file name as it stands, so it may hold no slash, and the ban on a leading
// dot rules out .. and hidden files.
bool LocalGameService::IsValidSaveName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
  });
}

// ---- files -----------------------------------------------------------------------

void LocalGameService::KeepAside(const std::string& path, const std::string& reason) const {
  // Moves an unreadable file out of the way so that the next write does not replace it. The stamp
  // is UTC to the second; if that name is taken, -2, -3 and so on are tried until one is free,
  // which keeps files put aside earlier.
  std::time_t now = std::time(nullptr);
  char stamp[32] = "unknown";
  // Numbers only: the page's strftime is a few KB of script.
  if (const std::tm* t = std::gmtime(&now)) {
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                  t->tm_hour, t->tm_min, t->tm_sec);
  }
  std::string aside = path + ".unreadable-" + stamp;
  for (int n = 2; FileExists(aside); ++n) aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
  if (RenameFile(path, aside)) {
    Log(LogLevel::Warning, path + " cannot be read (" + reason + "); kept as " + aside + ", starting it empty");
    Sync();
  } else {
    Log(LogLevel::Error, path + " cannot be read (" + reason + ") and could not be moved to " + aside);
  }
}

// Returns the text only if it parses as a JSON object, so callers parse it again without checking.
// An empty string means there is no file or it could not be used, and callers take both as an
// empty store.
std::string LocalGameService::ReadJsonFile(const std::string& path) const {
  if (!FileExists(path)) return {};
  std::optional<std::string> text = ReadFile(path);
  if (!text) {
    KeepAside(path, "cannot open it");
    return {};
  }
  Json j = Json::parse(*text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    KeepAside(path, "not a JSON object");
    return {};
  }
  return *text;
}

bool LocalGameService::WriteJsonFile(const std::string& path, const std::string& text) const {
  size_t slash = path.rfind('/');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  std::string error;
  if (!WriteFileAtomic(path, text, &error)) {
    Log(LogLevel::Error, "cannot write " + path + ": " + error);
    return false;
  }
  Sync();
  return true;
}

void LocalGameService::LoadDevice() {
  std::string text = ReadJsonFile(devicePath_);
  if (!text.empty()) {
    Json j = Json::parse(text);
    if (auto it = j.find("deviceId"); it != j.end() && it->is_string()) deviceId_ = it->get<std::string>();
    if (auto it = j.find("playedSeconds"); it != j.end() && it->is_number()) {
      double v = it->get<double>();
      if (std::isfinite(v) && v >= 0) playedSeconds_ = v;
    }
  }
  if (deviceId_.empty()) {
    deviceId_ = "device-" + RandomHex(6);
    SaveDevice();
  }
  lastSavedPlayed_ = playedSeconds_;
}

void LocalGameService::DeviceWritten(void* self, const WriteResult& r) {
  if (!r.ok) static_cast<const LocalGameService*>(self)->Log(LogLevel::Error, "cannot write " + r.path + ": " + r.error);
}

// Once a minute of play, in a run's frames: natively the write leaves the frame (the
// engine's background writer), and the text is made without the heap.
void LocalGameService::SaveDevice() const {
  double played = std::floor(playedSeconds_ * 1000) / 1000;
  // Only printable ASCII without quotes or backslashes can be put between quotes as it is; any
  // other id takes the way through the JSON library, which does the escaping.
  bool plain = deviceId_.size() <= 64 && std::all_of(deviceId_.begin(), deviceId_.end(), [](char c) {
                 return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
               });
  struct stat st {};
  if (::stat(options_.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) MakeDirs(options_.folder);
  if (!plain || !std::isfinite(played)) {
    Json j = {{"version", 1}, {"deviceId", deviceId_}, {"playedSeconds", played}};
    if (WriteFileAtomicLater(devicePath_, j.dump(1), &DeviceWritten, const_cast<LocalGameService*>(this))) Sync();
    return;
  }
  // The text the JSON library writes for the same object (keys in order, one space of
  // indent, its own number format).
  char number[64];
  char* end = nlohmann::detail::to_chars(number, number + sizeof number, played);
  char text[256];
  int n = std::snprintf(text, sizeof text, "{\n \"deviceId\": \"%s\",\n \"playedSeconds\": %.*s,\n \"version\": 1\n}",
                        deviceId_.c_str(), static_cast<int>(end - number), number);
  // snprintf returns the length the whole text needs, so a result at or above the buffer's size
  // means it was cut, and half a JSON text must not be written.
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return;
  if (WriteFileAtomicLater(devicePath_, deviceTmp_, std::string_view(text, static_cast<size_t>(n)), &DeviceWritten,
                           const_cast<LocalGameService*>(this)))
    Sync();
}

// Reads the account or makes it, and writes the file only when something changed. A name from the
// settings wins over the stored one, and a generated name comes last; once stored, a name stays
// after the setting is removed. playerId_ and playerName_ are set only after any needed write has
// worked, so a failed sign-in leaves them as they were.
bool LocalGameService::EnsureAccount(const Settings& s) {
  std::string path = StoreFolder() + "/account.json";
  std::string text = ReadJsonFile(path);
  Json j = text.empty() ? Json::object() : Json::parse(text);
  std::string id = Str(j, "playerId");
  std::string name = Str(j, "displayName");
  bool changed = false;
  if (id.empty()) {
    id = "local-" + RandomHex(8);
    changed = true;
  }
  if (!s.playerName.empty() && s.playerName != name) {
    name = s.playerName;
    changed = true;
  }
  if (name.empty()) {
    // Four digits from the id, so two accounts read apart on one board.
    unsigned n = static_cast<unsigned>(std::hash<std::string>{}(id) % 9000 + 1000);
    name = "Glider " + std::to_string(n);
    changed = true;
  }
  if (changed) {
    Json out = {{"version", 1}, {"playerId", id}, {"displayName", name}};
    if (!WriteJsonFile(path, out.dump(1))) return false;
  }
  playerId_ = id;
  playerName_ = name;
  return true;
}

// ---- answers ------------------------------------------------------------------------

void LocalGameService::Answer_(const Settings& s, Answer a, std::function<void()> run) {
  // The whole request, with its checks and file changes, sits in run and happens when it falls
  // due, not when it was asked. A timeout waits timeoutSeconds alone; with a delay of 0.5 and a
  // late time of 2, the other answers wait 2.5. The sequence number and the Update count let
  // Update settle equal due times and hold back answers that would come too early.
  double wait = a == Answer::TimeOut ? s.timeoutSeconds : s.delaySeconds + s.lateSeconds;
  pending_.push_back({now_ + wait, nextSeq_++, updates_, std::move(run)});
}

void LocalGameService::Initialize(bool savedGames) {
  // May be called again to switch saved games on or off; the device file is read only the first
  // time.
  savedGames_ = savedGames;
  if (!started_) {
    started_ = true;
    MakeDirs(options_.folder);
    LoadDevice();
  }
  Log(LogLevel::Info, std::string("ready, saved games ") + (savedGames ? "on" : "off") + ", store " + StoreFolder());
}

void LocalGameService::Update(double nowSeconds) {
  if (updates_ > 0 && nowSeconds > now_) {
    // Played time counts while the game runs; a long gap (the device asleep) counts one second.
    playedSeconds_ += std::min(nowSeconds - now_, 1.0);
    if (started_ && playedSeconds_ - lastSavedPlayed_ >= 60) {
      lastSavedPlayed_ = playedSeconds_;
      SaveDevice();
    }
  }
  // Requests made before the first Update had no clock: their delays start now.
  if (updates_ == 0)
    for (Pending& p : pending_) p.due += nowSeconds - now_;
  now_ = std::max(now_, nowSeconds);
  ++updates_;
  // A completion may destroy this service. The local copy keeps the flag itself alive, so it can
  // be read after run returns; without that check the loop would go on with freed members.
  std::shared_ptr<bool> alive = alive_;
  // Earliest due first; answers asked during this Update wait for the next one.
  while (true) {
    auto best = pending_.end();
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      // A request may come in the frame's own Update before ours: one more Update makes
      // sure its answer lands on a later frame.
      if (it->frame + 1 >= updates_) continue;
      if (it->due > now_) continue;
      if (best == pending_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
    }
    if (best == pending_.end()) break;
    // Taken out of the queue before it runs: run may add requests, which can invalidate best. For
    // the same reason the search starts from the beginning each time.
    std::function<void()> run = std::move(best->run);
    pending_.erase(best);
    run();
    if (!*alive) return;
  }
}

// ---- the player -------------------------------------------------------------------------

void LocalGameService::Authenticate(std::function<void(bool)> done) {
  // A player already signed in gets Ok whatever sign_in says, after the same delay. EnsureAccount
  // still runs, so a player_name changed in the settings is picked up without signing out.
  Settings s = ReadSettings();
  Answer a = authenticated_ ? Answer::Ok : s.signIn;
  Answer_(s, a, [this, a, s, done = std::move(done)] {
    bool ok = false;
    switch (a) {
      case Answer::Ok:
        ok = EnsureAccount(s);
        if (ok) {
          authenticated_ = true;
          Log(LogLevel::Info, "signed in as " + playerName_ + " (" + playerId_ + ")");
        }
        break;
      case Answer::Refuse:
        Log(LogLevel::Info, "the player turned the sign-in down");
        break;
      case Answer::Fail:
        Log(LogLevel::Info, "sign-in failed (settings)");
        break;
      case Answer::TimeOut:
        Log(LogLevel::Info, "sign-in timed out");
        break;
    }
    if (done) done(ok);
  });
}

void LocalGameService::SignOut() {
  if (authenticated_) Log(LogLevel::Info, "signed out " + playerId_);
  // Waiting requests are not cancelled; they look at authenticated_ when they run, and fail if
  // nobody is signed in by then. Clearing openEntries_ makes the tokens handed out so far useless,
  // so a save must be opened again after the next sign-in.
  authenticated_ = false;
  openEntries_.clear();
}

// ---- leaderboard and achievements --------------------------------------------------------

void LocalGameService::ReportScore(int64_t score, const std::string& boardId, std::function<void(bool)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.score, [this, s, score, boardId, done = std::move(done)] {
    bool ok = false;
    // The sign-in is tested when the answer runs, so one that completes while the report waits
    // still counts. An empty board id or a negative score is answered with false and leaves the
    // file alone.
    if (s.score == Answer::Ok && authenticated_ && !boardId.empty() && score >= 0) {
      std::string path = StoreFolder() + "/leaderboard.json";
      std::string text = ReadJsonFile(path);
      Json j = text.empty() ? Json::object() : Json::parse(text);
      if (!j.contains("boards") || !j["boards"].is_object()) j["boards"] = Json::object();
      Json& board = j["boards"][boardId];
      if (!board.is_array()) {
        // Rivals are written only when the board is first made, so switching the setting later
        // does not alter an existing board.
        board = Json::array();
        if (s.rivals)
          for (const Rival& r : kRivals)
            board.push_back({{"playerId", r.id}, {"name", r.name}, {"score", r.score}, {"updatedUnixMs", 0}});
      }
      bool found = false;
      for (Json& row : board) {
        if (!row.is_object() || Str(row, "playerId") != playerId_) continue;
        found = true;
        row["name"] = playerName_;
        // Only a higher score is stored. With 500 on the board, 400 changes just the name, and
        // another 500 keeps the old time and with it the place among equal scores.
        if (score > Int(row, "score")) {
          row["score"] = score;
          row["updatedUnixMs"] = NowUnixMs();
        }
      }
      if (!found)
        board.push_back({{"playerId", playerId_}, {"name", playerName_}, {"score", score}, {"updatedUnixMs", NowUnixMs()}});
      j["version"] = 1;
      ok = WriteJsonFile(path, j.dump(1));
    }
    if (done) done(ok);
  });
}

void LocalGameService::ReportProgress(const std::string& achievementId, double percent, std::function<void(bool)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.achievements, [this, s, achievementId, percent, done = std::move(done)] {
    bool ok = false;
    if (s.achievements == Answer::Ok && authenticated_ && !achievementId.empty() && std::isfinite(percent)) {
      std::string path = StoreFolder() + "/achievements.json";
      std::string text = ReadJsonFile(path);
      Json j = text.empty() ? Json::object() : Json::parse(text);
      if (!j.contains("achievements") || !j["achievements"].is_object()) j["achievements"] = Json::object();
      Json& a = j["achievements"][achievementId];
      if (!a.is_object()) a = {{"percent", 0.0}, {"unlockedUnixMs", 0}};
      double p = std::clamp(percent, 0.0, 100.0);
      // Progress does not go back: after 40, a report of 25 leaves 40. The unlock time is set
      // once, when 100 is reported with no time stored, so later reports of 100 do not unlock it
      // again.
      if (p > Num(a, "percent")) a["percent"] = p;
      const bool newlyUnlocked = p >= 100 && Int(a, "unlockedUnixMs") == 0;
      if (newlyUnlocked) {
        a["unlockedUnixMs"] = NowUnixMs();
        Log(LogLevel::Info, "achievement " + achievementId + " unlocked");
      }
      j["version"] = 1;
      ok = WriteJsonFile(path, j.dump(1));
      // Told only once the unlock is written, so after a failed write a later report of 100 can
      // still announce it.
      if (ok && newlyUnlocked) NotifyAchievementUnlocked(achievementId);
    }
    if (done) done(ok);
  });
}

void LocalGameService::ResetAchievements(std::function<void(ServiceStatus)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.achievements, [this, s, done = std::move(done)] {
    ServiceStatus status = RequestStatus(s.achievements, authenticated_);
    if (status == ServiceStatus::Success) {
      // Replaced as a whole (written aside and renamed): a crash leaves the old list or
      // the empty one, never half of each.
      std::string path = StoreFolder() + "/achievements.json";
      // With no file there is nothing to reset, and the request succeeds without writing one.
      if (FileExists(path)) {
        Json j = {{"version", 1}, {"achievements", Json::object()}};
        if (!WriteJsonFile(path, j.dump(1))) status = ServiceStatus::InternalError;
      }
      if (status == ServiceStatus::Success) Log(LogLevel::Info, "achievements of " + playerId_ + " reset");
    }
    if (done) done(status);
  });
}

void LocalGameService::LoadAchievements(std::function<void(ServiceStatus, std::vector<AchievementState>)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.achievements, [this, s, done = std::move(done)] {
    std::vector<AchievementState> list;
    ServiceStatus status = RequestStatus(s.achievements, authenticated_);
    if (status == ServiceStatus::Success) {
      std::string text = ReadJsonFile(StoreFolder() + "/achievements.json");
      Json j = text.empty() ? Json::object() : Json::parse(text);
      auto it = j.find("achievements");
      if (it != j.end() && it->is_object())
        for (auto& [id, a] : it->items()) {
          if (!a.is_object()) continue;
          AchievementState st;
          st.id = id;
          st.percent = Num(a, "percent");
          st.unlockedUnixMs = Int(a, "unlockedUnixMs");
          // The stored time decides, not the percentage: an entry at 100 with no time counts as
          // locked.
          st.unlocked = st.unlockedUnixMs != 0;
          list.push_back(st);
        }
    }
    if (done) done(status, std::move(list));
  });
}

void LocalGameService::LoadScores(const std::string& boardId, int count,
                                  std::function<void(ServiceStatus, std::vector<LeaderboardRow>)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.score, [this, s, boardId, count, done = std::move(done)] {
    std::vector<LeaderboardRow> rows;
    ServiceStatus status = RequestStatus(s.score, authenticated_);
    if (status == ServiceStatus::Success && boardId.empty()) status = ServiceStatus::BadInput;
    if (status == ServiceStatus::Success) {
      std::string text = ReadJsonFile(StoreFolder() + "/leaderboard.json");
      Json j = text.empty() ? Json::object() : Json::parse(text);
      struct Row {
        LeaderboardRow row;
        int64_t updated;
      };
      std::vector<Row> all;
      const Json* board = nullptr;
      if (auto b = j.find("boards"); b != j.end() && b->is_object())
        if (auto it = b->find(boardId); it != b->end() && it->is_array()) board = &*it;
      if (board) {
        for (const Json& r : *board) {
          if (!r.is_object() || !r.contains("score") || !r["score"].is_number_integer()) continue;
          Row row;
          row.row.playerId = Str(r, "playerId");
          row.row.name = Str(r, "name");
          row.row.score = r["score"].get<int64_t>();
          row.row.isPlayer = row.row.playerId == playerId_;
          row.updated = Int(r, "updatedUnixMs");
          all.push_back(row);
        }
      } else if (s.rivals) {
        for (const Rival& r : kRivals) all.push_back({{0, r.id, r.name, r.score, false}, 0});
      }
      // Higher first; the earlier of two equal scores ranks first.
      SmallStableSort(all.begin(), all.end(), [](const Row& a, const Row& b) {
        // Rivals carry time 0, so a player whose score equals a rival's is placed below: with 3900
        // each, the rival comes first.
        return a.row.score != b.row.score ? a.row.score > b.row.score : a.updated < b.updated;
      });
      for (size_t i = 0; i < all.size(); ++i) all[i].row.rank = static_cast<int>(i) + 1;
      // The player's own row is added even beyond count: with count 3 and the player in seventh
      // place, the rows are 1, 2, 3 and 7. A count of zero or less gives the player's row alone.
      for (const Row& r : all)
        if (static_cast<int>(rows.size()) < std::max(count, 0) || r.row.isPlayer) rows.push_back(r.row);
    }
    if (done) done(status, std::move(rows));
  });
}

// ---- saved games ---------------------------------------------------------------------------

namespace {

// One device's version of a save. After commits made with the conflict setting on, a file can hold
// several, until OpenSavedGame settles them.
struct Copy {
  std::string data;  // Base64 of the bytes
  double playedSeconds = 0;
  int64_t modifiedUnixMs = 0;
  std::string device;
};

// Copies without text data are skipped, while a missing time or device name only reads as 0 or
// empty. Whether the data is proper Base64 comes out later, in ReadSavedGame.
std::vector<Copy> ReadCopies(const Json& j) {
  std::vector<Copy> out;
  auto it = j.find("copies");
  if (it == j.end() || !it->is_array()) return out;
  for (const Json& c : *it) {
    if (!c.is_object() || !c.contains("data") || !c["data"].is_string()) continue;
    Copy copy;
    copy.data = c["data"].get<std::string>();
    copy.playedSeconds = Num(c, "playedSeconds");
    copy.modifiedUnixMs = Int(c, "modifiedUnixMs");
    copy.device = Str(c, "device");
    out.push_back(copy);
  }
  return out;
}

Json WriteCopies(const std::string& filename, const std::vector<Copy>& copies) {
  Json list = Json::array();
  for (const Copy& c : copies)
    list.push_back({{"data", c.data},
                    {"playedSeconds", c.playedSeconds},
                    {"modifiedUnixMs", c.modifiedUnixMs},
                    {"device", c.device}});
  return {{"version", 1}, {"filename", filename}, {"copies", list}};
}

}  // namespace

void LocalGameService::FetchAllSavedGames(std::function<void(ServiceStatus, std::vector<SavedGameEntry>)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.savedGames, [this, s, done = std::move(done)] {
    std::vector<SavedGameEntry> list;
    ServiceStatus status = RequestStatus(s.savedGames, authenticated_, savedGames_);
    if (status == ServiceStatus::Success) {
      std::string dir = StoreFolder() + "/saves";
      std::vector<std::string> names = ListDir(dir);
      std::sort(names.begin(), names.end());
      for (const std::string& file : names) {
        // Files moved aside by KeepAside end in a stamp, not in .json, so they do not show up as
        // saves. The size test leaves out a bare .json with no name before it.
        if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".json") != 0) continue;
        std::string name = file.substr(0, file.size() - 5);
        if (!IsValidSaveName(name)) continue;
        std::string text = ReadJsonFile(dir + "/" + file);
        if (text.empty()) continue;
        std::vector<Copy> copies = ReadCopies(Json::parse(text));
        if (copies.empty()) continue;
        SavedGameEntry e;
        e.filename = name;
        for (const Copy& c : copies) {
          // The two values may come from different copies: 300 s modified at 1000 and 120 s
          // modified at 2000 are listed as 300 and 2000. Listing does not settle the conflict;
          // opening does, and then shows the winner's own pair.
          e.playedSeconds = std::max(e.playedSeconds, c.playedSeconds);
          e.lastModifiedUnixMs = std::max(e.lastModifiedUnixMs, c.modifiedUnixMs);
        }
        list.push_back(e);
      }
    }
    if (done) done(status, std::move(list));
  });
}

void LocalGameService::OpenSavedGame(const std::string& filename,
                                     std::function<void(ServiceStatus, SavedGameEntry)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.savedGames, [this, s, filename, done = std::move(done)] {
    SavedGameEntry e;
    e.filename = filename;
    ServiceStatus status = RequestStatus(s.savedGames, authenticated_, savedGames_);
    if (status == ServiceStatus::Success && !IsValidSaveName(filename)) status = ServiceStatus::BadInput;
    if (status == ServiceStatus::Success) {
      std::string path = StoreFolder() + "/saves/" + filename + ".json";
      std::string text = ReadJsonFile(path);
      std::vector<Copy> copies = text.empty() ? std::vector<Copy>{} : ReadCopies(Json::parse(text));
      if (copies.size() > 1) {
        // Copies from devices that saved without seeing each other: the one played longest
        // wins (the later of two equal ones), the others are dropped.
        auto best = std::max_element(copies.begin(), copies.end(), [](const Copy& a, const Copy& b) {
          return a.playedSeconds != b.playedSeconds ? a.playedSeconds < b.playedSeconds
                                                    : a.modifiedUnixMs < b.modifiedUnixMs;
        });
        // Copied out because the assignment to copies below replaces the elements that best points
        // into. The settled file must be written before the entry is opened; if that fails, so
        // does the open.
        Copy winner = *best;
        Log(LogLevel::Info, filename + " had " + std::to_string(copies.size()) +
                                " copies in conflict; kept the one with the longest played time (" +
                                std::to_string(static_cast<long long>(winner.playedSeconds)) + " s, " +
                                winner.device + ")");
        copies = {winner};
        if (!WriteJsonFile(path, WriteCopies(filename, copies).dump(1))) status = ServiceStatus::InternalError;
      }
      if (status == ServiceStatus::Success) {
        // A save with no file yet still opens, with both values left as they were, so a first
        // commit can create it.
        if (!copies.empty()) {
          e.playedSeconds = copies.front().playedSeconds;
          e.lastModifiedUnixMs = copies.front().modifiedUnixMs;
        }
        e.isOpen = true;
        // Read and commit accept an entry only if its token is listed here under the same
        // filename, so an entry taken from the list or left over from an earlier commit gets
        // BadInput.
        e.openToken = nextOpenToken_++;
        openEntries_[e.openToken] = filename;
      }
    }
    if (done) done(status, e);
  });
}

void LocalGameService::ReadSavedGame(const SavedGameEntry& entry, std::function<void(ServiceStatus, std::string)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.savedGames, [this, s, entry, done = std::move(done)] {
    std::string bytes;
    ServiceStatus status = RequestStatus(s.savedGames, authenticated_, savedGames_);
    auto open = openEntries_.find(entry.openToken);
    if (status == ServiceStatus::Success && (!entry.isOpen || open == openEntries_.end() || open->second != entry.filename))
      status = ServiceStatus::BadInput;
    // A save that was opened but has no file reads as empty bytes with Success. Reading leaves the
    // token in place, so the same entry can still be committed.
    if (status == ServiceStatus::Success) {
      std::string path = StoreFolder() + "/saves/" + entry.filename + ".json";
      std::string text = ReadJsonFile(path);
      std::vector<Copy> copies = text.empty() ? std::vector<Copy>{} : ReadCopies(Json::parse(text));
      if (!copies.empty() && !Base64Decode(copies.front().data, bytes)) {
        KeepAside(path, "its data is not Base64");
        bytes.clear();
        status = ServiceStatus::InternalError;
      }
    }
    if (done) done(status, std::move(bytes));
  });
}

void LocalGameService::CommitSavedGame(const SavedGameEntry& entry, const std::string& bytes,
                                       std::function<void(ServiceStatus, SavedGameEntry)> done) {
  Settings s = ReadSettings();
  Answer_(s, s.savedGames, [this, s, entry, bytes, done = std::move(done)] {
    SavedGameEntry out = entry;
    ServiceStatus status = RequestStatus(s.savedGames, authenticated_, savedGames_);
    auto open = openEntries_.find(entry.openToken);
    if (status == ServiceStatus::Success && (!entry.isOpen || open == openEntries_.end() || open->second != entry.filename))
      status = ServiceStatus::BadInput;
    if (status == ServiceStatus::Success) {
      // A token is good for one commit and is used up before the write, so after a failed write
      // too the save has to be opened again.
      openEntries_.erase(open);
      std::string path = StoreFolder() + "/saves/" + entry.filename + ".json";
      // Without the conflict setting the list starts empty, so the new copy replaces whatever the
      // file held. With it, a file of one copy holds two afterwards.
      std::vector<Copy> copies;
      if (s.conflict) {
        // As if this device saved while it could not see the others: its copy joins
        // them and the next open settles which one stays.
        std::string text = ReadJsonFile(path);
        if (!text.empty()) copies = ReadCopies(Json::parse(text));
      }
      Copy c;
      c.data = Base64Encode(bytes);
      // The figure is this device's running total, cut to whole milliseconds, so 12.34567 becomes
      // 12.345; SaveDevice below puts the same figure in device.json.
      c.playedSeconds = std::floor(playedSeconds_ * 1000) / 1000;
      c.modifiedUnixMs = NowUnixMs();
      c.device = deviceId_;
      copies.push_back(c);
      SaveDevice();
      if (WriteJsonFile(path, WriteCopies(entry.filename, copies).dump(1))) {
        out.isOpen = false;
        out.playedSeconds = c.playedSeconds;
        out.lastModifiedUnixMs = c.modifiedUnixMs;
      } else {
        status = ServiceStatus::InternalError;
      }
    }
    if (done) done(status, out);
  });
}

}  // namespace sg::platform
