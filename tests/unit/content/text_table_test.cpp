// The shipped text table: every key the game asks for exists, in all sixteen
// languages, written in each language's own script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

namespace fs = std::filesystem;

// Text() takes the position in this list as its column number, and the case labels in HasScript
// use the same numbering, so a change of order here has to be made there too.
const char* const kColumnNames[16] = {"Kor",    "Jpn", "Eng", "Fra", "Ity", "Ger", "Spn", "Chn_Ga",
                                      "Chn_Bu", "Ind", "Por", "Rus", "Thi", "Tur", "Ara", "Vnm"};
// Every other column's placeholders and line breaks are compared with this one.
constexpr int kEnglish = 2;

// Keys the game's screens, popups and missions ask for by name.
const char* const kNamedKeys[] = {
    "UI_Ask_Quit",
    "Error_Login",
    "Need_Login",
    "Game_PopUpText_CenterNotLoginIOS",
    "NotEnoughGem",
    "Reward_Desc",
    "ui_please_vote",
    "LanguageText",
    "TextForm_Title_WatchAD",
    "TextForm_Title_Buy",
    "TextForm_Title_ComboOnce",
    "TextForm_Title_ComboOnce_CountText",
    "TextForm_Title_ComboTotal",
    "TextForm_Title_GemOnce",
    "TextForm_Title_GemTotal",
    "TextForm_Title_Playtime",
    "TextForm_Title_ScoreOnce",
    "TextForm_Title_ScoreTotal",
    "FEATURED_TEXT_MISSION",
    "FEATURED_TEXT_AVATAR",
    "FEATURED_TEXT_LOGIN",
    "FEATURED_TEXT_LOGOUT",
    "MainUI_TXT_Cloud_Save",
    "MainUI_TXT_Cloud_Load",
    "UI_Cloud_Text_Info_Save_Body",
    "UI_Cloud_Text_Info_Load_Body",
    "UI_Cloud_Button_Save",
    "UI_Cloud_Button_Load",
    "UI_Cloud_Data_Cloud",
    "UI_Cloud_Data_Device",
    "UI_Cloud_AvatarUnlock_Level",
    "UI_Cloud_Best_Record",
    "UI_Cloud_Gem_Count",
    "Cloud_Load_Fail",
    "Cloud_Load_OK",
    "Cloud_No_Data",
    "Cloud_Save_OK",
    "Cloud_Save_Fail",
    // The achievement list builds these from the achievement's name.
    "Achievement_Name_AvatarUnlock2",
    "Achievement_Desc_AvatarUnlock2",
    "Achievement_Name_AvatarUnlock9",
    "Achievement_Desc_AvatarUnlock9",
    "Achievement_Name_AvatarUnlock17",
    "Achievement_Desc_AvatarUnlock17",
    "Achievement_Name_AvatarUnlock25",
    "Achievement_Desc_AvatarUnlock25",
    "Achievement_Name_AvatarUnlock33",
    "Achievement_Desc_AvatarUnlock33",
    "Achievement_Name_AvatarUnlock41",
    "Achievement_Desc_AvatarUnlock41",
    "Achievement_Name_AvatarUnlock49",
    "Achievement_Desc_AvatarUnlock49",
    "Achievement_Name_Distance1000m",
    "Achievement_Desc_Distance1000m",
    "Achievement_Name_Distance18000m",
    "Achievement_Desc_Distance18000m",
};
// Cells that read the same in English and in some other languages.
const std::set<std::string> kSameEverywhere = {"OK"};

// Decodes UTF-8, which the input must be. The lead byte gives the length and its own low bits,
// then each continuation byte adds six more. For example EA B0 80 starts as 0x0A, becomes 0x2B0
// and ends as 0xAC00, the first Hangul syllable.
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass the
    // one-byte test below.
    unsigned char c = s[i];
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // The size check keeps a sequence cut off at the end of the string from reading past it; the
    // step by n then ends the outer loop.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

// One character of the right script is enough, so a translated cell may still hold digits,
// placeholders or Latin names. An empty text returns false for every column, since the loop never
// runs.
bool HasScript(const std::string& text, int column) {
  auto in = [](char32_t c, char32_t lo, char32_t hi) { return c >= lo && c <= hi; };
  for (char32_t c : CodePoints(text)) {
    switch (column) {
      case 0:
        if (in(c, 0xAC00, 0xD7A3) || in(c, 0x1100, 0x11FF) || in(c, 0x3130, 0x318F)) return true;
        break;
      case 1:
        // Kana or Han characters both count, so a Japanese cell written only in kanji passes.
        if (in(c, 0x3040, 0x30FF) || in(c, 0x4E00, 0x9FFF)) return true;
        break;
      case 7:
      case 8:
        if (in(c, 0x4E00, 0x9FFF)) return true;
        break;
      case 11:
        if (in(c, 0x0400, 0x04FF)) return true;
        break;
      case 12:
        if (in(c, 0x0E00, 0x0E7F)) return true;
        break;
      case 14:
        if (in(c, 0x0600, 0x06FF)) return true;
        break;
      default:
        // Columns without a case of their own have no range to test, so their first character
        // settles it.
        return true;
    }
  }
  return false;
}

