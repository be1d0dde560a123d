/*
 * Checks how the game picks, stores and switches its language, and how texts, numbers, labels,
 * buttons and toggles follow. All but the device table test run on one fixture that swaps in a
 * small text table. They choose a language through a start on a pretended device, through
 * ChangeLanguage or by using a widget, then read back the current value, the stored number and the
 * looked-up texts. Table, device tags and current language are process-wide, so the fixture puts
 * them back after each test. The widget tests run frames after building their objects, before they
 * check what is shown.
 */
#include <gtest/gtest.h>

#include "game/util/Extension.h"

#include "engine/text/text_layout.h"

#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/data/DataTables.h"
#include "game/localization/GameLanguage.h"
#include "game/localization/GameLanguagePresenters.h"
#include "game/localization/LocalizedText.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The order here must match the numbers of ELanguage, because the tests use one index for both:
// kColumns[5] is Ger and German is stored as 5, so the cell written as "reward-5" is the one a
// German lookup must return. Swapping two entries makes correct lookups look wrong.
std::string LT_GameText::*const kColumns[kLanguageCount] = {
    &LT_GameText::Kor,    &LT_GameText::Jpn, &LT_GameText::Eng, &LT_GameText::Fra,
    &LT_GameText::Ity,    &LT_GameText::Ger, &LT_GameText::Spn, &LT_GameText::Chn_Ga,
    &LT_GameText::Chn_Bu, &LT_GameText::Ind, &LT_GameText::Por, &LT_GameText::Rus,
    &LT_GameText::Thi,    &LT_GameText::Tur, &LT_GameText::Ara, &LT_GameText::Vnm,
};

// A small text table of our own, so the rules are checked without the shipped texts.
class GameLanguageTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Swapping parks the loaded table without copying it and leaves the shared one empty. It
    // relies on savedTable_ being empty, which holds because googletest builds a new fixture
    // object for each test.
    savedTable_.swap(LT_GameText::dicTable);
    savedTags_ = Application::preferredLanguages();
    // The language is static and outlives a test, so each one starts with nothing chosen instead
    // of with the last language of the test before.
    GameLanguage::language.SetValue(ELanguage::None);
    // Each cell names its own column, so a wrong column shows at once.
    LT_GameText row;
    row.TID = "Reward_Desc";
    for (int i = 0; i < kLanguageCount; ++i) row.*kColumns[i] = "reward-" + std::to_string(i);
    Add(row);
    // The doubled backslash puts two characters into the cell, a backslash and an n, not a line
    // break. GetText has to turn the pair into a real line break, while GetLanguageText hands the
    // cell back as it stands.
    Add(Uniform("Two_Lines", "first\\nsecond"));
    Add(Uniform("Count_Format", "{0} of {1}"));
    // With just the German cell empty and the others filled, a lookup that fell back to another
    // column would return "filled" instead of an empty text.
    LT_GameText partly = Uniform("Partly_Empty", "filled");
    partly.Ger.clear();
    Add(partly);
  }
  // Undoes SetUp. The second swap moves the test rows into savedTable_, where they go away with
  // the fixture, and the base class is torn down last because it was set up first.
  void TearDown() override {
    LT_GameText::dicTable.swap(savedTable_);
    Application::OverrideLanguages(savedTags_);
    GameLanguage::language.SetValue(ELanguage::None);
    EngineTest::TearDown();
  }
  // Puts the same text into all sixteen columns, for rows whose expected result must not depend on
  // the language in use.
  static LT_GameText Uniform(const std::string& tid, const std::string& text) {
    LT_GameText row;
    row.TID = tid;
    for (std::string LT_GameText::*col : kColumns) row.*col = text;
    return row;
  }
  static void Add(const LT_GameText& row) { LT_GameText::dicTable[row.TID] = row; }
  // An empty tag becomes an empty list, which stands for a device that reports no language at all,
  // not a list holding one empty tag. The override has to come before InitGameLanguage, which
  // makes its choice during the call.
  static void StartOnDevice(const std::string& tag) {
    Application::OverrideLanguages(tag.empty() ? std::vector<std::string>{} : std::vector<std::string>{tag});
    GameLanguage::InitGameLanguage();
  }

 private:
  std::unordered_map<std::string, LT_GameText> savedTable_;
  std::vector<std::string> savedTags_;
};

