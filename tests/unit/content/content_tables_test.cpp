// The shipped data tables: they load cleanly and hold a whole game's worth of
// avatars, missions and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// Each name serves twice: as the file name of the CSV and as the key to its column count.
constexpr const char* kTables[] = {"LT_AvatarUnlockTable", "LT_PlatformUpgradeTable", "LT_CharacterTable",
                                   "LT_GameText",          "LT_UpgradeTable",         "CrossPromotionTable"};
// The list is checked both ways: a row may not use a kind missing here, and each kind here must be
// used by some row.
const std::vector<std::string> kMissionKinds = {"score_once",  "score_total", "gem_once", "gem_total", "combo_once",
                                                "combo_total", "buy",         "playtime", "ad"};

// Binary mode keeps CR LF as it stands in the file, which the line checks depend on. A file that
// can't be opened gives an empty string, and the caller rejects that.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ShippedTablesTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The tables are static, so rows left by an earlier test are dropped before loading.
    GameDataGenerator::Unload();
    Log::Capture cap;
    // Result and messages are stored, not asserted here, so load errors are reported by one test
    // while the others still check the rows.
    loaded_ = GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
    for (const LogLine& l : cap.lines())
      if (l.level != LogLevel::Info) problems_.push_back(l.text);
  }
  void TearDown() override {
    GameDataGenerator::Unload();
    EngineTest::TearDown();
  }
  bool loaded_ = false;
  std::vector<std::string> problems_;
};

TEST_F(ShippedTablesTest, EveryTableLoadsWithoutADataError) {
  EXPECT_TRUE(loaded_);
  // Each message becomes a failure of its own, so one run lists all the data errors.
  for (const std::string& p : problems_) ADD_FAILURE() << p;
  EXPECT_FALSE(LT_AvatarUnlockTable::dicTable.empty());
  EXPECT_FALSE(LT_PlatformUpgradeTable::dicTable.empty());
  EXPECT_FALSE(LT_CharacterTable::dicTable.empty());
  EXPECT_FALSE(LT_GameText::dicTable.empty());
  EXPECT_FALSE(LT_UpgradeTable::dicTable.empty());
  EXPECT_FALSE(CrossPromotionTable::dicTable.empty());
}

// The line rule drops a last cell without a terminator, and extra cells are
// ignored silently, so both would hide an editing slip: every line ends in
// CR LF and every row has exactly its table's cells.
TEST_F(ShippedTablesTest, FilesKeepTheLineFormat) {
  // Looked up with at(), which throws for a missing name, so a table added to kTables needs an
  // entry here too.
  const std::map<std::string, size_t> columns = {{"LT_AvatarUnlockTable", 14}, {"LT_PlatformUpgradeTable", 5},
                                                 {"LT_CharacterTable", 6},     {"LT_GameText", 17},
                                                 {"LT_UpgradeTable", 15},      {"CrossPromotionTable", 16}};
  for (const char* table : kTables) {
    // Reads the raw file from the source tree instead of going through the loader, which would
    // hide the slips this test looks for.
    std::string text = ReadFile(std::string(SKYGLIDE_SOURCE_DIR) + "/content/DataTable/" + table + ".csv");
    ASSERT_FALSE(text.empty()) << table;
    EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) << table << ": last line";
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) ADD_FAILURE() << table << ": byte order mark in the first key";
    std::vector<std::string> lines;
    size_t start = 0;
    // Collects the text before each LF, so "a\r\nb\r\n" gives "a\r" and "b\r". Text after the last
    // LF is not collected, which is why the file's ending is checked separately above.
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    // Demands at least one data row after the header lines, and makes lines[0] below valid.
    ASSERT_GT(lines.size(), size_t(GameDataGenerator::columnInfoMax)) << table;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      EXPECT_TRUE(!line.empty() && line.back() == '\r') << table << " line " << i << ": no CR before LF";
      if (i < size_t(GameDataGenerator::columnInfoMax)) continue;
      // find gives the first CR, so it equals the last position only if there is no other CR in
      // the line.
      EXPECT_EQ(line.find('\r'), line.size() - 1) << table << " line " << i << ": stray CR";
      EXPECT_EQ(GameDataGenerator::SplitString(line).size(), columns.at(table)) << table << " line " << i;
    }
    // The first header line names the columns.
    EXPECT_EQ(GameDataGenerator::SplitString(lines[0]).size(), columns.at(table)) << table;
  }
}

