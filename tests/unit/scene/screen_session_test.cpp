// A whole session on headless, touched like a player would: title, options
// (language and music), title, a booster bought, a run with pause and resume,
// a fall, the continue, a second fall, the result, the title, the shop, the
// title; the states in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/prefs.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/ui/RunPresenters.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class ScreenSessionTest : public MainSceneTest {
 protected:
  void SetUp() override {
    if (!LT_AvatarUnlockTable::Get(1)) GameDataGenerator::Initialize(GameDataGenerator::ResourceLoader());
    MainSceneTest::SetUp();
  }
  // A finger on the centre of a shown object, as the player sees it.
  void Tap(const std::string& path) {
    GameObject* go = Finder::Find(path);
    ASSERT_NE(go, nullptr) << path;
    ASSERT_TRUE(go->activeInHierarchy()) << path;
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    Rect r = rt->canvas()->CanvasToScreen(rt->CanvasRect());
    // Whole pixels: the formatting follows the game's language (a German comma would not parse).
    int x = static_cast<int>(r.x + r.width / 2), y = static_cast<int>(r.y + r.height / 2);
    PlayInput(Format("0 touch_down 0 {0} {1}\n2 touch_up 0 {0} {1}\n", x, y).c_str());
    Frames(4);
  }
  void Drag(float dx) {
    int y = static_cast<int>(Screen::height() * 0.6f), x = static_cast<int>(Screen::width() * 0.5f - dx / 2);
    std::string s = Format("0 touch_down 1 {0} {1}\n", x, y);
    for (int i = 1; i <= 10; ++i)
      s += Format("{0} touch_move 1 {1} {2}\n", 2 * i, x + static_cast<int>(dx * i / 10), y);
    s += Format("22 touch_up 1 {0} {1}\n", x + static_cast<int>(dx), y);
    PlayInput(s.c_str());
    Frames(24);
  }
  bool WaitState(GameState s, int frames) {
    return RunUntil([&] { return gc->gameState.Value() == s; }, frames);
  }
  bool WaitShown(const std::string& path, int frames) {
    return RunUntil([&] {
      GameObject* go = Finder::Find(path);
      return go && go->activeInHierarchy();
    }, frames);
  }
};