// Needs no fixture, since the mapping is checked from its argument alone. Languages without a
// column, such as Swedish, must come out as English, and so must Unknown, so a new device language
// never leaves the game without texts.
TEST(GameLanguageDeviceTable, EveryDeviceLanguageMapsToOneWeShip) {
  struct Case {
    SystemLanguage device;
    ELanguage expected;
  } cases[] = {
      {SystemLanguage::Korean, ELanguage::Korean},
      {SystemLanguage::Japanese, ELanguage::Japanese},
      {SystemLanguage::English, ELanguage::English},
      {SystemLanguage::French, ELanguage::French},
      {SystemLanguage::Italian, ELanguage::Italian},
      {SystemLanguage::German, ELanguage::German},
      {SystemLanguage::Spanish, ELanguage::Spanish},
      {SystemLanguage::ChineseSimplified, ELanguage::ChineseSimplified},
      {SystemLanguage::ChineseTraditional, ELanguage::ChineseTraditional},
      {SystemLanguage::Indonesian, ELanguage::Indonesian},
      {SystemLanguage::Portuguese, ELanguage::Portuguese},
      {SystemLanguage::Russian, ELanguage::Russian},
      {SystemLanguage::Thai, ELanguage::Thai},
      {SystemLanguage::Turkish, ELanguage::Turkish},
      {SystemLanguage::Arabic, ELanguage::Arabic},
      {SystemLanguage::Vietnamese, ELanguage::Vietnamese},
      // No script: no guess.
      {SystemLanguage::Chinese, ELanguage::English},
      {SystemLanguage::Swedish, ELanguage::English},
      {SystemLanguage::Ukrainian, ELanguage::English},
      {SystemLanguage::Hebrew, ELanguage::English},
      {SystemLanguage::Unknown, ELanguage::English},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GameLanguage::FromSystemLanguage(c.device), c.expected) << static_cast<int>(c.device);
}

// Runs a start without a stored choice for each tag. The region decides the script for Chinese:
// zh-TW and zh-HK give the traditional column and zh-CN the simplified one, while a bare zh falls
// to English.
TEST_F(GameLanguageTest, FirstStartStoresTheDeviceLanguage) {
  struct Case {
    const char* tag;
    ELanguage expected;
  } cases[] = {
      {"fr-FR", ELanguage::French},
      {"ja-JP", ELanguage::Japanese},
      {"zh-Hans", ELanguage::ChineseSimplified},
      {"zh-CN", ELanguage::ChineseSimplified},
      {"zh-Hant", ELanguage::ChineseTraditional},
      {"zh-TW", ELanguage::ChineseTraditional},
      {"zh-HK", ELanguage::ChineseTraditional},
      {"zh", ELanguage::English},
      {"sv-SE", ELanguage::English},
      {"uk-UA", ELanguage::English},
      {"ar-EG", ELanguage::Arabic},
      {"", ELanguage::English},
  };
  for (const Case& c : cases) {
    // The start in the previous round stored its result, and a stored choice beats the device.
    // Without this line the first row would store French as 3 and the ja-JP row would then come
    // out as French too.
    PlayerPrefs::DeleteKey(GameLanguage::PrefKey);
    GameLanguage::language.SetValue(ELanguage::None);
    StartOnDevice(c.tag);
    EXPECT_EQ(GameLanguage::language.Value(), c.expected) << c.tag;
    // The default of -1 differs from all expected numbers, so a start that stored nothing fails
    // here. A default of 0 could pass for Korean.
    EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), static_cast<int>(c.expected)) << c.tag;
  }
}

TEST_F(GameLanguageTest, StoredChoiceWinsOverTheDevice) {
  // Korean is number 0, the value easiest to mistake for "nothing stored". It must count as a real
  // choice and beat the Japanese device.
  PlayerPrefs::SetInt(GameLanguage::PrefKey, 0);
  StartOnDevice("ja-JP");
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::Korean);
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 0);
  EXPECT_EQ(GameLanguage::GetText("Reward_Desc"), "reward-0");
  // The labels follow: Han characters now draw with the Korean face.
  EXPECT_EQ(TextSettings::language(), TextLanguage::Korean);
  GameLanguage::ChangeLanguage(ELanguage::ChineseTraditional);
  EXPECT_EQ(TextSettings::language(), TextLanguage::ChineseTraditional);
}

