/*
 * Turns the game's record into encrypted JSON and back, for the save on disk and for the copy in
 * the cloud. One live record sits behind Data(); saving runs it through ToJson and encryption, and
 * loading decrypts and merges the text into it with FromJson. The field table drives both
 * directions, so a plain member is stored and read by having a row there. A local save that cannot
 * be used is renamed rather than overwritten, while a cloud copy is first built as a separate
 * record that becomes live only through Load(file).
 */
#include "game/persistence/GameSaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>
#include <variant>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "platform/files.h"

namespace sg {

namespace {

using Json = nlohmann::json;

using FieldPtr = std::variant<bool GameSaveFile::*, int GameSaveFile::*, CheckedInt GameSaveFile::*,
                              int64_t GameSaveFile::*, float GameSaveFile::*>;

// One stored member: its JSON name and where it lives in the record. The type held by the variant
// decides how ToJson and FromJson treat the value. The name is part of the save format: after a
// rename, FromJson no longer finds the value in existing saves and keeps the current one.
struct Field {
  const char* name;
  FieldPtr ptr;
};

using G = GameSaveFile;
// Declaration order is the stored member order.
const Field kFields[] = {
    {"isReadTutorial", &G::isReadTutorial},
    {"boosterCount", &G::boosterCount},
    {"boosterTotalCount", &G::boosterTotalCount},
    {"purchasedBooster", &G::purchasedBooster},
    {"boosterMode", &G::boosterMode},
    {"bestScore", &G::bestScore},
    {"playCount", &G::playCount},
    {"randomRewardPlayCount", &G::randomRewardPlayCount},
    {"facebookRewardUtcTick", &G::facebookRewardUtcTick},
    {"currentAvatarUnlockTID", &G::currentAvatarUnlockTID},
    {"currentAvatarUnlockMissionValue", &G::currentAvatarUnlockMissionValue},
    {"currentAvatarUnlockMissionValue2", &G::currentAvatarUnlockMissionValue2},
    {"currentAvatarUnlockMissionValue3", &G::currentAvatarUnlockMissionValue3},
    {"currentAvatarTID", &G::currentAvatarTID},
    {"currentDifficulty", &G::currentDifficulty},
    {"gemCount", &G::gemCount},
    {"totalPlaytimeSecond", &G::totalPlaytimeSecond},
    {"totalPlaytimeHour", &G::totalPlaytimeHour},
    {"countLaunchApp", &G::countLaunchApp},
    {"crossPromotionRewardCount", &G::crossPromotionRewardCount},
    {"crossPromotionDateTicks", &G::crossPromotionDateTicks},
    {"crossPromotionRewardUtcTicks", &G::crossPromotionRewardUtcTicks},
    {"interstitialADImpressionDateTick", &G::interstitialADImpressionDateTick},
    {"rewardADImpressionDateTick", &G::rewardADImpressionDateTick},
    {"interstitialADImpressionDateCount", &G::interstitialADImpressionDateCount},
    {"rewardADImpressionDateCount", &G::rewardADImpressionDateCount},
};

// The double whose shortest text is the float's shortest text, so that 0.1f
// is stored as 0.1 and reads back as the same float.
double FloatForJson(float f) {
  if (!std::isfinite(f)) return 0.0;  // JSON has no infinities; never stored by the game
  char buf[32];
  // Takes the fewest digits that still give the same float; nine are enough for every finite
  // float. 16777216 becomes 16777200 with six digits and 16777220 with seven, so it is taken at
  // eight.
  for (int precision = 6; precision <= 9; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(f));
    double d = std::strtod(buf, nullptr);
    if (static_cast<float>(d) == f) return d;
  }
  return static_cast<double>(f);
}

// Accepts a whole number between lo and hi however the JSON spells it: 5 and 5.0 both give 5,
// while 5.5 and "5" are refused. On failure out keeps its value.
bool ReadInt64(const Json& v, int64_t lo, int64_t hi, int64_t& out) {
  if (v.is_number_integer()) {
    // The parser holds non-negative integers as unsigned, and one above int64's range would turn
    // negative if read as signed, so it is compared unsigned first. lo needs no check here because
    // both callers pass a negative one.
    if (v.is_number_unsigned()) {
      uint64_t u = v.get<uint64_t>();
      if (u > static_cast<uint64_t>(hi)) return false;
      out = static_cast<int64_t>(u);
      return true;
    }
    int64_t s = v.get<int64_t>();
    if (s < lo || s > hi) return false;
    out = s;
    return true;
  }
  if (v.is_number_float()) {
    // int64's maximum has no exact double and rounds up to 2^63, so comparing with hi alone would
    // let 2^63 through to a cast that cannot hold it. That is why the bound is also written out.
    double d = v.get<double>();
    // 2^63 is the first double past int64's range.
    if (!std::isfinite(d) || d != std::floor(d) || d < static_cast<double>(lo) || d >= 9223372036854775808.0 ||
        d > static_cast<double>(hi))
      return false;
    out = static_cast<int64_t>(d);
    return true;
  }
  return false;
}

// Goes through the 64-bit reader so that a number such as 3000000000 is refused instead of
// wrapping to a negative int.
bool ReadInt(const Json& v, int& out) {
  int64_t x = 0;
  if (!ReadInt64(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), x)) return false;
  out = static_cast<int>(x);
  return true;
}

