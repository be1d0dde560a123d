/*
 * Checks how table text becomes typed rows, from cutting one line into cells up to loading six
 * tables in a fixed order. A loader function serves each table's text from memory; heading lines
 * are skipped, and later lines are split and converted cell by cell according to position. The
 * rows live in static maps shared by the whole process, so the fixture unloads them before and
 * after a test. A missing table makes the load return false, while a bad row logs an error and
 * ends that table early.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"

namespace sg {
namespace {

using Cells = std::vector<std::string>;

bool HasError(const Log::Capture& log, const std::string& part) {
  for (const LogLine& l : log.lines())
    if (l.level == LogLevel::Error && l.text.find(part) != std::string::npos) return true;
  return false;
}

const std::string kHeader = "h0\r\nh1\r\nh2\r\nh3\r\n";

struct SplitCase {
  const char* name;
  std::string line;
  Cells cells;
};

// A cell is stored when a comma outside quotes or a CR is met, and text after the last terminator
// is lost: a,b stores a at the comma and drops b. Quotes are removed and only switch the meaning
// of the comma. In the case with a CR inside quotes, that CR ends both the cell x and the open
// quote, so the comma after y separates again and three cells come out.
TEST(SplitStringTest, CellRule) {
  const std::vector<SplitCase> cases = {
      {"empty line", "", {}},
      {"comma and CR", ",\r", {"", ""}},
      {"no terminator loses the cell", "abc", {}},
      {"CR ends the cell", "abc\r", {"abc"}},
      {"last cell without CR dropped", "a,b", {"a"}},
      {"two cells", "a,b\r", {"a", "b"}},
      {"comma inside quotes", "\"a,b\",c,\r", {"a,b", "c", ""}},
      {"comma inside quotes, last cell by CR", "\"a,b\",c\r", {"a,b", "c"}},
      {"decimal comma in quotes", "\"1,5\",x\r", {"1,5", "x"}},
      {"open quote ends at CR", "\"x\r", {"x"}},
      {"CR inside quotes ends the cell and the quote", "\"x\ry,z\r", {"x", "y", "z"}},
      {"doubled quote gives no quote", "a\"\"b\r", {"ab"}},
      {"quotes in the middle only switch", "a\"b,c\"d,e\r", {"ab,cd", "e"}},
      {"spaces are kept", " a , b \r", {" a ", " b "}},
      {"double comma gives an empty cell", "a,,b\r", {"a", "", "b"}},
      {"unterminated quoted cell dropped", "a,\"b,c", {"a"}},
      {"UTF-8 passes through",
       "\xEC\x95\x88\xEB\x85\x95,\"\xE3\x81\x82,\xE3\x81\x84\"\r",
       {"\xEC\x95\x88\xEB\x85\x95", "\xE3\x81\x82,\xE3\x81\x84"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(GameDataGenerator::SplitString(c.line), c.cells) << c.name;
}

// Table files served from memory; a name that is absent has no file.
class DataTablesTest : public ::testing::Test {
 protected:
  // Unloading comes first because rows left in the static tables would turn the same keys into
  // duplicates. The file set is then assigned whole, which also brings back entries a test has
  // erased or replaced. The counts in asked_ are not reset.
  void SetUp() override {
    Log::SetEchoToStderr(false);
    GameDataGenerator::Unload();
    files_ = {
        {"LT_AvatarUnlockTable", std::string(kHeader) +
                                     "1,Name_1,score_once,100,0,0,Booster,1.5,20,30,\"Boost, fast\",11,12,icon_1\r\n"
                                     "2,Name_2,gem_total,500.5,1,2,magnetic,2,25,40,b,13,14,icon_2,extra,cells\r\n"},
        {"LT_PlatformUpgradeTable", std::string(kHeader) + "1,1,10,1.5,2.5\r\n"},
        {"LT_CharacterTable", std::string(kHeader) + "1,Cha_1,0,10,20,Speed_1\r\n"},
        {"LT_GameText", std::string(kHeader) + GameTextRow("UI_Ok", "") + "\r\n"},
        {"LT_UpgradeTable", std::string(kHeader) + "1,0,1,0,0,0.99,1.99,0,0,35.5,0,0,0,0,Cha_01\r\n"},
        {"CrossPromotionTable",
         std::string(kHeader) +
             "1,Promo_1,0,icon,s1,s2,s3,s4,s5,s6,10,20,30,https://a.example,https://i.example,Desc\r\n"},
    };
  }
  void TearDown() override {
    GameDataGenerator::Unload();
    Log::SetEchoToStderr(true);
  }

  // One text row without its terminator: key, fifteen cells "<key>_<n>", then `last`.
  static std::string GameTextRow(const std::string& key, const std::string& last) {
    // Gives 17 cells: the key, fifteen numbered ones and the last. With an empty last the row ends
    // in a comma, so the final cell exists only if the caller adds a CR after it.
    std::string row = key;
    for (int i = 0; i < 15; ++i) row += "," + key + "_" + std::to_string(i);
    return row + "," + last;
  }

  LoadTextDel Loader() {
    // The returned function holds the fixture pointer and must not outlive the test. It reads
    // files_ when called, and counts a request before the lookup, so asking for an absent name is
    // recorded too.
    return [this](const std::string& name) -> std::optional<std::string> {
      ++asked_[name];
      auto it = files_.find(name);
      if (it == files_.end()) return std::nullopt;
      return it->second;
    };
  }

  static std::vector<size_t> Sizes() {
    return {LT_AvatarUnlockTable::dicTable.size(), LT_PlatformUpgradeTable::dicTable.size(),
            LT_CharacterTable::dicTable.size(),    LT_GameText::dicTable.size(),
            LT_UpgradeTable::dicTable.size(),      CrossPromotionTable::dicTable.size()};
  }

  std::map<std::string, std::string> files_;
  std::map<std::string, int> asked_;
};

// A cell's place alone decides its field. In the first unlock row cell 7 (1.5) is MagneticPower,
// cell 8 (20) is BoosterPower and cell 9 (30) is BoosterCost.
TEST_F(DataTablesTest, RowsFilledByPosition) {
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  EXPECT_EQ(Sizes(), (std::vector<size_t>{2, 1, 1, 1, 1, 1}));

  const LT_AvatarUnlockTable* a = LT_AvatarUnlockTable::Get(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->CharacterNameKey, "Name_1");
  EXPECT_EQ(a->Category, "score_once");
  EXPECT_FLOAT_EQ(a->RequestValue1, 100.0f);
  EXPECT_EQ(a->UnlockAvatarSkill, "Booster");
  EXPECT_FLOAT_EQ(a->MagneticPower, 1.5f);
  EXPECT_FLOAT_EQ(a->BoosterPower, 20.0f);
  EXPECT_EQ(a->BoosterCost, 30);
  EXPECT_EQ(a->BoosterString, "Boost, fast");
  EXPECT_EQ(a->TextForm_TitleTID, 11);
  EXPECT_EQ(a->TextForm_DescTID, 12);
  EXPECT_EQ(a->IconFileName, "icon_1");
  // Cells past the last column are ignored.
  const LT_AvatarUnlockTable* b = LT_AvatarUnlockTable::Get(2);
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->RequestValue1, 500.5f);
  EXPECT_FLOAT_EQ(b->RequestValue3, 2.0f);
  EXPECT_EQ(b->IconFileName, "icon_2");

  const LT_UpgradeTable* u = LT_UpgradeTable::Get(1);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->CharacterTID, 1);
  EXPECT_FLOAT_EQ(u->Cost_CharacterBuy_Dollar_IOS, 1.99f);
  EXPECT_FLOAT_EQ(u->gemGenPercent, 35.5f);
  EXPECT_EQ(u->PrefabName, "Cha_01");

  const CrossPromotionTable* p = CrossPromotionTable::Get(1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Promotion_ScreenShot_6, "s6");
  EXPECT_EQ(p->Reward_StarCoin3, 30);
  EXPECT_EQ(p->IOS_GameURL, "https://i.example");
  EXPECT_EQ(p->Reward_Desc_TID, "Desc");

  const LT_PlatformUpgradeTable* pu = LT_PlatformUpgradeTable::Get(1);
  ASSERT_NE(pu, nullptr);
  EXPECT_FLOAT_EQ(pu->Power_Jump, 2.5f);
  const LT_CharacterTable* ch = LT_CharacterTable::Get(1);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->Character_speed_textKey, "Speed_1");
}

// Cell 0 is the key, so language n is read from cell n + 1: Eng is language 2 and takes cell 3,
// which holds UI_Ok_2.
TEST_F(DataTablesTest, GameTextColumnsFollowLanguageOrder) {
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  const LT_GameText* t = LT_GameText::Get("UI_Ok");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Kor, "UI_Ok_0");
  EXPECT_EQ(t->Eng, "UI_Ok_2");
  EXPECT_EQ(t->Ara, "UI_Ok_14");
  EXPECT_EQ(t->Vnm, "");  // the last cell may be empty when the line still ends with a comma and CR
  for (int i = 0; i < 15; ++i) {
    ASSERT_NE(t->Text(i), nullptr);
    EXPECT_EQ(*t->Text(i), "UI_Ok_" + std::to_string(i)) << "language " << i;
  }
  // Compares addresses because Vnm is empty here and an equal value would prove little. Text
  // points into the row itself, so the pointer is good only while the row stays loaded.
  EXPECT_EQ(t->Text(15), &t->Vnm);
  EXPECT_EQ(t->Text(16), nullptr);
  EXPECT_EQ(t->Text(-1), nullptr);
}

// The web page's table has the English column; another language's column arrives as its own
// file ("TID,text" rows after the heading lines) and fills that column only.
TEST_F(DataTablesTest, ALanguageColumnFileFillsItsColumnOnly) {
  // The row has 17 cells: the key, two empty ones, OK, then thirteen empty ones, twelve ended by
  // commas and the last by the CR.
  files_["LT_GameText"] = std::string(kHeader) + "UI_Ok,,,OK" + std::string(13, ',') + "\r\n";
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  const int jpn = 1;
  EXPECT_STREQ(LT_GameText::ColumnName(jpn), "Jpn");
  EXPECT_STREQ(LT_GameText::ColumnName(15), "Vnm");
  EXPECT_EQ(LT_GameText::ColumnName(16), nullptr);
  std::string column = std::string(kHeader) +
                       "UI_Ok,\"は,い\"\r\n"  // a quoted cell keeps its comma
                       "UI_New,新しい\r\n"
                       "\r\n"
                       "UI_Bad\r\n";  // too few cells: skipped
  // Applied after the main table, so an existing key keeps its other columns, while an unknown key
  // gets a new row. The short lines, including the one with just a CR, do not make the call return
  // false.
  ASSERT_TRUE(LT_GameText::LoadLanguageColumn(jpn, column));
  const LT_GameText* ok = LT_GameText::Get("UI_Ok");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Jpn, "は,い");
  EXPECT_EQ(ok->Eng, "OK");
  EXPECT_EQ(ok->Kor, "");
  const LT_GameText* added = LT_GameText::Get("UI_New");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->TID, "UI_New");
  EXPECT_EQ(added->Jpn, "新しい");
  EXPECT_EQ(LT_GameText::Get("UI_Bad"), nullptr);
  EXPECT_FALSE(LT_GameText::LoadLanguageColumn(16, column));
  EXPECT_FALSE(LT_GameText::LoadLanguageColumn(-1, column));
}

TEST_F(DataTablesTest, GetOfMissingKeyOrUnloadedTable) {
  EXPECT_EQ(LT_AvatarUnlockTable::Get(1), nullptr);
  EXPECT_EQ(LT_GameText::Get("UI_Ok"), nullptr);
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  EXPECT_EQ(LT_AvatarUnlockTable::Get(3), nullptr);
  EXPECT_EQ(LT_GameText::Get("ui_ok"), nullptr);
  EXPECT_EQ(CrossPromotionTable::Get(0), nullptr);
}

struct HeaderCase {
  const char* name;
  std::string text;
  size_t rows;
};

// Heading lines are skipped by count, whatever they hold, so four lines of valid numbers give no
// rows. Lines are cut at LF and the CR stays as the terminator of the last cell, which is why row
// carries its own CR. A line with nothing before its LF is skipped silently; one with only a CR is
// a row with too few cells.
TEST_F(DataTablesTest, HeaderLinesAndEmptyLinesAreSkipped) {
  const std::string row = "7,1,10,1.5,2.5\r";
  const std::vector<HeaderCase> cases = {
      {"empty file", "", 0},
      {"four lines, no final LF", "h0\r\nh1\r\nh2\r\nh3\r", 0},
      {"four lines and a final LF", kHeader, 0},
      {"a header line that looks like data", "1,1,1,1,1\r\n2,2,2,2,2\r\n3,3,3,3,3\r\n4,4,4,4,4\r\n", 0},
      {"one row", kHeader + row + "\n", 1},
      {"row without final LF", kHeader + row, 1},
      {"empty lines between rows", kHeader + "\n" + row + "\n\n8,1,1,1,1\r\n\n", 2},
      {"LF-only header lines", "a\nb\nc\nd\n" + row + "\n", 1},
  };
  for (const HeaderCase& c : cases) {
    // Key 7 occurs in several cases and would be a duplicate if the previous rows were still
    // loaded.
    LT_PlatformUpgradeTable::UnloadFile();
    files_["LT_PlatformUpgradeTable"] = c.text;
    Log::Capture log;
    EXPECT_TRUE(LT_PlatformUpgradeTable::LoadFile(Loader())) << c.name;
    EXPECT_EQ(LT_PlatformUpgradeTable::dicTable.size(), c.rows) << c.name;
    EXPECT_TRUE(log.lines().empty()) << c.name << ": " << (log.lines().empty() ? "" : log.lines()[0].text);
  }
}

// Row text holding a bad row, with the error it must log. Lines count from 1 and include headings
// and empty lines; cells count from 0.
struct ErrorCase {
  const char* name;
  std::string rows;       // after the header; line 5 is the first row
  std::string expected;   // in the error line
  std::vector<int> kept;  // rows loaded before the error
};

TEST_F(DataTablesTest, DataErrorReportsLineAndCellAndKeepsEarlierRows) {
  const std::vector<ErrorCase> cases = {
      {"too few cells",
       "1,a,0,1,2,k\r\n2,a,0,1\r\n3,a,0,1,2,k\r\n",
       "LT_CharacterTable line 6: 4 cells, 6 needed",
       {1}},
      {"last cell without CR", "1,a,0,1,2,k\r\n2,a,0,1,2,k\n", "LT_CharacterTable line 6: 5 cells, 6 needed", {1}},
      {"float that does not parse",
       "1,a,0,1,2,k\r\n2,a,0,1,2,k\r\n3,a,0,fast,2,k\r\n",
       "LT_CharacterTable line 7, cell 3 (Character_LowSpeed): \"fast\" is not a number",
       {1, 2}},
      {"int that does not parse",
       "1,a,x,1,2,k\r\n",
       "LT_CharacterTable line 5, cell 2 (IsLocked): \"x\" is not an integer",
       {}},
      {"int with a fraction",
       "1,a,0,1,2,k\r\n2,a,1.5,1,2,k\r\n",
       "LT_CharacterTable line 6, cell 2 (IsLocked): \"1.5\" is not an integer",
       {1}},
      {"int out of range", "99999999999,a,0,1,2,k\r\n", "line 5, cell 0 (TID): \"99999999999\" is not an integer", {}},
      {"empty key", ",a,0,1,2,k\r\n", "line 5, cell 0 (TID): \"\" is not an integer", {}},
      {"float not a number", "1,a,0,nan,2,k\r\n", "cell 3 (Character_LowSpeed): \"nan\" is not a number", {}},
      {"float hex", "1,a,0,0x10,2,k\r\n", "cell 3 (Character_LowSpeed): \"0x10\" is not a number", {}},
      {"float overflow", "1,a,0,1e50,2,k\r\n", "cell 3 (Character_LowSpeed): \"1e50\" is not a number", {}},
      {"duplicate key",
       "1,a,0,1,2,k\r\n\n4,a,0,1,2,k\r\n1,b,0,1,2,k\r\n",
       "LT_CharacterTable line 8, cell 0 (TID): \"1\" is already in the table",
       {1, 4}},
      {"line with only CR", "1,a,0,1,2,k\r\n\r\n", "LT_CharacterTable line 6: 1 cells, 6 needed", {1}},
  };
  for (const ErrorCase& c : cases) {
    LT_CharacterTable::UnloadFile();
    files_["LT_CharacterTable"] = kHeader + c.rows;
    Log::Capture log;
    EXPECT_TRUE(LT_CharacterTable::LoadFile(Loader())) << c.name;
    ASSERT_EQ(log.lines().size(), 1u) << c.name;
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error) << c.name;
    EXPECT_NE(log.lines()[0].text.find(c.expected), std::string::npos) << c.name << ": " << log.lines()[0].text;
    std::vector<int> keys;
    for (const auto& [tid, row] : LT_CharacterTable::dicTable) keys.push_back(tid);
    EXPECT_EQ(keys, c.kept) << c.name;
  }
}

TEST_F(DataTablesTest, NumbersAcceptedInCells) {
  // SplitString keeps the spaces around the 1, so the number conversion has to accept them. A plus
  // sign, an exponent and a point without digits on one side pass too; 7. is checked only by the
  // second row being present.
  files_["LT_PlatformUpgradeTable"] = std::string(kHeader) + " 1 ,+2,-3,-0.5,1e2\r\n2,0,0,.5,7.\r\n";
  ASSERT_TRUE(LT_PlatformUpgradeTable::LoadFile(Loader()));
  const LT_PlatformUpgradeTable* r = LT_PlatformUpgradeTable::Get(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->UpgradeStep, 2);
  EXPECT_EQ(r->Cost, -3);
  EXPECT_FLOAT_EQ(r->Power_Thrust, -0.5f);
  EXPECT_FLOAT_EQ(r->Power_Jump, 100.0f);
  ASSERT_NE(LT_PlatformUpgradeTable::Get(2), nullptr);
  EXPECT_FLOAT_EQ(LT_PlatformUpgradeTable::Get(2)->Power_Thrust, 0.5f);
}

// Row A ends with a CR and fills all 17 cells. Row B ends in a comma, which closes its sixteenth
// cell, and the bare LF closes no further one.
TEST_F(DataTablesTest, GameTextRowNeedsItsFinalTerminator) {
  // Without the CR the empty last language cell is lost: 16 cells, a data error.
  files_["LT_GameText"] = std::string(kHeader) + GameTextRow("A", "last") + "\r\n" + GameTextRow("B", "") + "\n";
  Log::Capture log;
  EXPECT_TRUE(LT_GameText::LoadFile(Loader()));
  EXPECT_NE(LT_GameText::Get("A"), nullptr);
  EXPECT_EQ(LT_GameText::Get("A")->Vnm, "last");
  EXPECT_EQ(LT_GameText::Get("B"), nullptr);
  EXPECT_TRUE(HasError(log, "LT_GameText line 6: 16 cells, 17 needed"));
}

TEST_F(DataTablesTest, MissingTableStopsTheLoadThere) {
  const char* names[] = {"LT_AvatarUnlockTable", "LT_PlatformUpgradeTable", "LT_CharacterTable",
                         "LT_GameText",          "LT_UpgradeTable",         "CrossPromotionTable"};
  const std::vector<size_t> full = {2, 1, 1, 1, 1, 1};
  // With missing = 2 the expected sizes are 2, 1, 0, 0, 0, 0. The index has to rise: asked_ keeps
  // its counts between turns, and those of the later tables are still zero only because earlier
  // turns stopped sooner.
  for (int missing = 0; missing < 6; ++missing) {
    // Empties the tables filled by the previous turn and restores the file it erased.
    SetUp();
    files_.erase(names[missing]);
    Log::Capture log;
    EXPECT_FALSE(GameDataGenerator::Initialize(Loader())) << names[missing];
    std::vector<size_t> expected(6, 0);
    for (int i = 0; i < missing; ++i) expected[i] = full[i];
    EXPECT_EQ(Sizes(), expected) << names[missing];
    ASSERT_EQ(log.lines().size(), 1u) << names[missing];
    EXPECT_EQ(log.lines()[0].text, std::string(names[missing]) + " Load Fail");
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    // The tables after the missing one are not even asked for.
    for (int i = missing + 1; i < 6; ++i) EXPECT_EQ(asked_[names[i]], 0) << names[i];
  }
}

TEST_F(DataTablesTest, ReloadAfterUnloadMatchesAndReloadWithoutUnloadMeetsDuplicates) {
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  const std::vector<size_t> first = Sizes();
  GameDataGenerator::Unload();
  EXPECT_EQ(Sizes(), std::vector<size_t>(6, 0));
  ASSERT_TRUE(GameDataGenerator::Initialize(Loader()));
  EXPECT_EQ(Sizes(), first);
  EXPECT_EQ(LT_AvatarUnlockTable::Get(1)->BoosterString, "Boost, fast");

  // Starts here to hold only the messages of the third load. That load meets an existing key in
  // the first row of each table and stops there, so the sizes stay the same. It still returns
  // true, since a duplicate is a data error and not a missing file.
  Log::Capture log;
  EXPECT_TRUE(GameDataGenerator::Initialize(Loader()));
  EXPECT_EQ(Sizes(), first);
  EXPECT_TRUE(HasError(log, "LT_AvatarUnlockTable line 5, cell 0 (TID): \"1\" is already in the table"));
  EXPECT_TRUE(HasError(log, "CrossPromotionTable line 5, cell 0 (TID): \"1\" is already in the table"));
}

TEST_F(DataTablesTest, NoLoaderFindsNothing) {
  // An empty function gives false, just like the loader further down that can be called but finds
  // no file.
  EXPECT_FALSE(LT_GameText::LoadFile(LoadTextDel()));
  Log::Capture log;
  EXPECT_FALSE(GameDataGenerator::Initialize([](const std::string&) { return std::optional<std::string>(); }));
  EXPECT_TRUE(log.Contains("LT_AvatarUnlockTable Load Fail"));
}

}  // namespace
}  // namespace sg
