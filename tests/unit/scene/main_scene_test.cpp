// The whole run on the real scene, driven only by recorded touches: start
// from the title, steer, land, fall, take the continue, fall again, and go
// back to the title through the result.
#include <gtest/gtest.h>

#include <map>

#include "engine/app/application.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/util/Format.h"
#include "game/ui/GameResultPresenter.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class MainSceneRunTest : public MainSceneTest {
 protected:
  // The centre of a UI object in the top-left pixels that touches use.
  Vector2 ScreenCentre(GameObject* go) {
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    if (!canvas) return {};
    Rect r = canvas->CanvasToScreen(rt->CanvasRect());
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Tap(GameObject* go) {
    ASSERT_NE(go, nullptr);
    Vector2 p = ScreenCentre(go);
    PlayInput(Format("0 touch_down 0 {0} {1}\n2 touch_up 0 {0} {1}\n", p.x, p.y).c_str());
    Frames(4);
  }
  // A slow drag by `dx` pixels somewhere in the middle of the screen.
  void Drag(float dx) {
    float y = Screen::height() * 0.6f, x = Screen::width() * 0.5f - dx / 2;
    std::string s = Format("0 touch_down 1 {0} {1}\n", x, y);
    for (int i = 1; i <= 10; ++i) s += Format("{0} touch_move 1 {1} {2}\n", 2 * i, x + dx * i / 10, y);
    s += Format("22 touch_up 1 {0} {1}\n", x + dx, y);
    PlayInput(s.c_str());
    Frames(24);
  }
  bool WaitState(GameState s, int frames) {
    return RunUntil([&] { return gc->gameState.Value() == s; }, frames);
  }
};

TEST_F(MainSceneRunTest, ARunWithAContinueFromTitleBackToTitle) {
  std::vector<GameState> states;
  Subscription stateLog = gc->gameState.Subscribe([&](const GameState& s) { states.push_back(s); });
  int landings = 0;
  Subscription landed = player->onCollisionEnterDeck.Add([&](const Collision&) { ++landings; });
  int results = 0;
  Subscription resulted = gc->onGameResult.Add([&] { ++results; });

  // The title's start button, touched.
  Tap(Finder::Find("Canvas_Ui/Main_Ui/UnderUi/Root/Start (1)"));
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  EXPECT_EQ(LogController::Count("Total_Play"), 1);

  // Steer a little both ways while the first rows go by.
  Drag(60);
  Drag(-60);
  ASSERT_TRUE(RunUntil([&] { return gc->CurrentPlayerDistance >= 110 || player->isDie.Value(); }, 60 * 30));
  ASSERT_FALSE(player->isDie.Value()) << "fell at " << gc->CurrentPlayerDistance << " without steering away";
  EXPECT_GE(landings, 3);
  EXPECT_EQ(player->currentDeckCollision.get() != nullptr, true);

  // Steer off the track: a fall past 100 brings the offer.
  Drag(static_cast<float>(Screen::width()));
  ASSERT_TRUE(WaitState(GameState::GameOver, 60 * 10));
  int fellAt = gc->CurrentPlayerDistance;
  EXPECT_GE(fellAt, 100);
  GamePopup* offer = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (offer = OpenPopup()) != nullptr; }, 30));
  Frames(30);  // the popup's opening animation
  Tap(offer->okButton->gameObject());
  ASSERT_TRUE(WaitState(GameState::GameContinueStandBy, 60 * 5));
  EXPECT_EQ(gc->CurrentPlayerDistance, fellAt);
  EXPECT_EQ(gc->RetryCount, 0);
  Frames(40);
  Tap(Finder::Find("Canvas_Ui/GameContinue/ContinueButton"));
  ASSERT_EQ(gc->gameState.Value(), GameState::Ingame);
  int landingsBefore = landings;
  ASSERT_TRUE(RunUntil([&] { return landings > landingsBefore; }, 60 * 5)) << "lands again after the continue";

  // Off the track again: no second offer, the result follows.
  Drag(-static_cast<float>(Screen::width()));
  ASSERT_TRUE(WaitState(GameState::GameOver, 60 * 10));
  ASSERT_TRUE(RunUntil([&] { return results == 1; }, 90));
  GameResultPresenter* result = nullptr;
  ASSERT_TRUE(RunUntil([&] { return (result = scene().FindObjectOfType<GameResultPresenter>()) != nullptr; }, 30));
  EXPECT_GE(GameSaveFile::Data().bestScore, fellAt);
  EXPECT_EQ(GameSaveFile::Data().playCount, 1);
  Frames(30);
  Tap(result->gotoTitleButton->gameObject());
  ASSERT_TRUE(WaitState(GameState::Title, 30));
  EXPECT_EQ(gc->CurrentPlayerDistance, 0);

  std::vector<GameState> expected = {GameState::Title,  GameState::Ingame,
                                     GameState::GameOver, GameState::GameContinueStandBy,
                                     GameState::Ingame, GameState::GameOver,
                                     GameState::Title};
  EXPECT_EQ(states, expected);
}

}  // namespace
}  // namespace sg::test