// Whole numbers are accepted too. A value beyond float's range, such as 1e39, is infinite after
// the cast and is refused, leaving out as it was.
bool ReadFloat(const Json& v, float& out) {
  if (!v.is_number()) return false;
  double d = v.get<double>();
  float f = static_cast<float>(d);
  if (!std::isfinite(f)) return false;
  out = f;
  return true;
}

// A missing member keeps the entry's default, but one of the wrong type fails the whole entry. The
// entry may be partly filled by then, so the caller must drop it on false.
bool ReadShopEntry(const Json& j, AvatarShopSaveData& e) {
  if (!j.is_object()) return false;
  bool ok = true;
  auto it = j.find("tid");
  if (it != j.end()) ok &= ReadInt(*it, e.tid);
  it = j.find("puchaseCompleteByGem");
  if (it != j.end()) {
    if (it->is_boolean())
      e.puchaseCompleteByGem = it->get<bool>();
    else
      ok = false;
  }
  it = j.find("missionValue");
  if (it != j.end()) ok &= ReadFloat(*it, e.missionValue);
  it = j.find("missionValue2");
  if (it != j.end()) ok &= ReadFloat(*it, e.missionValue2);
  it = j.find("missionValue3");
  if (it != j.end()) ok &= ReadFloat(*it, e.missionValue3);
  return ok;
}

// Holds the one live record, empty until Data() or ResetGameData fills it.
std::unique_ptr<GameSaveFile>& Slot() {
  static std::unique_ptr<GameSaveFile> data;
  return data;
}

// The copies of `path` kept aside, oldest first, each with its number within its
// second (1 for the first one of that second).
std::vector<std::pair<std::string, long>> KeptCopies(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".unreadable-";
  std::vector<std::pair<std::string, long>> copies;
  for (const std::string& name : platform::ListDir(dir)) {
    if (name.rfind(prefix, 0) != 0) continue;
    std::string rest = name.substr(prefix.size());
    // In "YYYYMMDD-HHMMSS-2" the date's dash is at index 8, so a search from 9 finds the one
    // before the number, at 15. Without a second dash the copy is the first of its second.
    size_t dash = rest.find('-', 9);  // past the date's own dash
    long n = dash == std::string::npos ? 1 : std::strtol(rest.c_str() + dash + 1, nullptr, 10);
    copies.emplace_back(dir + "/" + name, n);
  }
  // Cuts the stamp out of a full path, without the number: the folder, its slash and the prefix
  // are skipped first.
  auto stampOf = [&](const std::string& full) {
    std::string rest = full.substr(dir.size() + 1 + prefix.size());
    return rest.substr(0, rest.find('-', 9));
  };
  // The fixed-width stamps sort by time as plain text. The number is compared as a number, since
  // as text "-10" would come before "-2".
  std::sort(copies.begin(), copies.end(), [&](const auto& a, const auto& b) {
    return std::make_pair(stampOf(a.first), a.second) < std::make_pair(stampOf(b.first), b.second);
  });
  return copies;
}

