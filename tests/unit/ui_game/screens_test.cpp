// The screens of the real scene: each button's one transition, the booster
// offer, the free-gem video, the pause popup's buttons, the result's figures
// and review milestones, the options' language, sound and backdrop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/app/prefs.h"
#include "engine/core/log.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/localization/LocalizedText.h"
#include "game/ui/RunPresenters.h"
#include "game/world/BlockController.h"
#include "game/world/ObjectScrollController.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

// Drives the loaded main scene through real object paths: a test presses a button or writes the
// save record, runs frames so the presenters react, then reads the game state, the time scale or
// the visible objects. Buttons act at once, while showing, hiding and removing a screen take
// frames, which is why most steps are followed by a wait. Static data such as the save record, the
// language and the preferences outlives a scene, so tests set the values they depend on and put
// shared switches back.
class ScreensTest : public MainSceneTest {
 protected:
  // The table check comes before the base set-up because the scene that set-up loads depends on
  // the tables. Row 1 stands for the whole set: if it is missing, everything is read again.
  void SetUp() override {
    // Another suite may have unloaded the tables, and a second scene load does not read them again.
    if (!LT_AvatarUnlockTable::Get(1)) GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
    MainSceneTest::SetUp();
    // Labels are compared with English strings, so neither the device language nor a stored choice
    // may decide the start.
    GameLanguage::ChangeLanguage(ELanguage::English);
    Frames(40);  // the title's show animation
  }
  // The recorder's callback writes into this fixture, so it is cut off before the base tear-down,
  // whose own state changes would otherwise still reach it.
  void TearDown() override {
    stateSub_.Dispose();
    MainSceneTest::TearDown();
  }
  Button* ButtonAt(const std::string& path) { return Finder::Find<Button>(path); }
  Text* TextAt(const std::string& path) { return Finder::Find<Text>(path); }
  // Uses the whole parent chain: an active object under a hidden parent counts as hidden. An
  // object that does not exist also gives false, so a negative check alone does not prove that the
  // path is right.
  bool Shown(const std::string& path) {
    GameObject* go = Finder::Find(path);
    return go && go->activeInHierarchy();
  }
  static constexpr const char* kTitle = "Canvas_Ui/Main_Ui/";
  std::string Title(const char* p) { return std::string(kTitle) + p; }
  GamePausePresenter* Pause() { return scene().FindObjectOfType<GamePausePresenter>(); }
  // Searches the open popup by object name and returns the first match, or null when no popup
  // exists or no button has that name. Callers that press the result directly rely on the popup
  // still being there.
  Button* OnPause(const char* name) {
    GamePausePresenter* p = Pause();
    if (!p) return nullptr;
    std::vector<Button*> all;
    p->gameObject()->GetComponentsInChildren(all, true);
    for (Button* b : all)
      if (b->gameObject()->name() == name) return b;
    return nullptr;
  }
  OptionPresenter* Options() { return scene().FindObjectOfType<OptionPresenter>(); }
  // The number is part of the object's name in the scene. The tests below use 3 for English, 4 for
  // French and 6 for German. Null when the options screen is not open.
  Button* LanguageButton(int n) {
    OptionPresenter* o = Options();
    if (!o) return nullptr;
    Transform* t = o->transform()->Find("pnl_Language/grp_Languages/language (" + std::to_string(n) + ")");
    return t ? t->gameObject()->GetComponent<Button>() : nullptr;
  }
  // Call it only with the options open and an existing number, since the button is used without a
  // null check. The marker is returned even while switched off, which lets a test read activeSelf
  // on it.
  GameObject* Marker(int n) {
    Transform* t = LanguageButton(n)->transform()->Find("button_on");
    return t ? t->gameObject() : nullptr;
  }
  std::vector<GameState> states_;
  Subscription stateSub_;
  // Clearing after subscribing drops whatever the subscription itself delivers, such as the
  // current state, so the list holds later changes alone. Call it right before the steps to be
  // judged.
  void RecordStates() {
    stateSub_ = gc->gameState.Subscribe([this](const GameState& s) { states_.push_back(s); });
    states_.clear();
  }
};

