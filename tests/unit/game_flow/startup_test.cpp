// Start-up from a fresh process: the progress values in their order, the
// intro screen, and a second creation that skips the loading proper.
#include <gtest/gtest.h>

#include <cmath>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "engine/render/lighting.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/time/time.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// Runs the start-up of the main scene and checks its progress, its frame-rate settings and what a
// second creation leaves out. The modules are attached once the engine is up and detached before
// it goes down. LoadedApp decides between a full and a short start-up and is static, so each test
// sets it before loading the scene. Progress is then followed frame by frame through the intro's
// static loadingValue.
class StartUpTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string error;
    ASSERT_TRUE(modules_.Attach(engine_, error)) << error;
  }
  void TearDown() override {
    modules_.Detach(engine_);
    EngineTest::TearDown();
  }
  // Every distinct progress value from the scene's creation until start-up ends.
  std::vector<float> ProgressValues() {
    std::vector<float> seen{IntroPresenter::loadingValue};
    // The bar tops out at 1 and start-up ends by setting 2, so 1.5 separates the two. The limit of
    // 600 frames keeps a stuck start-up from hanging the test, and sampling once per frame shows
    // only the value each frame ended with.
    for (int i = 0; i < 600 && IntroPresenter::loadingValue < 1.5f; ++i) {
      Frames(1);
      if (std::fabs(IntroPresenter::loadingValue - seen.back()) > 1e-4f) seen.push_back(IntroPresenter::loadingValue);
    }
    return seen;
  }
  app::Modules modules_;
};

TEST_F(StartUpTest, ProgressRisesInItsStepsThenFillsAndEnds) {
  GameController::LoadedApp = false;
  Log::Capture log;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  // Read before any frame has run; the value is static, so creating the scene must also reset what
  // an earlier start-up left.
  EXPECT_EQ(IntroPresenter::loadingValue, 0);
  GameObject* intro = Finder::Find("Canvas_Ui/Intro/Screen");
  ASSERT_NE(intro, nullptr);
  EXPECT_TRUE(intro->activeSelf());
  // The scene is not drawn under the intro: only right while it is a plain opaque screen
  // over the whole canvas.
  EXPECT_TRUE(RenderSettings::SceneCovered());
  auto* screen = intro->GetComponent<Image>();
  auto* rect = dynamic_cast<RectTransform*>(intro->transform());
  ASSERT_TRUE(screen && rect);
  EXPECT_EQ(screen->color.a, 1.0f);
  EXPECT_TRUE(screen->sprite().empty());
  // Anchors at both corners with no size difference make the rectangle match its parent, and a
  // scale of one keeps it so.
  EXPECT_EQ(rect->anchorMin, Vector2(0, 0));
  EXPECT_EQ(rect->anchorMax, Vector2(1, 1));
  EXPECT_EQ(rect->sizeDelta, Vector2(0, 0));
  EXPECT_EQ(intro->transform()->localScale(), Vector3::one());
  std::vector<float> seen = ProgressValues();
  std::vector<float> expected = {0, 0.1f, 0.25f, 0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
  // Adds ten values, 0.55 to 1.0. The slack of 1e-3 keeps the last one in although repeated adding
  // of 0.05 is not exact.
  for (float v = 0.55f; v < 1.0f + 1e-3f; v += 0.05f) expected.push_back(v);
  expected.push_back(2);
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_NEAR(seen[i], expected[i], 1e-3) << i;
  EXPECT_TRUE(GameController::LoadedApp);
  Frames(2);
  EXPECT_FALSE(intro->activeSelf()) << "the intro goes when start-up is over";
  EXPECT_FALSE(RenderSettings::SceneCovered()) << "the scene draws again with the title";
  EXPECT_TRUE(log.Contains("게임 데이터 로드"));
  EXPECT_TRUE(log.Contains("게임 저장 데이터 로드"));
  EXPECT_NE(LT_UpgradeTable::Get(1), nullptr);
}

TEST_F(StartUpTest, TheGraphicsTierChoosesTheFrameRate) {
  struct Case {
    GraphicsTier tier;
    int fps, vsync;
  } cases[] = {{GraphicsTier::Tier1, 30, 2}, {GraphicsTier::Tier2, 30, 2}, {GraphicsTier::Tier3, 60, 1}};
  GraphicsTier was = FrameSettings::graphicsTier();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tier));
    // The previous case's start-up set this to true, which would skip the loading.
    GameController::LoadedApp = false;
    FrameSettings::SetGraphicsTier(c.tier);
    // Values no case expects, so the ones read after loading must have been set by start-up.
    FrameSettings::SetTargetFrameRate(-1);
    FrameSettings::SetVSyncCount(0);
    ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
    ProgressValues();
    EXPECT_EQ(FrameSettings::targetFrameRate(), c.fps);
    EXPECT_EQ(FrameSettings::vSyncCount(), c.vsync);
  }
  FrameSettings::SetGraphicsTier(was);
}

TEST_F(StartUpTest, ASecondCreationSkipsTheLoadingProper) {
  GameController::LoadedApp = true;
  // The record lives outside the scene; a reload would replace the 77.
  GameSaveFile::Data().gemCount = 77;  // not reloaded from the (empty) data folder
  Log::Capture log;
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Main"));
  std::vector<float> seen = ProgressValues();
  EXPECT_TRUE(log.Contains("앱이 이미 초기화되어있습니다."));
  EXPECT_FALSE(log.Contains("게임 데이터 로드"));
  EXPECT_FALSE(log.Contains("게임 저장 데이터 로드"));
  EXPECT_EQ(GameSaveFile::Data().gemCount, 77);
  EXPECT_NEAR(seen.back(), 2, 1e-6) << "the bar still fills and ends";
  auto* gc = scene().FindObjectOfType<GameController>();
  ASSERT_NE(gc, nullptr);
  EXPECT_TRUE(gc->Wired());
}

}  // namespace
}  // namespace sg::test