// Copies kept aside beyond the newest few are of no more use: a save that keeps
// failing would otherwise add one per start, forever.
void DropOldCopies(const std::string& path) {
  // The list is oldest first, so removal starts at the front. Adding to i instead of subtracting
  // from size() avoids an unsigned wrap when there are fewer copies than the limit; with a limit
  // of 3 and 5 copies, the first two go.
  auto copies = KeptCopies(path);
  for (size_t i = 0; i + GameSaveFile::kKeptUnreadableCopies < copies.size(); ++i)
    if (platform::RemoveFile(copies[i].first)) Log::Info("GameSaveFile: removed the old copy " + copies[i].first);
}

// Moves an unreadable save out of the way under a name of its own, so that the
// next save does not overwrite it and nothing is lost.
void KeepAside(const std::string& path, const std::string& reason) {
  std::time_t now = std::time(nullptr);
  char stamp[32] = "unknown";
  // Numbers only: the page's strftime is a few KB of script.
  if (const std::tm* t = std::gmtime(&now)) {
    // The zero-padded widths matter: KeptCopies relies on them to find the number and to sort by
    // time.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                  t->tm_hour, t->tm_min, t->tm_sec);
  }
  // A copy of the same second gets a number above every one kept, so that the
  // names keep their order when old copies are removed.
  std::string aside = path + ".unreadable-" + stamp;
  for (int n = 2; platform::FileExists(aside); ++n) aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
  // A free name is not enough. If the unnumbered copy was already removed and "-2" and "-3"
  // remain, the free unnumbered name would sort as the oldest and be the next to go; the highest
  // number, 3, gives "-4" instead.
  long highest = 0;
  for (const auto& [name, n] : KeptCopies(path))
    if (name.find(stamp) != std::string::npos) highest = std::max(highest, n);
  if (highest > 0) aside = path + ".unreadable-" + stamp + "-" + std::to_string(highest + 1);
  if (platform::RenameFile(path, aside)) {
    Log::Warning("GameSaveFile: " + path + " cannot be used (" + reason + "); kept as " + aside +
                 ", going on with the current values");
    // Old copies go only once the new one is in place, and the sync comes last so that it follows
    // both the rename and the removals.
    DropOldCopies(path);
    Application::SyncDataFolder();
  } else {
    Log::Error("GameSaveFile: " + path + " cannot be used (" + reason + ") and could not be moved to " + aside);
  }
}

// A cloud copy replaces the whole local record, so it must be one: an object
// that carries the members the cloud panel summarizes, each a number. (Other
// members may be missing: older records lack newer ones.)
bool LooksLikeRecord(const std::string& json, std::string* error) {
  // Parsing with exceptions off reports bad syntax as a discarded value.
  Json j = Json::parse(json, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  // FromJson alone would accept "{}" and leave a record full of defaults, which could then replace
  // real progress; these members are what rules that out.
  for (const char* member : {"bestScore", "gemCount", "currentAvatarUnlockTID"}) {
    auto it = j.find(member);
    if (it == j.end() || !it->is_number()) {
      if (error) *error = std::string("no usable ") + member;
      return false;
    }
  }
  return true;
}

void StoreEncrypted(const std::string& json) {
  std::string key = PublicMethod::SaveKey();
  if (key.empty()) return;  // said by SaveKey; the file on disk stays as it is
  std::string cipher, error;
  // When encryption fails nothing is written, so the previous save stays on disk.
  if (!PublicMethod::TryEncrypt(json, key, cipher, &error)) {
    Log::Error(std::string("GameSaveFile: not saved, ") + error);
    return;
  }
  SaveFile::SavePDP(cipher, GameSaveFile::FILENAME);
}

}  // namespace

// Creates a record with default values on first use, so callers can ask for it before Load has
// run.
GameSaveFile& GameSaveFile::Data() {
  auto& slot = Slot();
  if (!slot) slot = std::make_unique<GameSaveFile>();
  return *slot;
}