// The table has columns 0 to 15, so 42 has none. The number is still kept as the current language
// and is not replaced by the German of the device. An unknown key gives an empty text here too,
// where with a valid language it would come back as itself.
TEST_F(GameLanguageTest, StoredNumberOutsideTheTableGivesEmptyTexts) {
  PlayerPrefs::SetInt(GameLanguage::PrefKey, 42);
  StartOnDevice("de-DE");
  EXPECT_EQ(static_cast<int>(GameLanguage::language.Value()), 42);
  EXPECT_EQ(GameLanguage::GetText("Reward_Desc"), "");
  EXPECT_EQ(GameLanguage::GetText("No_Such_Key"), "");
}

// ChangeLanguage with None has to be a complete no-op: the value stays Italian, the stored number
// stays 4 and subscribers get no call.
TEST_F(GameLanguageTest, NoneChangesNothingAndTellsNobody) {
  GameLanguage::ChangeLanguage(ELanguage::Italian);
  std::vector<ELanguage> heard;
  // Subscribe calls back at once with the current value, so the list already holds Italian before
  // None is tried. A second entry would mean that None was announced.
  Subscription sub = GameLanguage::language.Subscribe([&](const ELanguage& l) { heard.push_back(l); });
  GameLanguage::ChangeLanguage(ELanguage::None);
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::Italian);
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 4);
  EXPECT_EQ(heard, std::vector<ELanguage>{ELanguage::Italian});  // only the subscribe-time value
  // The callback holds a reference to the local list, and TearDown sets the language once more
  // after that list is gone. Ending the subscription here keeps that later change from reaching
  // it.
  sub.Dispose();
}

TEST_F(GameLanguageTest, SameLanguageIsStoredAgainWithoutNotice) {
  GameLanguage::ChangeLanguage(ELanguage::Thai);
  int notices = 0;
  Subscription sub = GameLanguage::language.Subscribe([&](const ELanguage&) { ++notices; });
  // Removing the number first shows that ChangeLanguage writes even when the value stays the same:
  // 12 for Thai has to reappear. The count stays at the one call made by Subscribe and reaches 2
  // only with the real change to Turkish.
  PlayerPrefs::DeleteKey(GameLanguage::PrefKey);
  GameLanguage::ChangeLanguage(ELanguage::Thai);
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 12);
  EXPECT_EQ(notices, 1);
  GameLanguage::ChangeLanguage(ELanguage::Turkish);
  EXPECT_EQ(notices, 2);
  sub.Dispose();
}

TEST_F(GameLanguageTest, NumbersAreWrittenTheWayTheChosenLanguageWritesThem) {
  // A narrow no-break space for French and a plain no-break space for Russian. Both take several
  // bytes in UTF-8, so they are joined as strings, and in a failure message they look like
  // ordinary spaces.
  const std::string nnbsp = "\u202F", nbsp = "\u00A0";
  struct Case {
    ELanguage language;
    std::string number;
  } cases[] = {
      {ELanguage::Korean, "1,234,567"},          {ELanguage::Japanese, "1,234,567"},
      {ELanguage::English, "1,234,567"},         {ELanguage::French, "1" + nnbsp + "234" + nnbsp + "567"},
      {ELanguage::Italian, "1.234.567"},         {ELanguage::German, "1.234.567"},
      {ELanguage::Spanish, "1.234.567"},         {ELanguage::ChineseSimplified, "1,234,567"},
      {ELanguage::ChineseTraditional, "1,234,567"}, {ELanguage::Indonesian, "1.234.567"},
      {ELanguage::Portuguese, "1.234.567"},      {ELanguage::Russian, "1" + nbsp + "234" + nbsp + "567"},
      {ELanguage::Thai, "1,234,567"},            {ELanguage::Turkish, "1.234.567"},
      {ELanguage::Arabic, "1,234,567"},          {ELanguage::Vietnamese, "1.234.567"},
  };
  for (const Case& c : cases) {
    // ToNumberString takes no language and follows the current one, so the change has to come
    // before the call in each round.
    GameLanguage::ChangeLanguage(c.language);
    EXPECT_EQ(Extension::ToNumberString(1234567), c.number) << static_cast<int>(c.language);
  }
  // TearDown sets the language value directly and does not go through ChangeLanguage. The test
  // therefore ends on English itself rather than leaving the grouping of the last row, Vietnamese,
  // as the last change made.
  GameLanguage::ChangeLanguage(ELanguage::English);
}