TEST_F(ShippedTablesTest, FiftySixAvatarsInSevenCharactersOfEight) {
  const auto& unlock = LT_AvatarUnlockTable::dicTable;
  const auto& upgrade = LT_UpgradeTable::dicTable;
  ASSERT_EQ(unlock.size(), 56u);
  ASSERT_EQ(upgrade.size(), 56u);
  ASSERT_EQ(LT_CharacterTable::dicTable.size(), 7u);
  // insert().second is false for a value already present, which is how the loop finds a model or
  // icon used twice.
  std::set<std::string> prefabs, icons;
  for (int tid = 1; tid <= 56; ++tid) {
    const LT_AvatarUnlockTable* a = LT_AvatarUnlockTable::Get(tid);
    const LT_UpgradeTable* u = LT_UpgradeTable::Get(tid);
    ASSERT_TRUE(a && u) << tid;  // contiguous numbers: the shop shows full pages
    // Avatar 8 gives 7/8+1 = 1 with step 7, avatar 9 gives 8/8+1 = 2 with step 0, and avatar 56
    // gives character 7 with step 7.
    int character = (tid - 1) / 8 + 1;
    EXPECT_EQ(u->CharacterTID, character) << tid;
    EXPECT_EQ(u->UpgradeStep, (tid - 1) % 8) << tid;
    // The first model of a page is the character's base model, the rest are its upgrades.
    if ((tid - 1) % 8 == 0) {
      EXPECT_EQ(u->Cost_UpgradePoint, 0) << tid;
    } else {
      EXPECT_GT(u->Cost_UpgradePoint, 0) << tid;
    }
    const LT_CharacterTable* c = LT_CharacterTable::Get(character);
    ASSERT_TRUE(c) << character;
    EXPECT_EQ(a->CharacterNameKey, c->CharacterNameKey) << tid;
    EXPECT_TRUE(prefabs.insert(u->PrefabName).second) << "model used twice: " << u->PrefabName;
    EXPECT_TRUE(icons.insert(a->IconFileName).second) << "icon used twice: " << a->IconFileName;
    EXPECT_FALSE(u->PrefabName.empty() || a->IconFileName.empty()) << tid;
  }
  EXPECT_EQ(LT_CharacterTable::Get(1)->IsLocked, 0);
}

TEST_F(ShippedTablesTest, MissionsOfEveryKindGrowAlongTheLine) {
  std::map<std::string, std::vector<float>> targets;
  for (const auto& [tid, row] : LT_AvatarUnlockTable::dicTable) {
    if (tid == 1) continue;  // owned from the start: its mission never runs
    EXPECT_NE(std::find(kMissionKinds.begin(), kMissionKinds.end(), row.Category), kMissionKinds.end())
        << tid << ": " << row.Category;
    EXPECT_GT(row.RequestValue1, 0) << tid;
    // Targets are gathered in the table's iteration order, and the growth check below takes that
    // for avatar order.
    targets[row.Category].push_back(row.RequestValue1);
  }
  for (const std::string& kind : kMissionKinds) {
    // operator[] creates an empty list for an unused kind; the next check reports it and the loop
    // after it then does nothing.
    const auto& t = targets[kind];
    EXPECT_FALSE(t.empty()) << kind << " never used";
    for (size_t i = 1; i < t.size(); ++i) EXPECT_GT(t[i], t[i - 1]) << kind << " target " << i;
  }
  // The first avatars come within a few runs.
  const LT_AvatarUnlockTable* second = LT_AvatarUnlockTable::Get(2);
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->Category == "score_once" && second->RequestValue1 <= 1000) << second->Category;
  // The last ones take long: the distances asked at the end are tens of times the first ones.
  EXPECT_GE(targets["score_total"].back(), 50 * targets["score_total"].front());
  // If the first such mission asked for 500, the last would have to ask for at least 5000. Totals
  // add up over runs, so they must grow fifty-fold.
  EXPECT_GE(targets["score_once"].back(), 10 * targets["score_once"].front());
}