// Written by hand in the stored member order: an order-keeping JSON type would be a second
// copy of the JSON code in the page. Each value goes through Json, so it is escaped as before.
std::string GameSaveFile::ToJson() const {
  // add(object, key, value) appends one member to an object's text still missing its '}'.
  auto add = [](std::string& o, std::string_view key, const Json& v) {
    // The text starts as "{", so a length above 1 means a member is already there and a comma is
    // due.
    if (o.size() > 1) o += ',';
    o += Json(key).dump() + ':' + v.dump();
  };
  std::string out = "{";
  for (const Field& f : kFields) {
    // A CheckedInt is written as its plain value, never its masked copies, since the masks differ
    // from run to run. Floats take their shortest form.
    std::visit(
        [&](auto ptr) {
          using T = std::remove_cvref_t<decltype(this->*ptr)>;
          if constexpr (std::is_same_v<T, float>)
            add(out, f.name, FloatForJson(this->*ptr));
          else if constexpr (std::is_same_v<T, CheckedInt>)
            add(out, f.name, (this->*ptr).Get());
          else
            add(out, f.name, this->*ptr);
        },
        f.ptr);
  }
  out += std::string(out.size() > 1 ? "," : "") + "\"avatarShopList\":[";
  for (size_t i = 0; i < avatarShopList.size(); ++i) {
    const AvatarShopSaveData& e = avatarShopList[i];
    std::string item = "{";
    // These names must match the ones ReadShopEntry looks up letter for letter,
    // "puchaseCompleteByGem" included, or the value is passed over when read back.
    add(item, "tid", e.tid);
    add(item, "puchaseCompleteByGem", e.puchaseCompleteByGem);
    add(item, "missionValue", FloatForJson(e.missionValue));
    add(item, "missionValue2", FloatForJson(e.missionValue2));
    add(item, "missionValue3", FloatForJson(e.missionValue3));
    out += (i ? "," : "") + item + "}";
  }
  return out + "]}";
}

// Merges the text into this record: a table member that is missing or unusable keeps its current
// value. False is returned only when the text is no JSON object, and then nothing has been
// changed.
bool GameSaveFile::FromJson(std::string_view json, std::string* error) {
  Json j = Json::parse(json.begin(), json.end(), nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "not JSON";
    return false;
  }
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  for (const Field& f : kFields) {
    auto it = j.find(f.name);
    if (it == j.end()) continue;
    const Json& v = *it;
    bool ok = std::visit(
        [&](auto ptr) {
          using T = std::remove_cvref_t<decltype(this->*ptr)>;
          if constexpr (std::is_same_v<T, bool>) {
            // Only true and false count; a 1 or 0 is refused.
            if (!v.is_boolean()) return false;
            this->*ptr = v.get<bool>();
            return true;
          } else if constexpr (std::is_same_v<T, float>) {
            return ReadFloat(v, this->*ptr);
          } else if constexpr (std::is_same_v<T, int64_t>) {
            return ReadInt64(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), this->*ptr);
          } else {
            // Shared by int and CheckedInt members. Assigning the int to a CheckedInt goes through
            // its setter, which renews both masked copies together.
            int x = 0;
            if (!ReadInt(v, x)) return false;
            this->*ptr = x;
            return true;
          }
        },
        f.ptr);
    if (!ok)
      Log::Warning(std::string("GameSaveFile: member ") + f.name + " has an unusable value " + v.dump() +
                   "; kept the current one");
  }
  auto it = j.find("avatarShopList");
  if (it != j.end()) {
    if (it->is_array()) {
      // The stored list replaces the current one instead of being added to it, so an empty array
      // clears it. Unusable entries are left out while the rest are kept.
      std::deque<AvatarShopSaveData> list;
      for (const Json& e : *it) {
        AvatarShopSaveData entry;
        if (ReadShopEntry(e, entry))
          list.push_back(entry);
        else
          Log::Warning("GameSaveFile: avatarShopList entry " + e.dump() + " skipped");
      }
      avatarShopList = std::move(list);
    } else {
      Log::Warning("GameSaveFile: avatarShopList is not a list; kept the current one");
    }
  }
  return true;
}

// Finds the entry for tid or adds one with defaults, so merely asking about an unknown tid puts it
// into the next save. If a tid occurs twice, the first entry is used.
AvatarShopSaveData& GameSaveFile::GetAvatarShopData(int tid) {
  for (AvatarShopSaveData& e : avatarShopList)
    if (e.tid == tid) return e;
  AvatarShopSaveData e;
  e.tid = tid;
  avatarShopList.push_back(e);
  // Adding at the end of a deque leaves references to its other entries valid, so earlier results
  // can still be used; FromJson replaces the list and ends them.
  return avatarShopList.back();
}