// Follows one trip from the title to the options, back, and into a run. The list of states at the
// end catches a change that the single checks in between would miss, such as a state entered and
// left again within one press.
TEST_F(ScreensTest, EachTitleButtonCallsItsOneTransitionOnlyOnTheTitle) {
  RecordStates();
  // Options and back by its backdrop.
  ButtonAt(Title("UnderUi/Root/Option"))->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Option);
  ASSERT_NE(Options(), nullptr);
  Frames(30);
  // The backdrop is the options screen's own root object, which carries a Button itself.
  Options()->gameObject()->GetComponent<Button>()->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  Frames(40);
  EXPECT_EQ(Options(), nullptr) << "the options screen removes itself once closed";
  // Start, and then the title's other buttons do nothing during the run (the title is hiding).
  ButtonAt(Title("UnderUi/Root/Start (1)"))->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
  // One frame is far too short for the title to finish hiding, so its buttons can still be reached
  // and have to refuse by game state.
  Frames(1);
  ButtonAt(Title("UnderUi/Root/Option"))->Press();
  ButtonAt(Title("UnderUi/Root/Shop1 (2)"))->Press();
  ButtonAt(Title("UnderUi/Root/Share (5)"))->Press();
  Frames(2);
  EXPECT_FALSE(GameController::IsVisibleLoadingPanel()) << "no video asked for during the run";
  EXPECT_EQ(Options(), nullptr);
  // Three entries mean that the three late presses on the title added no transition.
  EXPECT_EQ((std::vector<GameState>{GameState::Option, GameState::Title, GameState::Ingame}), states_);
}

TEST_F(ScreensTest, ButtonsPressedTwiceInOneFrameActOnce) {
  Button* start = ButtonAt(Title("UnderUi/Root/Start (1)"));
  // Compared as a difference, because the counter may already hold plays from earlier in the
  // process.
  int plays = LogController::Count("Total_Play");
  start->Press();
  // No frame runs between the presses, so the refusal cannot depend on an update or on the button
  // having been hidden.
  start->Press();
  EXPECT_EQ(LogController::Count("Total_Play"), plays + 1);
  // Two buttons of the pause popup in the same frame: the first one wins.
  Frames(70);  // the pause button comes back after a second
  ButtonAt("Canvas_Ui/Ingame/stop")->Press();
  ASSERT_NE(Pause(), nullptr);
  EXPECT_EQ(Time::timeScale(), 0);
  // Recording starts with the popup already open, so an empty list later means that neither of its
  // buttons changed the state.
  RecordStates();
  OnPause("Button_CONTINUE")->Press();
  OnPause("Button_MAIN MANU")->Press();
  Frames(1);
  // After one frame the popup is normally still playing its closing animation and its buttons
  // exist. The null check covers the case where it has already gone. This third press must not act
  // either.
  if (Button* back = OnPause("minipopup_back")) back->Press();  // still closing
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
  EXPECT_TRUE(states_.empty()) << "resumed, not sent to the title";
  Frames(40);
  EXPECT_EQ(Pause(), nullptr);
}

