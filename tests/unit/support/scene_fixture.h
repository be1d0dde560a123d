// The game's modules on a headless engine, ready to load a scene: the base of the
// fixtures that play the real scene (from process start, or started up on the title).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/modules.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/services/GameServiceManager.h"
#include "game/ui/GamePopup.h"
#include "support/engine_fixture.h"

namespace sg::test {

class SceneTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    GameSaveFile::ResetGameData();
    GameController::LoadedApp = false;  // a fresh launch: loading, the save and the sign-in
    BeforeStart();
    if (HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(modules_.Attach(engine_, error)) << error;
  }
  void TearDown() override {
    GameServiceManager::Instance().SetService(nullptr);  // it answers into this scene's objects
    modules_.Detach(engine_);
    EngineTest::TearDown();
  }
  // Before the modules start, with the engine up (its content readable).
  virtual void BeforeStart() {}

  // Runs frames until `done` holds; false when it did not within `maxFrames`.
  bool RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }
  GamePopup* OpenPopup() {
    std::vector<GamePopup*> all;
    scene().FindObjectsOfType(all);
    for (GamePopup* p : all)
      if (p->isOpen) return p;
    return nullptr;
  }

  app::Modules modules_;
};

// The real scene played by the pilot from process start (the test loads it).
class AutoPlaySceneTest : public SceneTest {
 protected:
  void Configure(EngineOptions& o) override { o.autoplay = true; }
};

}  // namespace sg::test