TEST_F(GameLanguageTest, LookupRules) {
  GameLanguage::ChangeLanguage(ELanguage::German);
  // The lookups run while this array is built, so German, column 5, must already be current. The
  // two forms of GetText differ on spaces: the one without a language trims the key and finds the
  // row, the one with a language looks for " Reward_Desc " as given, misses, and returns it with
  // its spaces.
  struct Case {
    const char* what;
    std::string got;
    std::string expected;
  } cases[] = {
      {"current column", GameLanguage::GetText("Reward_Desc"), "reward-5"},
      {"given column", GameLanguage::GetText("Reward_Desc", ELanguage::Vietnamese), "reward-15"},
      {"key trimmed", GameLanguage::GetText(" \tReward_Desc  "), "reward-5"},
      {"no trim with a language", GameLanguage::GetText(" Reward_Desc ", ELanguage::English), " Reward_Desc "},
      {"blank key", GameLanguage::GetText("   "), ""},
      {"empty key with a language", GameLanguage::GetText("", ELanguage::English), ""},
      {"case matters", GameLanguage::GetText("reward_desc"), "reward_desc"},
      {"line break", GameLanguage::GetText("Two_Lines"), "first\nsecond"},
      {"line break with a language", GameLanguage::GetText("Two_Lines", ELanguage::Arabic), "first\nsecond"},
      {"raw cell", GameLanguage::GetLanguageText(ELanguage::German, "Two_Lines"), "first\\nsecond"},
      {"empty cell, no fallback", GameLanguage::GetText("Partly_Empty"), ""},
      {"other cells of that row", GameLanguage::GetText("Partly_Empty", ELanguage::French), "filled"},
      {"no column for None", GameLanguage::GetText("Reward_Desc", ELanguage::None), ""},
      {"format", GameLanguage::GetTextFormat("Count_Format", 3, 8), "3 of 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// With None there is no column to read, so even a key that exists gives an empty text, not the key
// itself.
TEST_F(GameLanguageTest, TextsBeforeTheStartUpChoiceAreEmpty) {
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::None);
  EXPECT_EQ(GameLanguage::GetText("Reward_Desc"), "");
}

TEST_F(GameLanguageTest, MissingKeyComesBackAsItselfAndWarnsOnce) {
  GameLanguage::ChangeLanguage(ELanguage::English);
  // Warnings are once per key for the whole process: a fresh key per run.
  static int run = 0;
  const std::string key = "UI_Not_In_Table_" + std::to_string(++run);
  Log::Capture cap;
  // Three lookups in the current language and one in a given language miss the same key. All four
  // return it, yet they must add up to one warning, so both forms share the record of keys already
  // reported.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(GameLanguage::GetText(key), key);
  EXPECT_EQ(GameLanguage::GetText(key, ELanguage::Korean), key);
  int warnings = 0;
  for (const LogLine& l : cap.lines())
    warnings += l.level == LogLevel::Warning && l.text.find(key) != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(GameLanguageTest, LabelsFollowTheLanguageWithinAFrame) {
  GameLanguage::ChangeLanguage(ELanguage::English);
  GameObject* go = GameObject::Create("label");
  Text* label = go->AddComponent<Text>();
  LocalizedText* localized = go->AddComponent<LocalizedText>();
  localized->stringId = "Reward_Desc";
  // The key is assigned after AddComponent, so the label is checked only once a frame has run with
  // the key in place.
  Frames(1);
  EXPECT_EQ(label->text(), "reward-2");
  GameLanguage::ChangeLanguage(ELanguage::Russian);
  Frames(1);
  EXPECT_EQ(label->text(), "reward-11");

  // Unlike a language change, setting a key shows in the label at once, without a frame. The key
  // is also kept, so later refreshes use the new one.
  localized->SetText("Two_Lines");
  EXPECT_EQ(label->text(), "first\nsecond");
  EXPECT_EQ(localized->stringId, "Two_Lines");

  // A table edited after the labels were written shows once they are refreshed.
  LT_GameText::dicTable["Two_Lines"].Rus = "edited";
  // Editing the table tells nobody. This call makes the existing labels look up their keys again,
  // and Russian is the column to edit because it is the current language.
  LocalizedText::SubscribeAll();
  EXPECT_EQ(label->text(), "edited");

  // The static form takes any Text and a key. It passes no arguments, so the placeholders stay in
  // the text as they are.
  LocalizedText::SetText(label, "Count_Format");
  EXPECT_EQ(label->text(), "{0} of {1}");
  LocalizedText::SetText(nullptr, "Count_Format");  // skipped, not a crash
}

// Screen designs set the keys and languages; a label without a Text is skipped.
TEST_F(GameLanguageTest, ScreenDesignFieldsAreRead) {
  GameLanguage::ChangeLanguage(ELanguage::English);
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({"name": "panel", "children": [
      {"name": "title", "components": [{"type": "Text"}, {"type": "LocalizedText", "stringId": "Reward_Desc"}]},
      {"name": "bare", "components": [{"type": "LocalizedText", "stringId": "Two_Lines"}]},
      {"name": "de", "components": [{"type": "Button"}, {"type": "GameLanguageButtonPresenter", "language": "German",
                                      "stringId": "Reward_Desc"}],
       "children": [{"name": "language", "components": [{"type": "Text"}]}, {"name": "button_on"}]}]})"),
                                 "Prefabs_UI/Test");
  // Capturing starts before Instantiate so that complaints about component types or fields are
  // caught. The loop below turns each captured line, whatever its level, into a failure.
  Log::Capture cap;
  GameObject* panel = Instantiate(prefab);
  ASSERT_TRUE(panel);
  for (const LogLine& l : cap.lines()) ADD_FAILURE() << l.text;
  Frames(2);
  EXPECT_EQ(panel->transform()->Find("title")->gameObject()->GetComponent<Text>()->text(), "reward-2");
  // The button label shows column 5 while the game is in English, because the presenter looks up
  // its key in its own language. The title beside it follows the current language, column 2, until
  // the button is pressed.
  EXPECT_EQ(panel->transform()->Find("de/language")->gameObject()->GetComponent<Text>()->text(), "reward-5");
  EXPECT_FALSE(panel->transform()->Find("de/button_on")->gameObject()->activeSelf());
  panel->transform()->Find("de")->gameObject()->GetComponent<Button>()->Press();
  Frames(2);
  EXPECT_EQ(panel->transform()->Find("title")->gameObject()->GetComponent<Text>()->text(), "reward-5");
  EXPECT_TRUE(panel->transform()->Find("de/button_on")->gameObject()->activeSelf());
  LocalizedText::SubscribeAll();  // reaches the label without a Text too, harmlessly
}

// The options screen's set of sixteen buttons, wired as the options panel does
// it: the component is added, then told its language.
TEST_F(GameLanguageTest, LanguageButtonsMarkTheCurrentOneAndSwitch) {
  // The buttons below are given no key, and their labels must still show this row. "LanguageText"
  // is thus the key a language button uses when the design sets none.
  LT_GameText names;
  names.TID = "LanguageText";
  for (int i = 0; i < kLanguageCount; ++i) names.*kColumns[i] = "name-" + std::to_string(i);
  Add(names);
  GameLanguage::ChangeLanguage(ELanguage::English);

  struct Slot {
    Button* button;
    Text* label;
    GameObject* marker;
  };
  std::vector<Slot> slots;
  for (int i = 0; i < kLanguageCount; ++i) {
    GameObject* go = GameObject::Create("language (" + std::to_string(i + 1) + ")");
    Button* button = go->AddComponent<Button>();
    GameObject* label = GameObject::Create("language", go->transform());
    Text* text = label->AddComponent<Text>();
    // Gives the label a text that no row contains, so finding "name-0" and so on later proves that
    // the presenter replaced it.
    text->SetText("design text");
    GameObject* marker = GameObject::Create("button_on", go->transform());
    // The presenter is handed its language and no references. It has to find the label and the
    // marker from the children, so their names "language" and "button_on" must stay as they are.
    go->AddComponent<GameLanguageButtonPresenter>()->language = static_cast<ELanguage>(i);
    slots.push_back({button, text, marker});
  }
  GameObject* other = GameObject::Create("title");
  Text* otherLabel = other->AddComponent<Text>();
  other->AddComponent<LocalizedText>()->stringId = "Reward_Desc";

  // Collects the indexes of the visible markers in order. Comparing with a list of one checks two
  // things together: the right marker is on and the other fifteen are off.
  auto shown = [&] {
    std::vector<int> on;
    for (int i = 0; i < kLanguageCount; ++i)
      if (slots[i].marker->activeSelf()) on.push_back(i);
    return on;
  };
  Frames(2);  // one fixed step
  EXPECT_EQ(shown(), std::vector<int>{2});
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(slots[i].label->text(), "name-" + std::to_string(i)) << i;
  EXPECT_EQ(otherLabel->text(), "reward-2");

  // The press itself changes the value and stores 5, so both are checked before any frame runs.
  // Markers and labels are checked after the frames that follow.
  slots[5].button->Press();
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::German);
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 5);
  Frames(2);
  EXPECT_EQ(shown(), std::vector<int>{5});
  EXPECT_EQ(otherLabel->text(), "reward-5");
  // The buttons keep naming their own languages.
  EXPECT_EQ(slots[0].label->text(), "name-0");
  EXPECT_EQ(slots[14].label->text(), "name-14");
}