// The cases share one scene and run in order. Each round starts on the title, either because its
// predecessor ended there or because the end of the loop goes back to it.
TEST_F(ScreensTest, ThePausePopupsFourButtonsFromInsideARun) {
  struct Case {
    const char* button;
    GameState after;
    bool restarted;
  } cases[] = {{"Button_CONTINUE", GameState::Ingame, false},
               {"minipopup_back", GameState::Ingame, false},
               {"Button_RESTART", GameState::Ingame, true},
               {"Button_MAIN MANU", GameState::Title, false}};
  int starts = 0;
  // Counts run starts, which tells a restart from a resume: both leave the state at Ingame and the
  // time scale at 1.
  Subscription counted = gc->onStartGame.Add([&] { ++starts; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    if (gc->gameState.Value() == GameState::Title) ButtonAt(Title("UnderUi/Root/Start (1)"))->Press();
    ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
    // The pause button is out of reach for the first second of the run display.
    EXPECT_FALSE(Shown("Canvas_Ui/Ingame/stop"));
    // At 60 frames a second, 70 frames are about 1.17 s, just past the second during which the
    // pause button is hidden.
    Frames(70);
    ASSERT_TRUE(Shown("Canvas_Ui/Ingame/stop"));
    ButtonAt("Canvas_Ui/Ingame/stop")->Press();
    ASSERT_NE(Pause(), nullptr);
    Frames(20);  // opening; time is stopped, the popup runs on real time
    EXPECT_EQ(Time::timeScale(), 0);
    // Pressing Start has already counted one, so the counter is reset to measure the popup's
    // button alone.
    starts = 0;
    ASSERT_NE(OnPause(c.button), nullptr);
    OnPause(c.button)->Press();
    // Checked without running a frame: time has to move again with the press itself, not at the
    // end of the closing animation.
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(gc->gameState.Value(), c.after);
    EXPECT_EQ(starts, c.restarted ? 1 : 0);
    Frames(40);
    EXPECT_EQ(Pause(), nullptr) << "the popup removes itself once closed";
    if (c.after == GameState::Ingame) {
      // The in-run display was shown again: wait for its pause button and go on.
      gc->GotoTitle();
      Frames(40);
    }
  }
  // The callback holds a reference to the local counter, so it is removed before that variable
  // goes out of scope.
  counted.Dispose();
}

// Writes the record directly and lets the presenter catch up. With unlock row 3 the group shows,
// and the stock chooses between the buy button (0) and the active panel (1). With row 1 the whole
// group is hidden, whatever its two parts would show.
TEST_F(ScreensTest, TheBoosterOfferFollowsTheUnlockRowAndTheStock) {
  struct Case {
    int unlockTID, boosterCount;
    bool group, buy, on;
    const char* price;
  } cases[] = {{3, 0, true, true, false, "300"}, {3, 1, true, false, true, "300"}, {1, 0, false, false, false, ""}};
  for (const Case& c : cases) {
    // Gives 30, 31 and 10 for the three rows, enough to name the failing one.
    SCOPED_TRACE(c.unlockTID * 10 + c.boosterCount);
    GameSaveFile::Data().currentAvatarUnlockTID = c.unlockTID;
    GameSaveFile::Data().boosterCount = c.boosterCount;
    Frames(2);
    EXPECT_EQ(Shown(Title("Booster")), c.group);
    EXPECT_EQ(Shown(Title("Booster/btn_SetBooster")), c.buy);
    EXPECT_EQ(Shown(Title("Booster/pnl_BoosterOn")), c.on);
    // The texts are compared only while the group shows, so the last row's price is not used. One
    // of the two parts is hidden in either row, yet its label is still read, so these lookups have
    // to reach inactive objects too.
    if (c.group) {
      EXPECT_EQ(TextAt(Title("Booster/btn_SetBooster/grp_Coin/txt_Coin"))->text(), c.price);
      EXPECT_EQ(TextAt(Title("Booster/btn_SetBooster/grp_Booster/txt_Level"))->text(), "Lv.1");
      EXPECT_EQ(TextAt(Title("Booster/pnl_BoosterOn/grp_Booster/txt_level"))->text(), "Lv.1");
    }
  }
}

// True when a call to C::PurchaseBooster() compiles for the given class. The class has to be a
// template parameter: only then does a missing function give false instead of a compile error.
template <class C>
constexpr bool kHasBoosterEconomy = requires { C::PurchaseBooster(); };

TEST_F(ScreensTest, TheBoosterIsBoughtGivenBackAndRefusedWithTooFewGems) {
  // This body is not a template, so the compiler checks the branch not taken as well. The code
  // below must therefore not name the purchase function; it goes through the button instead.
  if constexpr (!kHasBoosterEconomy<GameController>) {
    GTEST_SKIP() << "the booster economy is not in this build";
  } else {
    GameSaveFile& d = GameSaveFile::Data();
    d.currentAvatarUnlockTID = 3;  // a booster of 300 gems
    d.boosterCount = 0;
    d.boosterTotalCount = 0;
    // Chosen to make each step visible: 1000 - 300 = 700 after buying, and 1000 again after giving
    // back.
    d.gemCount = 1000;
    Frames(2);
    Button* buy = ButtonAt(Title("Booster/btn_SetBooster"));
    ASSERT_TRUE(buy && buy->interactable);
    buy->Press();
    Frames(2);
    EXPECT_EQ(d.gemCount, 700);
    EXPECT_EQ(d.boosterCount, 1);
    EXPECT_EQ(d.boosterTotalCount, 1);
    EXPECT_FALSE(Shown(Title("Booster/btn_SetBooster")));
    EXPECT_TRUE(Shown(Title("Booster/pnl_BoosterOn")));
    // Pressing the active panel undoes the purchase completely: the price returns, and both the
    // stock and the running total go back to 0.
    ButtonAt(Title("Booster/pnl_BoosterOn"))->Press();  // given back
    Frames(2);
    EXPECT_EQ(d.gemCount, 1000);
    EXPECT_EQ(d.boosterCount, 0);
    EXPECT_EQ(d.boosterTotalCount, 0);
    EXPECT_TRUE(Shown(Title("Booster/btn_SetBooster")));
    // Too few gems: nothing changes, on screen or in the record.
    d.gemCount = 299;
    Frames(2);
    // Capturing starts just before the press, so the message found below can only come from this
    // attempt. The wallet is at 299, one gem below the price.
    Log::Capture log;
    buy->Press();
    Frames(2);
    // The Korean message says that the booster purchase failed.
    EXPECT_TRUE(log.Contains("부스터 구매 실패"));
    EXPECT_EQ(d.gemCount, 299);
    EXPECT_EQ(d.boosterCount, 0);
    EXPECT_TRUE(Shown(Title("Booster/btn_SetBooster")));
    // Outside the title the offer does nothing.
    d.gemCount = 1000;
    // The wallet holds enough again, so only the game state can be the reason for the refusal that
    // follows.
    gc->GameStart();
    Frames(1);
    buy->Press();
    EXPECT_EQ(d.gemCount, 1000);
  }
}

// Three ways a rewarded video can end, played one after another in the same scene. Gems from an
// earlier round stay in the record, so each round compares with its own starting balance.
TEST_F(ScreensTest, TheFreeGemVideoPaysTwoHundredOnlyWhenWatched) {
  enum class Way { Watched, ClosedEarly, NotLoaded };
  struct Case {
    Way way;
    int gained;
  } cases[] = {{Way::Watched, 200}, {Way::ClosedEarly, 0}, {Way::NotLoaded, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    houseAds.rewarded = c.way == Way::NotLoaded ? platform::ads::LoadOutcome::Fail : platform::ads::LoadOutcome::Fill;
    // The outcome set on houseAds has to be handed over before the button is pressed, because the
    // press starts the request.
    ApplyHouseAds();
    int before = GameSaveFile::Data().gemCount;
    Button* share = ButtonAt(Title("UnderUi/Root/Share (5)"));
    share->Press();
    // The panel appears with the press in each of the cases, also when no video will come.
    EXPECT_TRUE(GameController::IsVisibleLoadingPanel());
    Frames(1);
    share->Press();  // a second tap while the first video is on its way changes nothing
    if (c.way == Way::ClosedEarly) {
      ASSERT_TRUE(CloseVideoEarly());
    }
    // Both the loading panel and the ad panel have to be gone, so the balance is read after the
    // video has ended or failed.
    ASSERT_TRUE(RunUntil([&] { return !GameController::IsVisibleLoadingPanel() && AdPanel() == nullptr; }, 1200));
    Frames(5);
    // An exact amount: if the second tap had started a payment of its own, the watched case would
    // show 400 instead of 200.
    EXPECT_EQ(GameSaveFile::Data().gemCount, before + c.gained);
  }
}

// The row sits at -110 without a banner and moves up to 0 with one. The presenter follows the flag
// while running, so a change takes effect without reopening the title.
TEST_F(ScreensTest, TheBottomRowMakesRoomForABanner) {
  auto* root = dynamic_cast<RectTransform*>(Finder::Find(Title("UnderUi/Root"))->transform());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->anchoredPosition.y, -110);
  AdsController::enableBanner = true;
  Frames(2);
  EXPECT_EQ(root->anchoredPosition.y, 0);
  // Checks the way back and also leaves the static flag off for the tests that follow.
  AdsController::enableBanner = false;
  Frames(2);
  EXPECT_EQ(root->anchoredPosition.y, -110);
}

TEST_F(ScreensTest, TheHintShowsAtEveryRunStart) {
  EXPECT_FALSE(Shown("Canvas_Ui/Ingame/Tutorial"));
  gc->GameStart();
  Frames(1);
  EXPECT_TRUE(Shown("Canvas_Ui/Ingame/Tutorial"));
  gc->GotoTitle();
  Frames(40);
  // The second run is the point of the test: a hint that showed on the first run alone would fail
  // here.
  gc->GameStart();
  Frames(1);
  EXPECT_TRUE(Shown("Canvas_Ui/Ingame/Tutorial"));
}

// The percentage is the sum of the combo and fly bonuses, and the bonus is that share of the run's
// gems, rounded down. First row: 20 + 15 = 35, 35% of 37 is 12.95, so 12 gems, and 37 + 12 = 49 in
// total.
TEST_F(ScreensTest, TheResultShowsTheRunsFiguresCountedUp) {
  struct Case {
    int gems, combo, fly;
    int percent, bonus, total;
  } cases[] = {{37, 20, 15, 35, 12, 49}, {0, 50, 50, 100, 0, 0}, {1000, 0, 0, 0, 0, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gems);
    gc->GameStart();
    gc->gemCount = c.gems;
    gc->TotalComboGemBonus = c.combo;
    gc->TotalFlyGemBonus = c.fly;
    // Taken after the run starts and before the result. GameResult adds the bonus alone to the
    // record, so the first row raises it by 12 and not by 49.
    int saved = GameSaveFile::Data().gemCount;
    gc->GameResult();
    auto* result = scene().FindObjectOfType<GameResultPresenter>();
    ASSERT_NE(result, nullptr);
    // The screen and the record agree.
    EXPECT_EQ(GameSaveFile::Data().gemCount, saved + c.bonus);
    // The final figures are known as soon as the screen exists; the labels reach them later, which
    // is why the texts are read after 60 frames.
    EXPECT_EQ(result->shown(), (GameResultPresenter::Figures{c.gems, c.percent, c.bonus, c.total}));
    Frames(60);
    EXPECT_EQ(result->ingameGemText->text(), std::to_string(c.gems));
    EXPECT_EQ(result->ingameGemBonusText->text(), std::to_string(c.percent));
    EXPECT_EQ(result->ingameGemBonusCountText->text(), std::to_string(c.bonus));
    EXPECT_EQ(result->ingameGemTotalCountText->text(), std::to_string(c.total));
    result->gotoTitleButton->Press();
    // A second press while the screen is closing must leave the state on the title.
    result->gotoTitleButton->Press();
    EXPECT_EQ(gc->gameState.Value(), GameState::Title);
    Frames(60);
    // A fatal check, because a leftover screen would be found by the next round's lookup and its
    // old figures compared.
    ASSERT_EQ(scene().FindObjectOfType<GameResultPresenter>(), nullptr) << "the result removes itself once closed";
  }
}

// A trigger fires when its condition is met and its preference key is still unused, and the key is
// then set to 1. The steps depend on their order, since each one runs with the keys that the
// earlier ones used up.
TEST_F(ScreensTest, ReviewMilestonesFireOnceEachAndTheLastOneAsks) {
  const char* prefs[] = {"store_review_first_booster", "store_review_difficulty_15", "store_review_difficulty_25",
                         "store_review_difficulty_33"};
  // Preferences outlast a test, so a key left from before would silence its trigger.
  for (const char* p : prefs) PlayerPrefs::DeleteKey(p);
  struct Step {
    int boosters, difficulty;
    const char* id;
  } steps[] = {
      {0, 16, "difficulty_15"}, {0, 16, ""},                // the first time only
      {0, 27, "difficulty_25"},                             // 15 already used: 25 alone
      {1, 10, "first_booster"}, {1, 10, ""},                // the first booster once
      {2, 40, "difficulty_33"}, {2, 40, ""},                // 33 asks by itself
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.boosters) + "/" + std::to_string(s.difficulty));
    // The call both answers and marks, so it is made exactly once per step; a second call with the
    // same figures gives a different result.
    EXPECT_EQ(GameResultPresenter::UseReviewTriggers(s.boosters, s.difficulty), s.id);
  }
  for (const char* p : prefs) EXPECT_EQ(PlayerPrefs::GetInt(p, 0), 1) << p;
  // A run that first reaches 27 with none used: both 15 and 25 go, the id is 25's.
  for (const char* p : prefs) PlayerPrefs::DeleteKey(p);
  // Difficulty 27 passes two milestones in one call. The lower one is marked as used although its
  // id is not returned, so it cannot ask later, while the key for 33 stays untouched.
  EXPECT_EQ(GameResultPresenter::UseReviewTriggers(0, 27), "difficulty_25");
  EXPECT_EQ(PlayerPrefs::GetInt(prefs[1], 0), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(prefs[3], 0), 0);
}