TEST_F(ShippedTablesTest, PowersGrowWhereTheSkillSaysSo) {
  const LT_AvatarUnlockTable* prev = nullptr;
  int boosters = 0, magnets = 0;
  for (const auto& [tid, row] : LT_AvatarUnlockTable::dicTable) {
    std::string skill = row.UnlockAvatarSkill;
    // Lower-cased on a copy, so the spelling in the table may vary in case.
    std::transform(skill.begin(), skill.end(), skill.begin(), [](unsigned char ch) { return std::tolower(ch); });
    EXPECT_TRUE(skill.empty() || skill == "booster" || skill == "magnetic") << tid << ": " << skill;
    EXPECT_GT(row.MagneticPower, 0) << tid;
    if (row.BoosterPower > 0) {
      EXPECT_GT(row.BoosterCost, 0) << tid;
      EXPECT_FALSE(row.BoosterString.empty()) << tid;
    }
    if (prev) {
      // Each skill raises its own power and nothing else changes without one.
      EXPECT_EQ(row.BoosterPower > prev->BoosterPower, skill == "booster") << tid;
      EXPECT_EQ(row.BoosterCost > prev->BoosterCost, skill == "booster") << tid;
      EXPECT_EQ(row.MagneticPower > prev->MagneticPower, skill == "magnetic") << tid;
      EXPECT_GE(row.BoosterPower, prev->BoosterPower) << tid;
      EXPECT_GE(row.BoosterCost, prev->BoosterCost) << tid;
      EXPECT_GE(row.MagneticPower, prev->MagneticPower) << tid;
    }
    boosters += skill == "booster";
    magnets += skill == "magnetic";
    // Points into the table itself, which stays valid because the loop doesn't change the table.
    prev = &row;
  }
  EXPECT_GE(boosters, 5);
  EXPECT_GE(magnets, 5);
  EXPECT_GT(LT_AvatarUnlockTable::Get(56)->BoosterPower, 0);

  const LT_UpgradeTable* before = nullptr;
  for (const auto& [tid, row] : LT_UpgradeTable::dicTable) {
    EXPECT_GT(row.gemGenPercent, 0) << tid;
    EXPECT_LT(row.gemGenPercent, 99) << tid;  // 99 would put gems on every deck
    if (before) {
      // Equal neighbours are allowed here, unlike the platform upgrades below, where cost, thrust
      // and jump must all rise with each row.
      EXPECT_GE(row.gemGenPercent, before->gemGenPercent) << tid;
    }
    before = &row;
  }
  const LT_PlatformUpgradeTable* step = nullptr;
  for (const auto& [tid, row] : LT_PlatformUpgradeTable::dicTable) {
    if (step) {
      EXPECT_GT(row.Cost, step->Cost) << tid;
      EXPECT_GT(row.Power_Thrust, step->Power_Thrust) << tid;
      EXPECT_GT(row.Power_Jump, step->Power_Jump) << tid;
    }
    step = &row;
  }
}

TEST_F(ShippedTablesTest, PromotedGamesAreOursAndPay) {
  // The whole address must fit the pattern: the game's name takes lower-case letters, digits and
  // hyphens, and the optional query takes lower-case letters, = and &. A digit in the query
  // already fails.
  const std::regex ownPage(R"(^https://skyglide\.example/games/[a-z0-9-]+(\?[a-z=&]+)?$)");
  for (const auto& [tid, row] : CrossPromotionTable::dicTable) {
    EXPECT_FALSE(row.Name_String_TID.empty()) << tid;
    EXPECT_TRUE(std::regex_match(row.AOS_GameURL, ownPage)) << row.AOS_GameURL;
    EXPECT_TRUE(std::regex_match(row.IOS_GameURL, ownPage)) << row.IOS_GameURL;
    // The first reward must pay something, while the second and third may be zero but not
    // negative.
    EXPECT_GT(row.Reward_StarCoin1, 0) << tid;
    EXPECT_GE(row.Reward_StarCoin2, 0) << tid;
    EXPECT_GE(row.Reward_StarCoin3, 0) << tid;
    for (const std::string* shot : {&row.Promotion_Icon, &row.Promotion_ScreenShot_1, &row.Promotion_ScreenShot_5})
      EXPECT_FALSE(shot->empty()) << tid;
    // The description is a key into the text table, so it must lead to an existing row there.
    EXPECT_TRUE(LT_GameText::Get(row.Reward_Desc_TID)) << tid << ": " << row.Reward_Desc_TID;
  }
}

}  // namespace
}  // namespace sg::test
