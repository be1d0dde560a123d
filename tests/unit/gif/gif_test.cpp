#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/core/log.h"
#include "engine/gif/gif_animation.h"
#include "engine/gif/gif_player.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// The 4x3 animation of tools/gen_test_assets.py, one letter per pixel:
// R red, G green, B blue, . transparent.
const char* const kExpectedFrames[] = {
    "RRRR"
    "RRRR"
    "RRRR",
    // a 2x2 patch whose top-right pixel is transparent: the red below shows through
    "RRRR"
    "RGRR"
    "RGGR",
    // the patch went back to the background; a blue dot on top
    "BRRR"
    "R..R"
    "R..R",
    // the blue dot was undone (restore previous); a green dot in the corner
    "RRRR"
    "R..R"
    "R..G",
};

std::string Letters(const uint8_t* rgba, int w, int h) {
  std::string s;
  for (int i = 0; i < w * h; ++i) {
    const uint8_t* p = rgba + i * 4;
    if (p[3] == 0) s += '.';
    else if (p[0] == 255 && p[1] == 0 && p[2] == 0) s += 'R';
    else if (p[0] == 0 && p[1] == 255 && p[2] == 0) s += 'G';
    else if (p[0] == 0 && p[1] == 0 && p[2] == 255) s += 'B';
    else s += '?';
  }
  return s;
}

bool GifLogged(const Log::Capture& log, LogLevel level, std::string_view part) {
  for (const LogLine& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

using GifTest = EngineTest;

TEST_F(GifTest, FramesAreCompositedWithEachDisposalAndTheirDelays) {
  auto anim = Resources::Load<GifAnimation>("Gif/Test/four_frames");
  ASSERT_TRUE(anim);
  EXPECT_EQ(anim->width(), 4);
  EXPECT_EQ(anim->height(), 3);
  ASSERT_EQ(anim->frames().size(), 4u);
  const float delays[] = {0.1f, 0.2f, GifAnimation::kDefaultDelay, 0.05f};  // a zero delay plays at the default
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Letters(anim->frames()[i].rgba.data(), 4, 3), kExpectedFrames[i]) << "frame " << i;
    EXPECT_FLOAT_EQ(anim->frames()[i].delay, delays[i]) << "frame " << i;
  }
  EXPECT_NEAR(anim->duration(), 0.45f, 1e-6);
}

TEST_F(GifTest, BrokenFilesAreReportedAndLoadNothing) {
  struct Case {
    const char* path;
    const char* logged;
  } cases[] = {
      {"Gif/Test/truncated", "broken GIF data"},
      {"Gif/Test/not_a_gif", "Gif/Test/not_a_gif"},
  };
  for (const Case& c : cases) {
    Log::Capture log;
    std::string error;
    EXPECT_FALSE(Resources::Load<GifAnimation>(c.path, &error)) << c.path;
    EXPECT_TRUE(GifLogged(log, LogLevel::Error, c.logged)) << c.path << ": " << error;
  }
  std::string error;
  const uint8_t junk[] = {'G', 'I', 'F'};
  EXPECT_FALSE(GifAnimation::Decode(junk, sizeof junk, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(GifTest, PlayerStartsOnItsFirstFrameAndAdvancesByGameTime) {
  auto* player = GameObject::Create("badge")->AddComponent<GifPlayer>();
  player->SetFileName("Test/four_frames.gif");
  EXPECT_EQ(player->pixels(), nullptr);
  Frames(1, 0.05);  // Start loads it; the first Update plays 0.05 s of frame 0
  ASSERT_TRUE(player->initialized());
  EXPECT_EQ(player->currentFrame(), 0);
  uint64_t v = player->version();

  struct Step {
    double dt;
    int frame;
  } steps[] = {
      {0.06, 1},  // 0.11 s: frame 0 lasts 0.1
      {0.15, 1},  // 0.26
      {0.06, 2},  // 0.32: frame 1 lasts 0.2
      {0.10, 3},  // 0.42: frame 2 lasts the default 0.1
      {0.05, 0},  // 0.47: frame 3 (0.05) ended, the animation loops
  };
  for (const Step& s : steps) {
    Frames(1, s.dt);
    EXPECT_EQ(player->currentFrame(), s.frame) << "at " << Time::time();
  }
  EXPECT_GT(player->version(), v);
  EXPECT_EQ(Letters(player->pixels(), 4, 3), kExpectedFrames[0]);

  // Game time standing still holds the frame.
  Time::SetTimeScale(0);
  v = player->version();
  Frames(10, 0.1);
  EXPECT_EQ(player->currentFrame(), 0);
  EXPECT_EQ(player->version(), v);
  Time::SetTimeScale(1);
}

TEST_F(GifTest, PlayerSurvivesAMissingOrBrokenFile) {
  auto* player = GameObject::Create("badge")->AddComponent<GifPlayer>();
  for (const char* name : {"Test/none.gif", "Test/truncated.gif"}) {
    Log::Capture log;
    player->SetFileName(name);
    EXPECT_FALSE(player->Init());
    EXPECT_TRUE(GifLogged(log, LogLevel::Error, "Gif/Test/")) << name;
    Frames(2);
    EXPECT_EQ(player->pixels(), nullptr);
  }
  // A good file after a bad one plays.
  player->SetFileName("Gif/Test/four_frames");  // a full resource path reads the same
  EXPECT_TRUE(player->Init());
  EXPECT_EQ(Letters(player->pixels(), 4, 3), kExpectedFrames[0]);
}

}  // namespace
}  // namespace sg::test