// A multiset ignores order but keeps repeats: a translation may move {1} before {0}, yet using {0}
// twice where English has it once is a difference. The match runs to the closing brace, so a
// format suffix inside the braces must agree as well.
std::multiset<std::string> Placeholders(const std::string& text) {
  static const std::regex hole(R"(\{\d+[^}]*\})");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), hole); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

// Counts matches that don't overlap. The search moves on by the length of what, so what must not
// be empty.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

class TextTableTest : public EngineTest {
 protected:
  // The tables are static and outlive a single test, so they are dropped and loaded afresh each
  // time. A failed load is fatal here, and GoogleTest then skips the test body.
  void SetUp() override {
    EngineTest::SetUp();
    GameDataGenerator::Unload();
    ASSERT_TRUE(GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader()));
  }
  void TearDown() override {
    GameDataGenerator::Unload();
    EngineTest::TearDown();
  }
};

TEST_F(TextTableTest, EveryRowIsTranslatedIntoAllSixteenLanguages) {
  // Without a lower bound, an empty table would pass, because the loop below would check nothing.
  ASSERT_GE(LT_GameText::dicTable.size(), std::size(kNamedKeys));
  for (const auto& [key, row] : LT_GameText::dicTable) {
    const std::string& english = *row.Text(kEnglish);
    for (int col = 0; col < 16; ++col) {
      const std::string& cell = *row.Text(col);
      std::string where = key + " / " + kColumnNames[col];
      EXPECT_NE(cell.find_first_not_of(' '), std::string::npos) << where << ": empty";
      // Line breaks are stored as the two characters backslash and n, which the count below relies
      // on; a real newline would escape that count.
      EXPECT_EQ(cell.find('\n'), std::string::npos) << where << ": raw line break (write \\n)";
      EXPECT_EQ(Placeholders(cell), Placeholders(english)) << where << ": " << cell;
      EXPECT_EQ(Count(cell, "\\n"), Count(english, "\\n")) << where << ": line breaks differ from English";
      // The exception comes first because a cell such as "OK" in the Korean column has no Hangul
      // and would fail the script test.
      EXPECT_TRUE(kSameEverywhere.count(cell) || HasScript(cell, col))
          << where << ": not in the language's script: " << cell;
      // This also holds for languages in Latin script, where HasScript can't notice untranslated
      // text. A word that is rightly the same as in English has to be added to kSameEverywhere.
      if (col != kEnglish && !kSameEverywhere.count(english)) {
        EXPECT_NE(cell, english) << where << ": English left in place";
      }
    }
  }
}

TEST_F(TextTableTest, LanguageNamesAreDistinct) {
  const LT_GameText* names = LT_GameText::Get("LanguageText");
  ASSERT_TRUE(names);
  std::set<std::string> seen;
  // insert reports false in second when the name is already there, so the column named in the
  // failure is the later of the two.
  for (int col = 0; col < 16; ++col) EXPECT_TRUE(seen.insert(*names->Text(col)).second) << kColumnNames[col];
}

TEST_F(TextTableTest, NamedAndDataKeysArePresent) {
  // A set, so a key shared by several rows is looked up and reported once.
  std::set<std::string> wanted(std::begin(kNamedKeys), std::end(kNamedKeys));
  for (const auto& [tid, row] : LT_AvatarUnlockTable::dicTable) wanted.insert(row.CharacterNameKey);
  for (const auto& [tid, row] : LT_CharacterTable::dicTable) {
    wanted.insert(row.CharacterNameKey);
    wanted.insert(row.Character_speed_textKey);
  }
  for (const auto& [tid, row] : CrossPromotionTable::dicTable) wanted.insert(row.Reward_Desc_TID);
  for (const std::string& key : wanted) EXPECT_TRUE(LT_GameText::Get(key)) << "missing text key: " << key;
  // The cloud summary lines each take exactly one value.
  for (const char* key : {"UI_Cloud_AvatarUnlock_Level", "UI_Cloud_Best_Record", "UI_Cloud_Gem_Count"})
    EXPECT_EQ(Placeholders(LT_GameText::Get(key)->Eng), std::multiset<std::string>{"{0}"}) << key;
}