// Takes a language change from the button through the visible labels to the stored preference, and
// then replays the start-up choice.
TEST_F(ScreensTest, LanguageButtonsSwitchEveryVisibleTextAtOnceAndTheChoiceIsKept) {
  Text* start = TextAt(Title("UnderUi/Root/Start (1)/Label"));
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->text(), GameLanguage::GetText("UI_Title_Start", ELanguage::English));
  gc->GotoOption();
  ASSERT_NE(Options(), nullptr);
  Frames(2);
  EXPECT_TRUE(Marker(3)->activeSelf());  // English
  EXPECT_FALSE(Marker(4)->activeSelf());
  // Each button names its own language.
  EXPECT_EQ(LanguageButton(6)->transform()->Find("language")->gameObject()->GetComponent<Text>()->text(), "Deutsch");
  LanguageButton(4)->Press();  // French
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::French);
  Frames(1);
  EXPECT_TRUE(Marker(4)->activeSelf());
  EXPECT_FALSE(Marker(3)->activeSelf());
  // Every shown label with a key follows within the frame, and the hidden title's too.
  std::vector<LocalizedText*> texts;
  scene().FindObjectsOfType(texts);
  // Guards the loop below, which would pass without checking anything if no labels were found.
  ASSERT_GT(texts.size(), 10u);
  for (LocalizedText* t : texts) {
    Text* label = t->gameObject()->GetComponent<Text>();
    // GetText without a language uses the current one, now French.
    EXPECT_EQ(label->text(), GameLanguage::GetText(t->stringId)) << t->stringId;
  }
  // This label belongs to the title, which is hidden behind the options, so hidden labels must not
  // wait until they are shown again.
  EXPECT_EQ(start->text(), GameLanguage::GetText("UI_Title_Start", ELanguage::French));
  // The choice is stored and chosen again at the next start, whatever the device says.
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), static_cast<int>(ELanguage::French));
  Application::OverrideLanguages({"ja-JP"});
  // Clearing the language makes InitGameLanguage choose anew. With the device set to Japanese,
  // French can only come from the stored preference.
  GameLanguage::language.SetValue(ELanguage::None);
  GameLanguage::InitGameLanguage();
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::French);
  // The device override and the chosen language are static and would carry over into later tests.
  Application::OverrideLanguages({"en-US"});
  GameLanguage::ChangeLanguage(ELanguage::English);
}