void GameSaveFile::Save() {
  Log::Info(std::string("SaveGameData ") + FILENAME + " " + Application::persistentDataPath());
  StoreEncrypted(Data().ToJson());
}

// Each step that fails returns with the live record unchanged, so the game goes on with what it
// has, at start-up the defaults.
void GameSaveFile::Load() {
  Log::Info(std::string("LoadGameData ") + FILENAME + " " + Application::persistentDataPath());
  std::string key = PublicMethod::SaveKey();
  if (key.empty()) return;  // without the key nothing can be judged; leave the file alone

  std::string path = SaveFile::PathOf(FILENAME);
  std::string error;
  std::optional<std::string> stored = SaveFile::LoadPDP(FILENAME, &error);
  if (!stored || stored->empty()) {
    Log::Info("LoadGameData, json is null");
    // No text and no error counts as having no save yet, and nothing is moved.
    if (!error.empty()) KeepAside(path, error);
    return;
  }
  std::string json;
  if (!PublicMethod::TryDecrypt(*stored, key, json, &error)) {
    KeepAside(path, "does not decrypt: " + error);
    return;
  }
  // Single unusable members do not fail the load; the file is put aside only when the decrypted
  // text is no JSON object.
  if (!Data().FromJson(json, &error)) KeepAside(path, "record " + error);
}

// Makes another record, such as one from LoadToCloud, the live one and stores it at once. Since
// ToJson writes every table member and the list, all of these are overwritten, unlike when an
// older file lacks some.
void GameSaveFile::Load(const GameSaveFile* file) {
  if (!file) return;
  std::string json = file->ToJson();
  Data().FromJson(json);
  Log::Info("LoadGameData:" + json);
  StoreEncrypted(json);
}

void GameSaveFile::ResetGameData() {
  // The old record is destroyed here, so references taken from Data() earlier must be fetched
  // again. Saving afterwards writes the defaults over the stored progress.
  Slot() = std::make_unique<GameSaveFile>();
  Save();
}

// Sends the live record, encrypted with the same key as the local file. If encryption fails,
// nothing is sent and the callback hears Fail before this returns; otherwise the callback is
// handed on to the service.
void GameSaveFile::SaveToCloud(const GameSaveFile& /*gameSaveFile*/, std::function<void(EResult)> onResult) {
  std::string cipher, error;
  if (!PublicMethod::TryEncrypt(Data().ToJson(), PublicMethod::SaveKey(), cipher, &error)) {
    Log::Error("GameSaveFile: cloud save refused, " + error);
    if (onResult) onResult(EResult::Fail);
    return;
  }
  GameServiceManager::Instance().SaveToCloud(cipher, FILENAME, std::move(onResult));
}

// Fetches the cloud copy without touching the live record or the local file. The callback receives
// a record of its own, or null, and the caller decides whether to pass it to Load.
void GameSaveFile::LoadToCloud(std::function<void(EResult, std::shared_ptr<GameSaveFile>)> onFinish) {
  GameServiceManager::Instance().LoadFromCloud(
      FILENAME, [onFinish = std::move(onFinish)](EResult result, std::string text) {
        if (!onFinish) return;
        // A successful request with empty text passes on Success with a null record, so receivers
        // must test the pointer and not just the result.
        if (result != EResult::Success || text.empty()) {
          onFinish(result, nullptr);
          return;
        }
        Log::Info("LoadGameDataToCloud:" + text);
        std::string json, error;
        if (!PublicMethod::TryDecrypt(text, PublicMethod::SaveKey(), json, &error)) {
          Log::Warning("GameSaveFile: the cloud copy does not decrypt (" + error + ")");
          onFinish(EResult::Fail, nullptr);
          return;
        }
        Log::Info("LoadGameDataToCloud Decrypt:" + json);
        // Starting from a new record means that members an older cloud copy lacks get their
        // defaults, not the values of the game in progress.
        auto record = std::make_shared<GameSaveFile>();
        // The stricter check runs first, and error holds the reason of whichever check failed.
        if (!LooksLikeRecord(json, &error) || !record->FromJson(json, &error)) {
          Log::Warning("GameSaveFile: the cloud copy is not a record (" + error + ")");
          onFinish(EResult::Fail, nullptr);
          return;
        }
        onFinish(result, std::move(record));
      });
}

}  // namespace sg