// Keys written in the game's code: literal arguments of the text lookups.
std::set<std::string> KeysInCode(const fs::path& root) {
  // Group 1 captures the first argument of GetText or GetTextFormat, group 2 the second argument
  // of LocalizedText::SetText. The custom raw-string delimiter is needed because the pattern
  // itself contains a parenthesis followed by a quote.
  static const std::regex call(
      R"re((?:GetText|GetTextFormat)\s*\(\s*"([^"]+)"|LocalizedText::SetText\s*\([^,;()]*,\s*"([^"]+)")re");
  std::set<std::string> keys;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    // The regex iterators point into this string, so it needs a name and must outlive the loop.
    const std::string text = ss.str();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it)
      keys.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
  }
  return keys;
}

// Keys set in screen designs: the stringId of every label and language control.
void KeysInPrefab(const nlohmann::json& node, std::set<std::string>& keys) {
  if (node.is_object()) {
    if (node.contains("type") && node["type"].is_string()) {
      const std::string type = node["type"].get<std::string>();
      if (type == "LocalizedText" || type == "GameLanguageButtonPresenter" || type == "GameLanguageTogglePresenter") {
        // A button without a string stringId falls back to "LanguageText"; the other two types
        // then add no key.
        if (node.contains("stringId") && node["stringId"].is_string())
          keys.insert(node["stringId"].get<std::string>());
        else if (type == "GameLanguageButtonPresenter")
          keys.insert("LanguageText");
      }
    }
    // Descends into every member, matched or not, so controls are found at any depth. Scalars end
    // the recursion.
    for (const auto& [k, v] : node.items()) KeysInPrefab(v, keys);
  } else if (node.is_array()) {
    for (const auto& v : node) KeysInPrefab(v, keys);
  }
}

TEST_F(TextTableTest, KeysUsedInCodeAndScreensArePresent) {
  const fs::path source = SKYGLIDE_SOURCE_DIR;
  std::set<std::string> used = KeysInCode(source / "src" / "game");
  std::set<std::string> fromContent;
  for (const auto& entry : fs::recursive_directory_iterator(source / "content")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // With exceptions turned off, malformed JSON comes back as a discarded value, and that file is
    // skipped.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_discarded()) KeysInPrefab(j, fromContent);
  }
  for (const std::string& key : used)
    EXPECT_TRUE(LT_GameText::Get(key)) << "code asks for a text key the table lacks: " << key;
  for (const std::string& key : fromContent)
    EXPECT_TRUE(LT_GameText::Get(key)) << "a screen design shows a text key the table lacks: " << key;
}

// The scanner itself: it must see the call forms the game writes.
TEST(TextKeyScanner, FindsLiteralKeysInEveryCallForm) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sg-keys-" + std::to_string(::getpid()));
  fs::create_directories(dir / "ui");
  {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // scan.
    std::ofstream(dir / "a.cpp") << "auto t = GameLanguage::GetText(\"Key_One\");\n"
                                    "auto f = GameLanguage::GetTextFormat( \"Key_Two\", 3);\n"
                                    "auto g = GameLanguage::GetText(\"Key_Three\", ELanguage::English);\n";
    // Placed in a subfolder to exercise the recursive walk. The member call with a single argument
    // must not be taken for a key.
    std::ofstream(dir / "ui" / "b.h") << "LocalizedText::SetText(titleText, \"Key_Four\");\n"
                                         "label->SetText(\"not a key\");\n";
  }
  std::set<std::string> keys = KeysInCode(dir);
  // Removed before the comparison, so a mismatch leaves no files behind.
  fs::remove_all(dir);
  EXPECT_EQ(keys, (std::set<std::string>{"Key_One", "Key_Two", "Key_Three", "Key_Four"}));

  std::set<std::string> fromPrefab;
  KeysInPrefab(nlohmann::json::parse(R"({"name":"root","children":[
      {"name":"t","components":[{"type":"Text"},{"type":"LocalizedText","stringId":"Key_Label"}]},
      {"name":"b","components":[{"type":"GameLanguageButtonPresenter","language":"German"}]},
      {"name":"g","components":[{"type":"GameLanguageTogglePresenter","stringId":"Key_Toggle"}]}]})"),
               fromPrefab);
  EXPECT_EQ(fromPrefab, (std::set<std::string>{"Key_Label", "LanguageText", "Key_Toggle"}));
}

}  // namespace
}  // namespace sg::test