TEST_F(ScreensTest, SoundAndMusicSwitchesWriteTheControllerAndReopenAsLeft) {
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  // Both switches start from a known position, whatever the stored preferences said.
  sound->enableBGM = true;
  sound->enableSoundEffect = true;
  gc->GotoOption();
  Toggle* music = Finder::Find<Toggle>("Canvas_Ui/Option/pnl_Option/music");
  Toggle* effects = Finder::Find<Toggle>("Canvas_Ui/Option/pnl_Option/sound");
  ASSERT_TRUE(music && effects);
  EXPECT_TRUE(music->isOn());
  EXPECT_TRUE(effects->isOn());
  // The switch's two faces follow it.
  EXPECT_TRUE(Shown("Canvas_Ui/Option/pnl_Option/music/On"));
  music->OnPointerClick();
  EXPECT_FALSE(sound->enableBGM);
  // The two switches are independent: turning the music off leaves the effects on.
  EXPECT_TRUE(sound->enableSoundEffect);
  EXPECT_FALSE(Shown("Canvas_Ui/Option/pnl_Option/music/On"));
  EXPECT_TRUE(Shown("Canvas_Ui/Option/pnl_Option/music/Off"));
  Frames(2);
  // The default of 1 makes a key that was not written fail the check.
  EXPECT_EQ(PlayerPrefs::GetInt(SoundController::kPrefBGM, 1), 0);
  Options()->Close();
  // The closed screen needs time to remove itself; otherwise the lookups by path after reopening
  // could find the old switches.
  Frames(40);
  gc->GotoOption();
  Frames(1);
  EXPECT_FALSE(Finder::Find<Toggle>("Canvas_Ui/Option/pnl_Option/music")->isOn());
  EXPECT_TRUE(Finder::Find<Toggle>("Canvas_Ui/Option/pnl_Option/sound")->isOn());
  sound->enableBGM = true;
}