TEST_F(GameLanguageTest, LanguageTogglesStartFromTheCurrentOneAndSwitchOnlyWhenTurnedOn) {
  GameLanguage::ChangeLanguage(ELanguage::Japanese);
  // ChangeLanguage has just stored 1 for Japanese. Deleting it makes sure that the 1 found after
  // the first frame was written by the toggle.
  PlayerPrefs::DeleteKey(GameLanguage::PrefKey);
  struct Slot {
    Toggle* toggle;
    Text* label;
  };
  std::vector<Slot> slots;
  for (ELanguage l : {ELanguage::Korean, ELanguage::Japanese, ELanguage::French}) {
    GameObject* go = GameObject::Create("toggle");
    Toggle* toggle = go->AddComponent<Toggle>();
    Text* label = go->AddComponent<Text>();
    auto* p = go->AddComponent<GameLanguageTogglePresenter>();
    p->language = l;
    p->stringId = "Reward_Desc";
    p->text = label;
    slots.push_back({toggle, label});
  }
  Frames(1);
  EXPECT_FALSE(slots[0].toggle->isOn());
  EXPECT_TRUE(slots[1].toggle->isOn());
  EXPECT_FALSE(slots[2].toggle->isOn());
  // The current language's toggle stores its language again at once.
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 1);
  EXPECT_EQ(slots[0].label->text(), "reward-0");
  EXPECT_EQ(slots[2].label->text(), "reward-3");

  // Switching a toggle off must not choose anything: Japanese stays current. Switching the French
  // one on does choose, and stores 3.
  slots[1].toggle->SetIsOn(false);
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::Japanese);
  slots[2].toggle->SetIsOn(true);
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::French);
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), 3);
  // Set once: a later change elsewhere leaves the toggles as they are.
  GameLanguage::ChangeLanguage(ELanguage::Korean);
  Frames(2);
  // Korean is current now, yet its toggle stays off, since the toggles take their state from the
  // language once. The label of the second one also stays with its own column, 1.
  EXPECT_FALSE(slots[0].toggle->isOn());
  EXPECT_EQ(slots[1].label->text(), "reward-1");
}

}  // namespace
}  // namespace sg::test
