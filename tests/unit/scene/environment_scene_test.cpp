// The title's badge, the developer panel and the environment on the real
// scene: a tap on the reward badge pays, the panel opens by typing and
// switches the pilot on, and the run that follows climbs through the looks.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/render/lighting.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/cross_promotion/CrossPromotion.h"
#include "game/cross_promotion/CrossPromotionTime.h"
#include "game/dev/DebugPresenter.h"
#include "game/util/Format.h"
#include "game/world/BlockController.h"
#include "game/world/EnvironmentController.h"
#include "game/world/ObjectScrollController.h"
#include "support/main_scene_fixture.h"

namespace sg::test {
namespace {

class EnvironmentSceneTest : public MainSceneTest {
 protected:
  void SetUp() override {
    CrossPromotionTime::SetClock(DateTime{2026, 5, 2, 10, 0, 0});
    MainSceneTest::SetUp();
  }
  void TearDown() override {
    MainSceneTest::TearDown();
    CrossPromotionTime::SetClock(std::nullopt);
  }
  void Tap(GameObject* go) {
    ASSERT_NE(go, nullptr);
    auto* rt = dynamic_cast<RectTransform*>(go->transform());
    ASSERT_TRUE(rt && rt->canvas());
    Rect r = rt->canvas()->CanvasToScreen(rt->CanvasRect());
    float x = r.x + r.width / 2, y = r.y + r.height / 2;
    PlayInput(Format("0 touch_down 0 {0} {1}\n2 touch_up 0 {0} {1}\n", x, y).c_str());
    Frames(4);
  }
};

TEST_F(EnvironmentSceneTest, BadgeTapPanelAidAndARunThroughTheLooks) {
  // The badge on the title, tapped as a player taps it.
  auto* badge = scene().FindObjectOfType<CrossPromotion2Presenter>(true);
  ASSERT_TRUE(badge && badge->root->activeSelf());
  int gems = GameSaveFile::Data().gemCount;
  Tap(badge->button->gameObject());
  EXPECT_EQ(GameSaveFile::Data().gemCount, gems + 30);
  EXPECT_EQ(LogController::Count("click_CrossPromo"), 1);
  GamePopup* popup = OpenPopup();
  ASSERT_TRUE(popup) << "the reward is announced";
  Tap(popup->okButton->gameObject());
  Frames(30);

  // The developer panel, typed open; the pilot switched on from it.
  auto* dev = scene().FindObjectOfType<DebugPresenter>(true);
  ASSERT_TRUE(dev);
  PlayInput("0 key_down d\n1 key_up d\n2 key_down e\n3 key_up e\n4 key_down v\n5 key_up v\n");
  Frames(8);
  ASSERT_TRUE(dev->panel()->activeSelf());
  Tap(dev->Entry("main", "게임 설정"));
  Frames(3);
  Tap(dev->Entry("game", "자율주행모드"));
  EXPECT_TRUE(gc->autoPlayMode);
  Tap(dev->Entry("game", "메인메뉴로이동"));
  Frames(3);
  dev->SetPanelVisible(false);
  Frames(2);

  // The run: every change of look is logged with the level it came at.
  auto* env = scene().FindObjectOfType<EnvironmentController>(true);
  auto* blocks = scene().FindObjectOfType<BlockController>(true);
  ASSERT_TRUE(env && blocks && blocks->scrollController);
  std::vector<int> seen;
  std::vector<Color> fogs;
  WatchHandle w = WatchEveryFrame(
      env, [env] { return env->currentSettingIndex; },
      [&](const int& i) {
        if (i < 0) return;
        std::printf("environment preset %d at level %d (%s)\n", i, blocks->scrollController->currentDifficulty,
                    env->settings[static_cast<size_t>(i)].SkyName().c_str());
        seen.push_back(i);
      });
  gc->GameStart();
  ASSERT_TRUE(RunUntil([&] { return seen.size() >= 5 || gc->gameState.Value() != GameState::Ingame; }, 60 * 120));
  w.Dispose();
  ASSERT_GE(seen.size(), 5u) << "the run ended at " << gc->CurrentPlayerDistance << " m";
  // In order of the run's progress, each one a new look.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i - 1] + 1);
  // Let the last blend finish: the scene's fog is the preset's.
  Frames(240);
  const EnvironmentSettings& s = env->settings[static_cast<size_t>(env->currentSettingIndex)];
  EXPECT_NEAR(RenderSettings::fogColor.r, s.fogColor.r, 1e-3f);
  EXPECT_NEAR(RenderSettings::fogColor.b, s.fogColor.b, 1e-3f);
}

}  // namespace
}  // namespace sg::test