// One object carries two presenters that have none of their design fields set. Each has to report
// the object's path and the missing field, and neither may disturb the screens that are complete.
TEST_F(ScreensTest, AScreenWithoutItsDesignFieldsSaysWhereAndStaysUsable) {
  // Opened before the components are added, so that errors logged while adding them are caught
  // too.
  Log::Capture log;
  GameObject* go = GameObject::Create("BrokenContinue", Finder::Find("Canvas_Ui")->transform());
  go->AddComponent<GameContinuePresenter>();
  auto* lobby = go->AddComponent<LobbyUnderUiPresenter>();
  Frames(2);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "screen Canvas_Ui/BrokenContinue: design field continueButton missing at "
                                            "'GameContinuePresenter.continueButton'"));
  EXPECT_TRUE(log.Contains(LogLevel::Error,
                           "screen Canvas_Ui/BrokenContinue: design field root missing at 'LobbyUnderUiPresenter.root'"));
  // The missing field stays null after being reported; no substitute object is put in its place.
  EXPECT_EQ(lobby->root.get(), nullptr);
  // The title still works.
  ButtonAt(Title("UnderUi/Root/Start (1)"))->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Ingame);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// The real content without the pause, result and options screens.
class MissingScreensTest : public MainSceneTest {
 protected:
  // Builds a temporary content tree out of symbolic links and returns it as the root to load from.
  // Prefabs_UI is a real directory, because leaving out single files would be impossible through a
  // link to the whole folder. The process id keeps test processes running side by side apart.
  std::string contentDir() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("sg-missing-screens-" + std::to_string(::getpid()));
    // A process id can be reused, so leftovers of an earlier run are cleared first.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "Prefabs_UI");
    const fs::path real = SKYGLIDE_SOURCE_DIR "/content";
    // On POSIX systems directory and file links are the same thing, so plain files at this level
    // are linked correctly by the same call.
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "Prefabs_UI") fs::create_directory_symlink(e.path(), dir_ / e.path().filename());
    for (const auto& e : fs::directory_iterator(real / "Prefabs_UI")) {
      std::string name = e.path().filename().string();
      if (name != "Pause.json" && name != "Result.json" && name != "Option.json")
        fs::create_symlink(e.path(), dir_ / "Prefabs_UI" / name);
    }
    // Prefabs cached from the full content would otherwise hide the fact that the three files are
    // missing.
    Resources::ClearCache();
    return dir_.string();
  }
  void SetUp() override {
    if (!LT_AvatarUnlockTable::Get(1)) GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
    MainSceneTest::SetUp();
  }
  // The scene goes first, while its content directory still exists; the root is then switched back
  // before the directory is deleted.
  void TearDown() override {
    MainSceneTest::TearDown();
    // Suites that read resources before their engine starts find the real content again.
    Resources::SetRoot(SKYGLIDE_SOURCE_DIR "/content");
    Resources::ClearCache();
    // remove_all deletes symbolic links without following them, so the real content is not
    // touched.
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

// Tries each of the three absent screens in turn within one scene. The error names the prefab's
// path, and the state must be one the player can go on from.
TEST_F(MissingScreensTest, AMissingScreenIsNamedAndTheGameStaysPlayable) {
  Log::Capture log;
  Frames(40);
  // Options: the title stays.
  Finder::Find<Button>("Canvas_Ui/Main_Ui/UnderUi/Root/Option")->Press();
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  EXPECT_TRUE(Finder::Find("Canvas_Ui/Main_Ui")->activeSelf());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "프리팹이 없습니다. Prefabs_UI/Option"));
  // Pause: the run goes on instead of stopping with nothing on screen.
  Frames(2);
  gc->GameStart();
  Frames(70);
  Finder::Find<Button>("Canvas_Ui/Ingame/stop")->Press();
  // The pause popup is what starts time again, so time may stop only if the popup could be opened.
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "프리팹이 없습니다. Prefabs_UI/Pause"));
  // The result: back on the title.
  gc->GameResult();
  EXPECT_TRUE(log.Contains(LogLevel::Error, "프리팹이 없습니다. Prefabs_UI/Result"));
  // Without a result screen there is no button to leave it by, so the state has to return to the
  // title at once.
  EXPECT_EQ(gc->gameState.Value(), GameState::Title);
  Frames(40);
  EXPECT_TRUE(Finder::Find("Canvas_Ui/Main_Ui")->activeSelf());
}

}  // namespace
}  // namespace sg::test

