/*
 * Tests the save path from the record in memory down to the bytes on disk and back: JSON,
 * encryption to Base64, the stream wrapper, the file, and the copy kept by a cloud service.
 * GameSaveFile::Data() is one global record which Save writes and Load fills, so tests wipe or
 * change it between the two to see what really came from the file. The fixture gives each test its
 * own folder and a known key. Tests of the stream, cipher and checked integer work without the
 * fixture and restore the global state they touch themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "game/persistence/CheckedInt.h"
#include "game/persistence/GameSaveFile.h"
#include "game/persistence/PublicMethod.h"
#include "game/persistence/SaveFile.h"
#include "game/services/GameServiceManager.h"
#include "game/util/BuildConfig.h"
#include "support/process_state.h"

namespace sg {
namespace {

namespace fs = std::filesystem;

// Both keys have the required 32 bytes. Using the second one therefore gets past the length check
// and fails only in the decryption.
const std::string kKey = "0123456789abcdef0123456789ABCDEF";
const std::string kOtherKey = "ZYXWVUTSRQPONMLKJIHGFEDCBA012345";

// An empty part is found in any line, so HasLine(log, Warning, "") asks whether there was any
// warning at all. Two tests below depend on this.
bool HasLine(const Log::Capture& log, LogLevel level, const std::string& part) {
  for (const LogLine& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

// Binary mode keeps the bytes unchanged. A file that does not exist reads as an empty string and
// not as an error, so callers that care check for the file separately.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces the old content completely. The string is written by its length, so zero bytes inside
// it reach the file.
void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A private data folder and a known key for each test.
class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    // Must be read before Bind replaces it, since TearDown has no other way to know the old path.
    oldDataPath_ = Application::persistentDataPath();
    // The process id separates parallel runs and the counter separates the tests within one run.
    // The folder is then cleared in case an earlier process with the same id left one behind.
    dir_ = fs::temp_directory_path() / ("sg-save-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    test::ResetProcessState();
    Application::Bind(nullptr, dir_.string());
    BuildConfig::LoadFromText(R"({"save":{"key":")" + kKey + R"("}})");
  }
  void TearDown() override {
    // Record, cloud service, settings and data path are all process-wide. Each is put back here,
    // or the next test would start with the gems or the service of this one.
    GameSaveFile::Data() = GameSaveFile();
    GameServiceManager::Instance().SetService(nullptr);
    BuildConfig::Reset();
    Application::Bind(nullptr, oldDataPath_);
    fs::remove_all(dir_);
    Log::SetEchoToStderr(true);
  }

  fs::path SavePath() const { return dir_ / "game.dat"; }
  // Sorted because a directory is listed in no particular order, which would make comparisons with
  // a fixed list unreliable.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // rfind with position 0 can match only at the very start, so this picks the names that begin
  // with the prefix, whatever follows it.
  std::vector<fs::path> AsideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().rfind("game.dat.unreadable-", 0) == 0) out.push_back(e.path());
    return out;
  }
  // A stored record holding exactly this JSON text.
  void StoreJson(const std::string& json, const std::string& key = kKey) {
    // Builds the file by hand in the two steps a save takes, encrypt and then wrap, so a test can
    // store JSON that the game itself would not write. A failed ASSERT leaves this helper only;
    // the calling test goes on.
    std::string cipher;
    ASSERT_TRUE(PublicMethod::TryEncrypt(json, key, cipher));
    WriteBytes(SavePath(), SaveFile::EncodeStream(cipher));
  }

  fs::path dir_;
  std::string oldDataPath_;
  // Static because googletest makes a new fixture object for each test; a plain member would be 0
  // every time.
  static inline int counter_ = 0;
};

// Gives each field a value other than its default, so a field lost in saving shows up. Some values
// sit at limits: 4294967296 + 17 would shrink to 17 in 32 bits, and 638400000000000001 would lose
// its last digit if it passed through a double. The avatar list is left unsorted to show that its
// order survives. A new field has to be added here and in ExpectSame, or its loss goes unnoticed.
void FillEveryField(GameSaveFile& d) {
  d.isReadTutorial = true;
  d.boosterCount = 1;
  d.boosterTotalCount = 12;
  d.purchasedBooster = true;
  d.boosterMode = true;
  d.bestScore = 987654;
  d.playCount = 321;
  d.randomRewardPlayCount = 300;
  d.facebookRewardUtcTick = 638400000000000001LL;
  d.currentAvatarUnlockTID = 9;
  d.currentAvatarUnlockMissionValue = 0.1f;
  d.currentAvatarUnlockMissionValue2 = -2.75f;
  d.currentAvatarUnlockMissionValue3 = 123456.789f;
  d.currentAvatarTID = 5;
  d.currentDifficulty = 3;
  d.gemCount = 2147483000;
  d.totalPlaytimeSecond = 4294967296LL + 17;
  d.totalPlaytimeHour = 1193046;
  d.countLaunchApp = 44;
  d.crossPromotionRewardCount = 2;
  d.crossPromotionDateTicks = 638399000000000000LL;
  d.crossPromotionRewardUtcTicks = 638398000000000000LL;
  d.interstitialADImpressionDateTick = 5000000000LL;
  d.rewardADImpressionDateTick = -5000000000LL;
  d.interstitialADImpressionDateCount = 6;
  d.rewardADImpressionDateCount = 7;
  d.avatarShopList = {{8, true, 1.5f, 0.25f, 3.0f}, {2, false, 0, 0, 0}, {5, true, 0.3f, 0, -1}};
}

// Floats are compared exactly, so the JSON text has to carry enough digits to rebuild the same
// float. EXPECT is used throughout, so one run names all the fields that differ.
void ExpectSame(const GameSaveFile& a, const GameSaveFile& b) {
  EXPECT_EQ(a.isReadTutorial, b.isReadTutorial);
  EXPECT_EQ(a.boosterCount, b.boosterCount);
  EXPECT_EQ(a.boosterTotalCount, b.boosterTotalCount);
  EXPECT_EQ(a.purchasedBooster, b.purchasedBooster);
  EXPECT_EQ(a.boosterMode, b.boosterMode);
  EXPECT_EQ(a.bestScore.Get(), b.bestScore.Get());
  EXPECT_EQ(a.playCount.Get(), b.playCount.Get());
  EXPECT_EQ(a.randomRewardPlayCount.Get(), b.randomRewardPlayCount.Get());
  EXPECT_EQ(a.facebookRewardUtcTick, b.facebookRewardUtcTick);
  EXPECT_EQ(a.currentAvatarUnlockTID, b.currentAvatarUnlockTID);
  EXPECT_EQ(a.currentAvatarUnlockMissionValue, b.currentAvatarUnlockMissionValue);
  EXPECT_EQ(a.currentAvatarUnlockMissionValue2, b.currentAvatarUnlockMissionValue2);
  EXPECT_EQ(a.currentAvatarUnlockMissionValue3, b.currentAvatarUnlockMissionValue3);
  EXPECT_EQ(a.currentAvatarTID, b.currentAvatarTID);
  EXPECT_EQ(a.currentDifficulty, b.currentDifficulty);
  EXPECT_EQ(a.gemCount, b.gemCount);
  EXPECT_EQ(a.totalPlaytimeSecond, b.totalPlaytimeSecond);
  EXPECT_EQ(a.totalPlaytimeHour, b.totalPlaytimeHour);
  EXPECT_EQ(a.countLaunchApp, b.countLaunchApp);
  EXPECT_EQ(a.crossPromotionRewardCount, b.crossPromotionRewardCount);
  EXPECT_EQ(a.crossPromotionDateTicks, b.crossPromotionDateTicks);
  EXPECT_EQ(a.crossPromotionRewardUtcTicks, b.crossPromotionRewardUtcTicks);
  EXPECT_EQ(a.interstitialADImpressionDateTick, b.interstitialADImpressionDateTick);
  EXPECT_EQ(a.rewardADImpressionDateTick, b.rewardADImpressionDateTick);
  EXPECT_EQ(a.interstitialADImpressionDateCount, b.interstitialADImpressionDateCount);
  EXPECT_EQ(a.rewardADImpressionDateCount, b.rewardADImpressionDateCount);
  EXPECT_EQ(a.avatarShopList, b.avatarShopList);
}

// ---- record -------------------------------------------------------------------

TEST_F(SaveTest, FirstStartWithoutFileKeepsDefaultsAndWritesNothing) {
  // A missing file is an ordinary first start, not damage: defaults stay, one log line says there
  // was nothing to read, and the folder stays empty until something is saved.
  Log::Capture log;
  GameSaveFile::Load();
  const GameSaveFile& d = GameSaveFile::Data();
  ExpectSame(d, GameSaveFile());
  EXPECT_EQ(d.currentAvatarUnlockTID, 1);
  EXPECT_EQ(d.currentAvatarTID, 1);
  EXPECT_EQ(d.currentDifficulty, 1);
  EXPECT_EQ(d.gemCount, 0);
  EXPECT_EQ(d.bestScore, 0);
  EXPECT_TRUE(d.avatarShopList.empty());
  EXPECT_EQ(d.CurrentAvatarUnlockMissionTID(), 2);
  EXPECT_TRUE(log.Contains("LoadGameData, json is null"));
  EXPECT_TRUE(Files().empty());
}

TEST_F(SaveTest, JsonMembersInFieldOrderWithoutWhiteSpace) {
  GameSaveFile d;
  // Shows how floats are written: whole ones keep a decimal, so 2 becomes 2.0, and 0.1f becomes
  // 0.1 instead of the long digits of its double value. The list entry has its own member order,
  // and its spelling "puchaseCompleteByGem" is part of the stored format, so correcting it would
  // hide the value in existing saves.
  d.avatarShopList = {{7, true, 0.1f, 0, 2}};
  d.currentAvatarUnlockMissionValue = 12.5f;
  EXPECT_EQ(d.ToJson(),
            "{\"isReadTutorial\":false,\"boosterCount\":0,\"boosterTotalCount\":0,\"purchasedBooster\":false,"
            "\"boosterMode\":false,\"bestScore\":0,\"playCount\":0,\"randomRewardPlayCount\":0,"
            "\"facebookRewardUtcTick\":0,\"currentAvatarUnlockTID\":1,\"currentAvatarUnlockMissionValue\":12.5,"
            "\"currentAvatarUnlockMissionValue2\":0.0,\"currentAvatarUnlockMissionValue3\":0.0,\"currentAvatarTID\":1,"
            "\"currentDifficulty\":1,\"gemCount\":0,\"totalPlaytimeSecond\":0,\"totalPlaytimeHour\":0,"
            "\"countLaunchApp\":0,\"crossPromotionRewardCount\":0,\"crossPromotionDateTicks\":0,"
            "\"crossPromotionRewardUtcTicks\":0,\"interstitialADImpressionDateTick\":0,"
            "\"rewardADImpressionDateTick\":0,\"interstitialADImpressionDateCount\":0,"
            "\"rewardADImpressionDateCount\":0,\"avatarShopList\":[{\"tid\":7,\"puchaseCompleteByGem\":true,"
            "\"missionValue\":0.1,\"missionValue2\":0.0,\"missionValue3\":2.0}]}");
}

TEST_F(SaveTest, SaveThenLoadRestoresEveryField) {
  FillEveryField(GameSaveFile::Data());
  GameSaveFile::Save();
  GameSaveFile expected;
  FillEveryField(expected);

  // Save leaves the record in memory filled. Wiping it makes the next Load the only possible
  // source of the values compared below.
  GameSaveFile::Data() = GameSaveFile();
  Log::Capture log;
  GameSaveFile::Load();
  ExpectSame(GameSaveFile::Data(), expected);
  EXPECT_EQ(GameSaveFile::Data().totalPlaytimeSecond, 4294967313LL);
  ASSERT_EQ(GameSaveFile::Data().avatarShopList.size(), 3u);
  EXPECT_EQ(GameSaveFile::Data().avatarShopList[0].tid, 8);
  EXPECT_EQ(GameSaveFile::Data().avatarShopList[2].tid, 5);
  EXPECT_FALSE(HasLine(log, LogLevel::Warning, ""));
  // The data folder must hold the save and nothing else, so neither a temporary file nor a copy
  // set aside is left behind.
  EXPECT_EQ(Files(), std::vector<std::string>{"game.dat"});
}

struct JsonCase {
  const char* name;
  std::string json;
  // A plain function pointer is enough because the lambdas capture nothing; each one gets the
  // record as it stands after loading.
  void (*check)(const GameSaveFile&);
};

TEST_F(SaveTest, StoredRecordOverwritesOnlyTheMembersItHas) {
  // Loading lays the stored members over the record in memory; it does not start from defaults. A
  // member that is absent, of the wrong type or out of range leaves what was there: 4294967296
  // does not fit an int, so gemCount stays 77, while the 64-bit totalPlaytimeSecond takes the same
  // number.
  const std::vector<JsonCase> cases = {
      {"missing gemCount keeps the wallet", R"({"boosterCount":1,"bestScore":50})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 77);
         EXPECT_EQ(d.boosterCount, 1);
         EXPECT_EQ(d.bestScore, 50);
         EXPECT_EQ(d.currentAvatarTID, 4);
       }},
      {"unknown members are ignored", R"({"gemCount":9,"futureMember":{"a":[1,2]},"zzz":"x"})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 9);
         EXPECT_EQ(d.currentAvatarTID, 4);
       }},
      {"members in any order", R"({"avatarShopList":[{"tid":3}],"gemCount":1,"isReadTutorial":true})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 1);
         EXPECT_TRUE(d.isReadTutorial);
         ASSERT_EQ(d.avatarShopList.size(), 1u);
         EXPECT_EQ(d.avatarShopList[0], (AvatarShopSaveData{3, false, 0, 0, 0}));
       }},
      {"a wrongly typed member keeps its value", R"({"gemCount":"lots","boosterMode":1,"playCount":2})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 77);
         EXPECT_FALSE(d.boosterMode);
         EXPECT_EQ(d.playCount, 2);
       }},
      {"an int out of range keeps its value", R"({"gemCount":4294967296,"totalPlaytimeSecond":4294967296})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 77);
         EXPECT_EQ(d.totalPlaytimeSecond, 4294967296LL);
       }},
      {"whole numbers written as floats are taken", R"({"gemCount":12.0,"currentAvatarUnlockMissionValue":3})",
       [](const GameSaveFile& d) {
         EXPECT_EQ(d.gemCount, 12);
         EXPECT_EQ(d.currentAvatarUnlockMissionValue, 3.0f);
       }},
      {"an empty object changes nothing", "{}", [](const GameSaveFile& d) { EXPECT_EQ(d.gemCount, 77); }},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    GameSaveFile::Data() = GameSaveFile();
    // 77 and 4 differ from the defaults 0 and 1. A member that was reset to its default can thus
    // be told from one that was left alone.
    GameSaveFile::Data().gemCount = 77;
    GameSaveFile::Data().currentAvatarTID = 4;
    StoreJson(c.json);
    GameSaveFile::Load();
    c.check(GameSaveFile::Data());
    // None of these records counts as damaged, not even one with wrong types, so the save must not
    // have been moved aside.
    EXPECT_TRUE(AsideFiles().empty());
  }
}

TEST_F(SaveTest, AvatarShopDataIsCreatedOnFirstAsk) {
  GameSaveFile& d = GameSaveFile::Data();
  // Keeps the reference across the 40 additions below, as callers may do. It stays valid only
  // while the list leaves its elements in place as it grows; a container that moves them would
  // leave this reference dangling.
  AvatarShopSaveData& seven = d.GetAvatarShopData(7);
  EXPECT_EQ(seven.tid, 7);
  EXPECT_FALSE(seven.puchaseCompleteByGem);
  EXPECT_EQ(d.avatarShopList.size(), 1u);
  seven.puchaseCompleteByGem = true;
  // Later additions leave the entry handed out in place.
  for (int tid = 1; tid <= 40; ++tid) d.GetAvatarShopData(100 + tid);
  EXPECT_EQ(&d.GetAvatarShopData(7), &seven);
  EXPECT_TRUE(d.GetAvatarShopData(7).puchaseCompleteByGem);
  // One entry for 7 and forty for 101 to 140. Asking for 7 again has found the old entry and has
  // not added another.
  EXPECT_EQ(d.avatarShopList.size(), 41u);
  EXPECT_EQ(d.avatarShopList.front().tid, 7);
  EXPECT_NE(d.ToJson().find("{\"tid\":7,\"puchaseCompleteByGem\":true"), std::string::npos);
}

TEST_F(SaveTest, ResetGameDataStoresANewRecord) {
  FillEveryField(GameSaveFile::Data());
  GameSaveFile::Save();
  GameSaveFile::ResetGameData();
  ExpectSame(GameSaveFile::Data(), GameSaveFile());
  // Memory holds 5 while the file should hold the new record. Only if the reset was written to
  // disk does the Load bring back 0.
  GameSaveFile::Data().gemCount = 5;
  GameSaveFile::Load();
  EXPECT_EQ(GameSaveFile::Data().gemCount, 0);
  EXPECT_EQ(GameSaveFile::Data().bestScore, 0);
}

TEST_F(SaveTest, CloudRestoreTakesTheRecordAndStoresIt) {
  GameSaveFile cloud;
  FillEveryField(cloud);
  Log::Capture log;
  // Given a record, Load takes it over and saves it as well. The later Load without an argument,
  // after a wipe, shows that the file holds it too.
  GameSaveFile::Load(&cloud);
  ExpectSame(GameSaveFile::Data(), cloud);
  EXPECT_TRUE(log.Contains("LoadGameData:" + cloud.ToJson()));
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Load();
  ExpectSame(GameSaveFile::Data(), cloud);
}

TEST_F(SaveTest, CloudRestoreOfNothingChangesAndWritesNothing) {
  GameSaveFile::Data().gemCount = 3;
  // Passing a null record is not the same as passing none: Load() reads the file, while
  // Load(nullptr) leaves both memory and disk alone. In the second half memory has 4 and the file
  // 3, and neither may overwrite the other.
  GameSaveFile::Load(nullptr);
  EXPECT_EQ(GameSaveFile::Data().gemCount, 3);
  EXPECT_TRUE(Files().empty());

  GameSaveFile::Save();
  const std::string bytes = ReadBytes(SavePath());
  GameSaveFile::Data().gemCount = 4;
  GameSaveFile::Load(nullptr);
  EXPECT_EQ(ReadBytes(SavePath()), bytes);
  EXPECT_EQ(GameSaveFile::Data().gemCount, 4);
}

// ---- damaged files --------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::string bytes;
  // Text the warning has to contain. An empty one asks for some warning without fixing its words.
  const char* reason;
};

TEST_F(SaveTest, UnusableFileIsKeptAsideAndTheGameGoesOn) {
  GameSaveFile good;
  good.gemCount = 999;
  std::string cipher, wrongKeyCipher, notJson, notObject;
  ASSERT_TRUE(PublicMethod::TryEncrypt(good.ToJson(), kKey, cipher));
  ASSERT_TRUE(PublicMethod::TryEncrypt(good.ToJson(), kOtherKey, wrongKeyCipher));
  ASSERT_TRUE(PublicMethod::TryEncrypt("{\"gemCount\":999", kKey, notJson));
  ASSERT_TRUE(PublicMethod::TryEncrypt("[1,2]", kKey, notObject));
  const std::string full = SaveFile::EncodeStream(cipher);
  std::string flipped = cipher;
  // Swaps one character for another that is valid in Base64 and keeps the length, so the damage
  // gets through the decoding and reaches the cipher itself.
  flipped[cipher.size() / 2] = flipped[cipher.size() / 2] == 'A' ? 'B' : 'A';

  // The rows go down layer by layer: stream header, string, end record, Base64, cipher blocks,
  // padding, JSON, and finally the kind of JSON value. The cut to 20 Base64 characters leaves 15
  // bytes, one short of a whole 16-byte block.
  const std::vector<DamageCase> cases = {
      {"empty file", "", "no stream header"},
      {"garbage", "not a save file at all", "no stream header"},
      {"truncated in the text", full.substr(0, full.size() / 2), "string cut short"},
      {"end record missing", full.substr(0, full.size() - 1), "no end record"},
      {"text is not Base64", SaveFile::EncodeStream("***"), "does not decrypt"},
      {"cipher cut to a partial block", SaveFile::EncodeStream(cipher.substr(0, 20)), "does not decrypt"},
      {"a changed cipher character", SaveFile::EncodeStream(flipped), ""},
      {"written with another key", SaveFile::EncodeStream(wrongKeyCipher), "does not decrypt"},
      {"decrypts to broken JSON", SaveFile::EncodeStream(notJson), "record not JSON"},
      {"decrypts to a JSON list", SaveFile::EncodeStream(notObject), "record not a JSON object"},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the copies of earlier rows, since the checks below expect one copy for each case.
    for (const fs::path& p : AsideFiles()) fs::remove(p);
    WriteBytes(SavePath(), c.bytes);
    GameSaveFile::Data() = GameSaveFile();
    // The record in memory holds 5 and the damaged save was made from 999. Finding 5 after the
    // load shows that nothing from the unusable file got in.
    GameSaveFile::Data().gemCount = 5;
    Log::Capture log;
    GameSaveFile::Load();

    const std::vector<fs::path> aside = AsideFiles();
    // A changed character can still decode to a record by chance; then it is simply taken.
    if (std::string(c.name) == "a changed cipher character" && aside.empty()) continue;
    EXPECT_EQ(GameSaveFile::Data().gemCount, 5);
    EXPECT_FALSE(fs::exists(SavePath()));
    ASSERT_EQ(aside.size(), 1u);
    // The damaged bytes are moved, not rewritten, so whatever can be rescued from them is still
    // there.
    EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
    EXPECT_TRUE(HasLine(log, LogLevel::Warning, "kept as " + aside[0].string()));
    EXPECT_TRUE(HasLine(log, LogLevel::Warning, c.reason));

    // The game goes on: the next save makes a fresh file and the damaged one stays.
    GameSaveFile::Save();
    // Clears the value that was just saved, so the 5 found after loading has to come from the
    // fresh file. That Load finds a good file and adds no further copy.
    GameSaveFile::Data().gemCount = 0;
    GameSaveFile::Load();
    EXPECT_EQ(GameSaveFile::Data().gemCount, 5);
    EXPECT_EQ(AsideFiles().size(), 1u);
  }
}

// Two damaged saves one right after the other need different names for their copies. With the same
// name the second would replace the first and only "second" would be left.
TEST_F(SaveTest, SecondDamagedFileDoesNotReplaceTheFirst) {
  WriteBytes(SavePath(), "first");
  GameSaveFile::Load();
  WriteBytes(SavePath(), "second");
  GameSaveFile::Load();
  std::vector<std::string> kept;
  for (const fs::path& p : AsideFiles()) kept.push_back(ReadBytes(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"first", "second"}));
}

TEST_F(SaveTest, OnlyTheNewestFewDamagedCopiesAreKept) {
  // Every start with a damaged save keeps one more copy; the oldest go.
  for (int i = 0; i < 6; ++i) {
    WriteBytes(SavePath(), "damaged " + std::to_string(i));
    GameSaveFile::Load();
  }
  std::vector<std::string> kept;
  for (const fs::path& p : AsideFiles()) kept.push_back(ReadBytes(p));
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"damaged 3", "damaged 4", "damaged 5"}));
}

// A bad key is a fault of the settings, not of the file. Treating it as damage would move a good
// save aside and cost the player their progress, so reading, writing and moving all have to stop.
TEST_F(SaveTest, ABadKeyNeitherReadsNorWritesNorMovesTheSave) {
  GameSaveFile::Data().gemCount = 8;
  GameSaveFile::Save();
  const std::string bytes = ReadBytes(SavePath());
  struct Case {
    const char* name;
    const char* settings;
    const char* reason;
  } cases[] = {
      {"missing", R"({"save":{}})", "is missing"},
      {"short", R"({"save":{"key":"too short"}})", "has 9 bytes, not 32"},
      {"one short", R"({"save":{"key":"ZY3huZJ8JmoUF4wk6RudEyKMC41hYS0"}})", "has 31 bytes, not 32"},
      {"one long", R"({"save":{"key":"ZY3huZJ8JmoUF4wk6RudEyKMC41hYS0pp"}})", "has 33 bytes, not 32"},
      {"not ASCII", R"({"save":{"key":"ZY3huZJ8JmoUF4wk6RudEyKMC41hYS\u00e9"}})", "not printable ASCII"},
      {"a space", R"({"save":{"key":"ZY3huZJ8JmoUF4wk6RudEyKMC41hY 0p"}})", "not printable ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildConfig::LoadFromText(c.settings);
    Log::Capture log;
    // The save on disk holds 8. With 9 in memory, a Save that got through would change the bytes
    // and a Load that got through would bring back 8; both are ruled out below.
    GameSaveFile::Data().gemCount = 9;
    GameSaveFile::Save();
    GameSaveFile::Load();
    EXPECT_EQ(ReadBytes(SavePath()), bytes);
    EXPECT_TRUE(AsideFiles().empty()) << "a good save was moved aside";
    EXPECT_EQ(GameSaveFile::Data().gemCount, 9);
    EXPECT_TRUE(HasLine(log, LogLevel::Error, c.reason));
  }
  // With the right key again the save is still there.
  BuildConfig::LoadFromText(std::string(R"({"save":{"key":")") + kKey + "\"}}");
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Load();
  EXPECT_EQ(GameSaveFile::Data().gemCount, 8);
}

TEST_F(SaveTest, UnwritableFolderIsReportedAndSurvived) {
  // Points the save at a folder whose parent does not exist either. Saving must report this and
  // return without creating the folders on the way.
  Application::Bind(nullptr, (dir_ / "missing" / "folder").string());
  Log::Capture log;
  GameSaveFile::Data().gemCount = 1;
  GameSaveFile::Save();
  EXPECT_TRUE(HasLine(log, LogLevel::Error, "SaveFile: cannot create"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

// ---- stream layout ----------------------------------------------------------------

TEST(SaveStreamTest, ByteLayoutOfAShortText) {
  // The length 27 has to be given, since the literal contains zero bytes and would otherwise end
  // at the first one. It adds up as 17 bytes of stream header, 5 for the record type and id of the
  // string, 1 for its length, 3 for the text and 1 for the end record.
  const std::string expected(
      "\x00"
      "\x01\x00\x00\x00"
      "\xFF\xFF\xFF\xFF"
      "\x01\x00\x00\x00"
      "\x00\x00\x00\x00"
      "\x06"
      "\x01\x00\x00\x00"
      "\x03"
      "abc"
      "\x0B",
      27);
  EXPECT_EQ(SaveFile::EncodeStream("abc"), expected);
}

struct LengthCase {
  size_t length;
  std::vector<uint8_t> prefix;
};

TEST(SaveStreamTest, LengthPrefixUsesSevenBitsPerByte) {
  // Each byte carries seven bits, lowest first, and its high bit says that another byte follows.
  // For 200, which is 72 + 128, the first byte is 72 with the high bit set, 0xC8, and the second
  // is 1. The rows sit on both sides of each step, such as 127 and 128.
  const std::vector<LengthCase> cases = {
      {0, {0x00}},
      {1, {0x01}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {152, {0x98, 0x01}},
      {200, {0xC8, 0x01}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x80, 0x80, 0x01}},
      {2097152, {0x80, 0x80, 0x80, 0x01}},
  };
  for (const LengthCase& c : cases) {
    const std::string text(c.length, 'Q');
    const std::string bytes = SaveFile::EncodeStream(text);
    // The 22 bytes before the length are fixed, and one end record follows the text. A wrong size
    // would put the byte checks below in the wrong place, so the test stops here.
    ASSERT_EQ(bytes.size(), 22 + c.prefix.size() + c.length + 1) << c.length;
    for (size_t i = 0; i < c.prefix.size(); ++i)
      EXPECT_EQ(static_cast<uint8_t>(bytes[22 + i]), c.prefix[i]) << "length " << c.length << " byte " << i;
    EXPECT_EQ(bytes.back(), '\x0B');
    std::string back;
    ASSERT_TRUE(SaveFile::DecodeStream(bytes, back)) << c.length;
    EXPECT_EQ(back, text);
  }
}

TEST(SaveStreamTest, EveryShorterPrefixIsRejected) {
  const std::string bytes = SaveFile::EncodeStream(std::string(200, 'x'));
  std::string out = "unchanged";
  // Cuts the 225 bytes at each possible place, from nothing up to one byte short. A failed decode
  // must leave the output alone, so one string can serve the whole loop.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(SaveFile::DecodeStream(bytes.substr(0, n), out)) << n;
  EXPECT_EQ(out, "unchanged");
}

struct BadStreamCase {
  const char* name;
  size_t offset;
  std::string replacement;
  const char* error;
};

TEST(SaveStreamTest, WrongRecordsAreRejected) {
  const std::string good = SaveFile::EncodeStream("abc");
  // Offsets count from the start of the stream for "abc", where the length sits at 22 and the end
  // record at 26. The length 0x7F asks for 127 bytes although only four follow, so the string is
  // reported as cut short.
  const std::vector<BadStreamCase> cases = {
      {"header record type", 0, "\x01", "no stream header"},
      {"major version", 9, "\x02", "unknown stream version"},
      {"minor version", 13, "\x01", "unknown stream version"},
      {"root is not a string", 17, "\x05", "root object is not a string"},
      {"string is not the root", 18, "\x02", "string is not the root object"},
      {"length longer than the data", 22, "\x7F", "string cut short"},
      {"end record", 26, "\x0C", "no end record"},
  };
  for (const BadStreamCase& c : cases) {
    std::string bytes = good;
    // Replaces one byte by one byte, so the rest of the stream keeps its place and only the record
    // under test is wrong.
    bytes.replace(c.offset, c.replacement.size(), c.replacement);
    std::string out, error;
    EXPECT_FALSE(SaveFile::DecodeStream(bytes, out, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
  // A length prefix that never ends, or holds more than 31 bits.
  std::string head = good.substr(0, 22);
  std::string out, error;
  EXPECT_FALSE(SaveFile::DecodeStream(head + std::string("\x80\x80\x80\x80\x80\x01", 6) + "abc\x0B", out, &error));
  EXPECT_EQ(error, "bad string length");
  // Five bytes, yet still too much: four give 28 bits and the last adds four more, making
  // 4294967295, which is above the 31-bit limit of 2147483647.
  EXPECT_FALSE(SaveFile::DecodeStream(head + std::string("\xFF\xFF\xFF\xFF\x0F", 5) + "abc\x0B", out, &error));
  EXPECT_EQ(error, "bad string length");
}

TEST_F(SaveTest, StoredFileHoldsTheEncryptedJsonInTheStreamLayout) {
  FillEveryField(GameSaveFile::Data());
  GameSaveFile::Save();
  std::string text, json;
  // Takes the file apart in the reverse order of saving, stream first and cipher second. Comparing
  // the JSON directly shows that nothing else is stored with it.
  ASSERT_TRUE(SaveFile::DecodeStream(ReadBytes(SavePath()), text));
  ASSERT_TRUE(PublicMethod::TryDecrypt(text, kKey, json));
  EXPECT_EQ(json, GameSaveFile::Data().ToJson());
  // After a successful save no temporary file may stay next to the real one.
  EXPECT_FALSE(fs::exists(dir_ / "game.dat.tmp"));
}

// ---- cipher ---------------------------------------------------------------------

struct SizeCase {
  size_t plain;
  size_t cipher;
  size_t base64;
};

TEST(SaveCipherTest, PaddingAndBase64Sizes) {
  // The padding adds 1 to 16 bytes, so a text that already fills its blocks gets a whole extra
  // one: 16 bytes become 32, and 112 become 128. Base64 then turns each started group of three
  // bytes into four characters, so 112 bytes give 38 groups and 152 characters.
  const std::vector<SizeCase> cases = {{0, 16, 24},     {1, 16, 24},     {15, 16, 24},   {16, 32, 44},
                                       {100, 112, 152}, {111, 112, 152}, {112, 128, 172}};
  for (const SizeCase& c : cases) {
    const std::string plain(c.plain, 'j');
    std::string b64, raw, back;
    ASSERT_TRUE(PublicMethod::TryEncrypt(plain, kKey, b64)) << c.plain;
    EXPECT_EQ(b64.size(), c.base64) << c.plain;
    ASSERT_TRUE(PublicMethod::Base64Decode(b64, raw));
    EXPECT_EQ(raw.size(), c.cipher) << c.plain;
    ASSERT_TRUE(PublicMethod::TryDecrypt(b64, kKey, back));
    EXPECT_EQ(back, plain);
  }
}

struct VectorCase {
  std::string plain;
  const char* cipher;
};

// Produced with: printf '%s' TEXT | openssl enc -aes-256-ecb -K <hex of kKey> -base64 -A
const std::vector<VectorCase>& OpensslVectors() {
  // Fixed answers work because this mode uses no random start value: the same text and key give
  // the same cipher each time. The lengths cover an empty text, one byte short of a block, exactly
  // a block and one byte over, and the last row checks text outside ASCII.
  static const std::vector<VectorCase> v = {
      {"", "7SJUzum7NuGRIaTrlarSaw=="},
      {"a", "xkYwvhyHhV6m80gUAN6l4g=="},
      {"0123456789abcde", "l0yDEzFfmxGXxJU3ghfwHg=="},
      {"0123456789abcdef", "ERAUHSbNmMRkCUxBsbBMF+0iVM7puzbhkSGk65Wq0ms="},
      {"0123456789abcdef0", "ERAUHSbNmMRkCUxBsbBMFzQ4ey+33DZ3wy/Jm77zdIA="},
      {"{\"gemCount\":5}", "kQSAmM4CtP4n0ukEWYHk5A=="},
      {"\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94 \xEC\x84\xB8\xEA\xB3\x84",
       "NqeCKNwwmP05WMkJlbTUqK7640WbgUS0BqExlOUFpvg="},
  };
  return v;
}

TEST(SaveCipherTest, MatchesRecordedOpensslOutput) {
  for (const VectorCase& c : OpensslVectors()) {
    // Checks both directions against the recorded text. A round trip alone would also pass if the
    // two shared the same mistake.
    EXPECT_EQ(PublicMethod::Encrypt(c.plain, kKey), c.cipher) << c.plain;
    EXPECT_EQ(PublicMethod::Decrypt(c.cipher, kKey), c.plain) << c.cipher;
  }
}

std::string Hex(const std::string& s) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // Unsigned, because a plain char may be negative, and shifting it would give an index in front
  // of the digits. For '0', which is 0x30, the result is "30".
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The same check against the openssl on this machine, on texts made here.
TEST(SaveCipherTest, MatchesOpensslWhenPresent) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "WebAssembly runs no other programs";
#endif
  // The exit status tells whether openssl can be run; without it the test is skipped and does not
  // fail, as the recorded vectors cover the same ground.
  if (std::system("openssl version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl on this machine";
  const fs::path dir = fs::temp_directory_path() / ("sg-openssl-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  GameSaveFile record;
  FillEveryField(record);
  // A length that needs filling up, a length of whole blocks, a real record, and a text with
  // control characters. The last one is built with an explicit length so that it does not end at
  // its zero byte.
  const std::vector<std::string> texts = {std::string(100, 'z'), std::string(112, 'y'), record.ToJson(),
                                          std::string("tab\tnewline\nzero\0byte", 20)};
  for (const std::string& text : texts) {
    const fs::path in = dir / "plain.bin";
    // The text goes through a file because zero bytes and line breaks would not survive on a
    // command line.
    WriteBytes(in, text);
    const std::string command = "openssl enc -aes-256-ecb -K " + Hex(kKey) + " -base64 -A -in " + in.string();
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // The output can be longer than the buffer or arrive in pieces, so it is collected until a
    // read returns nothing.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    // pclose waits for the program and returns its status. Checking it first keeps a failed
    // openssl run from looking like a wrong cipher.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(PublicMethod::Encrypt(text, kKey), out) << text.size() << " bytes";
    std::string back;
    ASSERT_TRUE(PublicMethod::TryDecrypt(out, kKey, back));
    EXPECT_EQ(back, text);
  }
  fs::remove_all(dir);
}

struct DecryptFailCase {
  const char* name;
  std::string text;
  std::string key;
  const char* error;
};

TEST(SaveCipherTest, BadInputFailsWithAReason) {
  // Each row fails at a different check. "AAAAAAAA" is valid Base64 but decodes to 6 bytes, which
  // is no whole block. The wrong key has the right length and comes to light only through the
  // padding.
  const std::vector<DecryptFailCase> cases = {
      {"empty text", "", kKey, "0 cipher bytes, not whole blocks"},
      {"not Base64", "@@@@", kKey, "not Base64"},
      {"partial block", "AAAAAAAA", kKey, "6 cipher bytes, not whole blocks"},
      {"wrong key", "7SJUzum7NuGRIaTrlarSaw==", kOtherKey, "bad padding"},
      {"short key", "7SJUzum7NuGRIaTrlarSaw==", "0123456789abcdef", "the key has 16 bytes, 32 needed"},
  };
  for (const DecryptFailCase& c : cases) {
    std::string out = "kept", error;
    EXPECT_FALSE(PublicMethod::TryDecrypt(c.text, c.key, out, &error)) << c.name;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    // TryDecrypt must not touch the output when it fails, so callers may pass a string they still
    // need.
    EXPECT_EQ(out, "kept") << c.name;
  }
  Log::SetEchoToStderr(false);
  Log::Capture log;
  // The form without Try has no way to return a reason: it logs the error and gives back an empty
  // text, which looks the same as a decrypted empty text.
  EXPECT_EQ(PublicMethod::Decrypt("@@@@", kKey), "");
  EXPECT_TRUE(HasLine(log, LogLevel::Error, "PublicMethod.Decrypt: not Base64"));
  Log::SetEchoToStderr(true);
}

TEST(SaveCipherTest, ConfiguredKeyComesFromTheBuildSettings) {
  BuildConfig::LoadFromText(R"({"save":{"key":")" + kKey + R"("}})");
  EXPECT_EQ(PublicMethod::SaveKey(), kKey);
  // Without a key argument both calls take the key from the build settings. The expected cipher is
  // the recorded one for "a", so a different key would show at once.
  EXPECT_EQ(PublicMethod::Encrypt("a"), "xkYwvhyHhV6m80gUAN6l4g==");
  EXPECT_EQ(PublicMethod::Decrypt("xkYwvhyHhV6m80gUAN6l4g=="), "a");
  // There is no fixture here to clean up, and the settings would otherwise stay loaded for later
  // tests.
  BuildConfig::Reset();
}

// ---- cloud ------------------------------------------------------------------------

class FakeService : public GameServiceImpl {
 public:
  std::string saved, savedName;
  EResult loadResult = EResult::Success;
  std::string loadText;
  void SaveToCloud(const std::string& data, const std::string& name, std::function<void(EResult)> done) override {
    saved = data;
    savedName = name;
    done(EResult::Success);
  }
  void LoadFromCloud(const std::string&, std::function<void(EResult, std::string)> done) override {
    done(loadResult, loadText);
  }
  void ShowLeaderBoard(const std::string&, std::function<void()>) override {}
  void UnlockAchievement(const std::string&, float, std::function<void(EResult)>) override {}
};

TEST_F(SaveTest, CloudWithoutAServiceFails) {
  // Starts with the opposite of what is expected, here and below, so a callback that is never
  // called makes the test fail.
  EResult saveResult = EResult::Success;
  GameSaveFile::SaveToCloud(GameSaveFile::Data(), [&](EResult r) { saveResult = r; });
  EXPECT_EQ(saveResult, EResult::Fail);
  EResult loadResult = EResult::Success;
  bool gotRecord = true;
  GameSaveFile::LoadToCloud([&](EResult r, std::shared_ptr<GameSaveFile> f) {
    loadResult = r;
    gotRecord = f != nullptr;
  });
  EXPECT_EQ(loadResult, EResult::Fail);
  EXPECT_FALSE(gotRecord);
  GameSaveFile::SaveToCloud(GameSaveFile::Data(), nullptr);  // a missing callback is allowed
  GameSaveFile::LoadToCloud(nullptr);
}

struct CloudLoadCase {
  const char* name;
  EResult serviceResult;
  // Selects the text the service returns: the real upload, which is not known when the table is
  // written, or the text given in the row.
  bool validText;
  std::string text;
  EResult expected;
  bool record;
};

TEST_F(SaveTest, CloudCopyRoundTripLeavesTheCurrentRecordAlone) {
  auto owned = std::make_unique<FakeService>();
  // The manager takes ownership in the next line, so the plain pointer has to be fetched first. It
  // stays usable until TearDown sets the service to null.
  FakeService* service = owned.get();
  GameServiceManager::Instance().SetService(std::move(owned));

  FillEveryField(GameSaveFile::Data());
  EResult saveResult = EResult::Fail;
  GameSaveFile::SaveToCloud(GameSaveFile::Data(), [&](EResult r) { saveResult = r; });
  EXPECT_EQ(saveResult, EResult::Success);
  EXPECT_EQ(service->savedName, "game.dat");
  // The cloud copy is the encrypted text alone, without the stream wrapper of the local file, so
  // it can be decrypted directly.
  EXPECT_EQ(PublicMethod::Decrypt(service->saved, kKey), GameSaveFile::Data().ToJson());
  const std::string uploaded = service->saved;

  // A failed result wins over the text that came with it, even a good one. Success without data
  // stays a success but brings no record, so callers have to test the pointer as well as the
  // result.
  const std::vector<CloudLoadCase> cases = {
      {"good copy", EResult::Success, true, "", EResult::Success, true},
      {"no copy", EResult::NotExistFile, false, "", EResult::NotExistFile, false},
      {"success without data", EResult::Success, false, "", EResult::Success, false},
      {"service failure", EResult::Fail, true, "", EResult::Fail, false},
      {"copy does not decrypt", EResult::Success, false, "@@@", EResult::Fail, false},
  };
  GameSaveFile::Data() = GameSaveFile();
  GameSaveFile::Data().gemCount = 1;
  for (const CloudLoadCase& c : cases) {
    service->loadResult = c.serviceResult;
    service->loadText = c.validText ? uploaded : c.text;
    // None of the rows expects LoginDisabled, so finding it afterwards would mean that the
    // callback did not run.
    EResult result = EResult::LoginDisabled;
    std::shared_ptr<GameSaveFile> record;
    Log::Capture log;
    GameSaveFile::LoadToCloud([&](EResult r, std::shared_ptr<GameSaveFile> f) {
      result = r;
      record = std::move(f);
    });
    EXPECT_EQ(result, c.expected) << c.name;
    EXPECT_EQ(record != nullptr, c.record) << c.name;
    // The loaded copy is handed to the callback and nowhere else. Making it the current record
    // takes a separate call to Load with that copy.
    EXPECT_EQ(GameSaveFile::Data().gemCount, 1) << c.name;
    if (record) {
      GameSaveFile expected;
      FillEveryField(expected);
      ExpectSame(*record, expected);
      EXPECT_TRUE(log.Contains("LoadGameDataToCloud:" + uploaded));
      EXPECT_TRUE(log.Contains("LoadGameDataToCloud Decrypt:" + expected.ToJson()));
    }
  }
  // Neither upload nor download may touch the local save.
  EXPECT_TRUE(Files().empty());
}

// ---- tamper-checked integer ----------------------------------------------------------

TEST(CheckedIntTest, ReadsAsItsValueAndSurvivesAChangeBehindItsBack) {
  CheckedInt a = 41;
  ++a;
  a += 8;
  EXPECT_EQ(a, 50);
  CheckedInt b = a;
  // Copies are independent: changing b to -10 leaves a at 50.
  b -= 60;
  EXPECT_EQ(b.Get(), -10);
  EXPECT_EQ(a.Get(), 50);
  // Includes both ends of the int range. The lowest is written as a subtraction because 2147483648
  // is too large for an int literal.
  for (int v : {0, 1, -1, 2147483647, -2147483647 - 1}) {
    a = v;
    EXPECT_EQ(a.Get(), v);
  }
  EXPECT_FALSE(a.tamperDetected());

  // A memory editor finds nothing equal to the plain value and changes a masked copy.
  a = 1234;
  uint32_t words[3];
  // Makes sure that the three words copied below lie inside the object.
  static_assert(sizeof(CheckedInt) >= sizeof words);
  std::memcpy(words, &a, sizeof words);
  for (uint32_t w : words) EXPECT_NE(w, 1234u);
  // Flips sixteen bits of the second word behind the object's back. The value can still be told
  // from what is left, so Get has to return 1234 and set the flag.
  words[1] ^= 0x00FF00FFu;
  std::memcpy(static_cast<void*>(&a), words, sizeof words);
  Log::SetEchoToStderr(false);
  Log::Capture log;
  EXPECT_EQ(a.Get(), 1234);
  // Reads again on purpose: the value must hold, and the count below shows that the change is
  // logged once and not on each read.
  EXPECT_EQ(a.Get(), 1234);
  EXPECT_TRUE(a.tamperDetected());
  EXPECT_EQ(log.Count("CheckedInt: value changed outside its setter; keeping the stored value"), 1);
  Log::SetEchoToStderr(true);
}

}  // namespace
}  // namespace sg
