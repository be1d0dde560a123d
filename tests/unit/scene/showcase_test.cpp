// The showcase scene end to end on headless: the ball rolls down the decks
// through the speed-up strip, and every button press is heard.
#include <gtest/gtest.h>

#include "app/modules.h"
#include "engine/app/scene_manager.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/velocity_zone.h"
#include "engine/ui/press_sound.h"
#include "engine/ui/widgets.h"
#include "game/util/Finder.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// Attaches the app modules to a running engine, loads the showcase scene, then drives it by frames
// or by direct button presses. Any line logged during the load at a level other than Info fails
// the test at hand. The tests look up their objects in the loaded scene, so they rely on SetUp
// having finished.
class ShowcaseSceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::string error;
    ASSERT_TRUE(modules_.Attach(engine_, error)) << error;
    Log::Capture cap;
    ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/Showcase"));
    for (auto& l : cap.lines()) EXPECT_EQ(l.level, LogLevel::Info) << l.text;
  }
  void TearDown() override {
    // Reverse of SetUp: the modules come off while the engine is still up.
    modules_.Detach(engine_);
    EngineTest::TearDown();
  }
  app::Modules modules_;
};

TEST_F(ShowcaseSceneTest, BallRollsThroughTheSpeedUpStrip) {
  auto* zone = scene().FindObjectOfType<VelocityZone>();
  auto* ball = Finder::Find<Rigidbody>("world/ball");
  ASSERT_TRUE(zone && ball);
  float startY = ball->transform()->position().y;
  Frames(60 * 6);
  EXPECT_GE(zone->entries, 1);
  EXPECT_LT(ball->transform()->position().y, startY - 6.0f);
}

TEST_F(ShowcaseSceneTest, EveryButtonPressIsHeard) {
  auto* sound = scene().FindObjectOfType<PressSound>();
  ASSERT_NE(sound, nullptr);
  Frames(1);
  std::vector<Button*> buttons;
  scene().FindObjectsOfType(buttons);
  ASSERT_FALSE(buttons.empty());
  for (Button* b : buttons) b->Press();
  // Equality catches a silent button as well as one heard twice: five buttons must give five
  // presses.
  EXPECT_EQ(sound->presses, static_cast<int>(buttons.size()));
}

}  // namespace
}  // namespace sg::test