#include "game/services/CloudPresenter.h"

namespace sg::test {
namespace {

// The dialogs are laid over the options and are no game state of their own, so the state stays at
// Option throughout.
TEST_F(ScreensTest, TheCloudButtonsOpenTheCloudDialogOverTheOptions) {
  gc->GotoOption();
  Frames(30);
  Button* load = Finder::Find<Button>("Canvas_Ui/Option/pnl_Save/CloudLoad");
  Button* save = Finder::Find<Button>("Canvas_Ui/Option/pnl_Save/CloudSave");
  ASSERT_TRUE(load && save);
  ASSERT_TRUE(load->interactable && save->interactable);
  load->Press();
  Frames(1);
  std::vector<CloudPresenter*> dialogs;
  scene().FindObjectsOfType(dialogs);
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->actionType, CloudActionType::Load);
  save->Press();
  Frames(1);
  // Emptied so that the count below covers the second search alone.
  dialogs.clear();
  scene().FindObjectsOfType(dialogs);
  ASSERT_EQ(dialogs.size(), 2u) << "each press opens a dialog of its own";
  // The order in which the search returns the dialogs is not relied on, so either one may be the
  // save dialog.
  EXPECT_TRUE(dialogs[0]->actionType == CloudActionType::Save || dialogs[1]->actionType == CloudActionType::Save);
  EXPECT_NE(Options(), nullptr) << "the options stay open beneath";
  EXPECT_EQ(gc->gameState.Value(), GameState::Option);
}

}  // namespace
}  // namespace sg::test
