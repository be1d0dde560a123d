// A headless engine with a private data folder for each test; frames advance
// by an explicit delta so every timing is exact.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "support/process_state.h"

namespace sg::test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetEchoToStderr(false);
    ResetProcessState();
    dataDir_ = std::filesystem::temp_directory_path() /
               ("sg-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dataDir_);
    EngineOptions o;
    o.headless = true;
    o.dataDir = dataDir_.string();
    o.seed = 1;
    o.seedGiven = true;
    o.scene.clear();
    o.contentDir = contentDir();
    Configure(o);
    std::string error;
    ASSERT_TRUE(engine_.Init(o, platform::CreateNullBackend(), error)) << error;
  }
  void TearDown() override {
    engine_.Shutdown();
    std::filesystem::remove_all(dataDir_);
    Log::SetEchoToStderr(true);
  }
  // Last changes to the options before the engine starts (a test may play with --autoplay).
  virtual void Configure(EngineOptions&) {}
  // The content root the engine reads; tests may write their own files under it.
  virtual std::string contentDir() { return SKYGLIDE_SOURCE_DIR "/content"; }

  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) engine_.FrameWithDelta(dt);
  }
  Scene& scene() { return engine_.scene(); }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  Engine engine_;

 private:
  std::filesystem::path dataDir_;
  static inline int counter_ = 0;
};

}  // namespace sg::test