TEST_F(ScreenSessionTest, EveryScreenInTurnWithTheStatesInOrder) {
  std::vector<GameState> states;
  Subscription stateLog = gc->gameState.Subscribe([&](const GameState& s) { states.push_back(s); });
  SoundController* sound = SoundController::Instance();
  ASSERT_NE(sound, nullptr);
  sound->enableBGM = true;
  const std::string title = "Canvas_Ui/Main_Ui/UnderUi/Root/";
  Frames(40);  // the title comes in

  // Options: German, music off, closed by the backdrop's mark.
  Tap(title + "Option");
  ASSERT_EQ(gc->gameState.Value(), GameState::Option);
  Frames(30);
  Tap("Canvas_Ui/Option/pnl_Language/grp_Languages/language (6)");
  EXPECT_EQ(GameLanguage::language.Value(), ELanguage::German);
  Tap("Canvas_Ui/Option/pnl_Option/music");
  EXPECT_FALSE(sound->enableBGM);
  Tap("Canvas_Ui/Option/Close");
  ASSERT_EQ(gc->gameState.Value(), GameState::Title);
  Frames(40);
  EXPECT_EQ(Finder::Find<Text>(title + "Start (1)/Label")->text(), "Spielen");

  // A booster, bought on the title.
  GameSaveFile& save = GameSaveFile::Data();
  save.currentAvatarUnlockTID = 3;  // the stage that offers one, for 300 gems
  save.gemCount = 1000;
  ASSERT_TRUE(WaitShown("Canvas_Ui/Main_Ui/Booster/btn_SetBooster", 10));
  Tap("Canvas_Ui/Main_Ui/Booster/btn_SetBooster");
  EXPECT_EQ(save.gemCount, 700);
  EXPECT_EQ(save.boosterCount, 1);
  ASSERT_TRUE(WaitShown("Canvas_Ui/Main_Ui/Booster/pnl_BoosterOn", 10));

  // A run: pause and resume, then off the track.
  Tap(title + "Start (1)");
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  Drag(60);
  ASSERT_TRUE(WaitShown("Canvas_Ui/Ingame/stop", 120));
  Tap("Canvas_Ui/Ingame/stop");
  ASSERT_NE(scene().FindObjectOfType<GamePausePresenter>(), nullptr);
  EXPECT_EQ(Time::timeScale(), 0);
  int pausedAt = gc->CurrentPlayerDistance;
  Frames(30);
  EXPECT_EQ(gc->CurrentPlayerDistance, pausedAt) << "nothing moves while paused";
  Tap("Canvas_Ui/Pause/Panel/Button_CONTINUE");
  EXPECT_EQ(Time::timeScale(), 1);
  ASSERT_TRUE(RunUntil([&] { return gc->CurrentPlayerDistance >= 110 || player->isDie.Value(); }, 60 * 30));
  ASSERT_FALSE(player->isDie.Value()) << "fell at " << gc->CurrentPlayerDistance;

  // The first fall: the offer, a video, the continue button.
  Drag(static_cast<float>(Screen::width()));
  ASSERT_TRUE(WaitState(GameState::GameOver, 60 * 10));
  GamePopup* offer = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (offer = OpenPopup()) != nullptr; }, 30));
  Frames(30);
  {
    auto* rt = dynamic_cast<RectTransform*>(offer->okButton->transform());
    Rect r = rt->canvas()->CanvasToScreen(rt->CanvasRect());
    PlayInput(Format("0 touch_down 0 {0} {1}\n2 touch_up 0 {0} {1}\n", static_cast<int>(r.x + r.width / 2),
                     static_cast<int>(r.y + r.height / 2)).c_str());
    Frames(4);
  }
  ASSERT_TRUE(WaitState(GameState::GameContinueStandBy, 60 * 5));
  ASSERT_TRUE(WaitShown("Canvas_Ui/GameContinue/ContinueButton", 60));
  Frames(30);
  Tap("Canvas_Ui/GameContinue/ContinueButton");
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  Frames(60);

  // The second fall: the result, counted up, then the title.
  Drag(-static_cast<float>(Screen::width()));
  ASSERT_TRUE(WaitState(GameState::GameOver, 60 * 10));
  ASSERT_TRUE(WaitShown("Canvas_Ui/Result/Safe/Panel/GotoTitle", 120));
  auto* result = scene().FindObjectOfType<GameResultPresenter>();
  ASSERT_NE(result, nullptr);
  GameResultPresenter::Figures shown = result->shown();
  Frames(60);
  EXPECT_EQ(result->ingameGemTotalCountText->text(), std::to_string(shown.total));
  EXPECT_EQ(shown.gems, gc->gemCount);
  Tap("Canvas_Ui/Result/Safe/Panel/GotoTitle");
  // The first booster bought is a review milestone: the question comes, declined.
  ASSERT_TRUE(RunUntil([&] { return OpenPopup() != nullptr; }, 60)) << "the store-review question";
  EXPECT_EQ(PlayerPrefs::GetInt("store_review_first_booster", 0), 1);
  Frames(30);
  OpenPopup()->cancelButton->Press();
  ASSERT_TRUE(WaitState(GameState::Title, 30));
  Frames(60);  // the result's closing animation

  // The shop, and back by its close button.
  Tap(title + "Shop1 (2)");
  ASSERT_EQ(gc->gameState.Value(), GameState::Shop);
  auto* shop = scene().FindObjectOfType<ShopPresenter>();
  ASSERT_NE(shop, nullptr);
  Frames(40);
  GameObject* close = shop->Part("layout_top/btn_closeshop");
  ASSERT_NE(close, nullptr);
  Tap(SceneExtension::GetHierarchy(close));
  ASSERT_TRUE(WaitState(GameState::Title, 60));

  std::vector<GameState> expected = {GameState::Title,    GameState::Option,   GameState::Title,
                                     GameState::Ingame,   GameState::GameOver, GameState::GameContinueStandBy,
                                     GameState::Ingame,   GameState::GameOver, GameState::Title,
                                     GameState::Shop,     GameState::Title};
  EXPECT_EQ(states, expected);
  // The choices of the options are kept.
  EXPECT_EQ(PlayerPrefs::GetInt(GameLanguage::PrefKey, -1), static_cast<int>(ELanguage::German));
  EXPECT_EQ(PlayerPrefs::GetInt(SoundController::kPrefBGM, 1), 0);
  stateLog.Dispose();
  sound->enableBGM = true;
  GameLanguage::ChangeLanguage(ELanguage::English);
}

}  // namespace
}  // namespace sg::test
