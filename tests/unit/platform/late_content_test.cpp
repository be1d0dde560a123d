// Content the web page streams in after its first frame: whatever asked for it while it was
// on its way takes it when it lands, and nothing is drawn or reported as broken meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/gif/gif_player.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"
#include "platform/audio.h"
#include "platform/stream.h"
#include "support/engine_fixture.h"

namespace sg {
namespace {

namespace fs = std::filesystem;

bool Mentions(const Log::Capture& log, LogLevel level, std::string_view part) {
  for (const LogLine& l : log.lines())
    if (l.level == level && l.text.find(part) != std::string::npos) return true;
  return false;
}

class LateContentTest : public test::EngineTest {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("sg-late-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    EngineTest::SetUp();
    audio_ = std::make_unique<AudioModule>(platform::CreateNullAudioDevice());
    audio_->Init();
    engine_.AddModule(audio_.get());
    platform::SetContentStreamingForTest(true);
  }
  void TearDown() override {
    platform::SetContentStreamingForTest(false);
    platform::SetPageContentForTest(false);
    engine_.RemoveModule(audio_.get());
    EngineTest::TearDown();
    audio_.reset();
    fs::remove_all(root_);
  }
  std::string contentDir() override { return root_.string(); }

  // The stream brings `rel` (a copy of a file of the real content) and lands.
  void Land(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [from, to] : files) {
      fs::create_directories((root_ / to).parent_path());
      fs::copy_file(fs::path(SKYGLIDE_SOURCE_DIR "/content") / from, root_ / to);
    }
    platform::ContentStreamLanded();
  }

  fs::path root_;
  std::unique_ptr<AudioModule> audio_;
};

TEST_F(LateContentTest, AnImageDrawsItsSpriteOnceItLands) {
  Log::Capture log;
  Image* waiting = GameObject::Create("waiting")->AddComponent<Image>();
  Image* changed = GameObject::Create("changed")->AddComponent<Image>();
  waiting->SetSprite("Textures/Late");
  changed->SetSprite("Textures/Late");
  EXPECT_TRUE(waiting->awaitingSprite());
  EXPECT_FALSE(waiting->texture());
  EXPECT_TRUE(log.lines().empty()) << "a sprite on its way is not a fault";
  changed->SetSprite("");  // the screen moved on before the stream came
  Land({{"Textures/UI/Circle.png", "Textures/Late.png"}});
  EXPECT_FALSE(waiting->awaitingSprite());
  ASSERT_TRUE(waiting->texture());
  EXPECT_GT(waiting->texture()->width, 0);
  EXPECT_FALSE(changed->texture());
  EXPECT_EQ(changed->sprite(), "");
}

// The page's look-ups answer from a folder's listing, kept until the next landing.
TEST_F(LateContentTest, OnThePageALookUpSeesWhatEachLandingBrought) {
  platform::SetPageContentForTest(true);
  auto put = [this](const std::string& rel) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << "x";
  };
  put("Textures/Both.jpg");
  put("Textures/Both.png");
  put("Textures/Png.png");
  put("Textures/Deep/Inner.png");
  fs::create_directories(root_ / "Textures/Folder.png");
  const std::string root = root_.string() + "/";
  struct Case {
    const char* path;
    std::string found;  // relative to the root; empty: none
  };
  const std::vector<std::string> exts = {".jpg", ".png"};
  const Case before[] = {
      {"Textures/Both", "Textures/Both.jpg"},  // the extensions' order decides
      {"Textures/Png", "Textures/Png.png"},
      {"Textures/Deep/Inner", "Textures/Deep/Inner.png"},
      {"Textures/Folder", ""},  // a folder is not a file
      {"Textures/Late", ""},
      {"Missing/Late", ""},     // nor is a folder that is not there
      {"Textures/Deep", ""},
  };
  for (const Case& c : before)
    EXPECT_EQ(Resources::Locate(c.path, exts), c.found.empty() ? "" : root + c.found) << c.path;
  // Files of a landing, in folders already looked in and not.
  put("Textures/Late.png");
  put("Missing/Late.jpg");
  platform::ContentLanded();
  EXPECT_EQ(Resources::Locate("Textures/Late", exts), root + "Textures/Late.png");
  EXPECT_EQ(Resources::Locate("Missing/Late", exts), root + "Missing/Late.jpg");
  EXPECT_EQ(Resources::Locate("Textures/Both", exts), root + "Textures/Both.jpg");
}

TEST_F(LateContentTest, WithNothingComingAMissingSpriteWarnsAndIsDrawnPlain) {
  platform::SetContentStreamingForTest(false);
  Log::Capture log;
  Image* image = GameObject::Create("plain")->AddComponent<Image>();
  image->SetSprite("Textures/None");
  EXPECT_FALSE(image->awaitingSprite());
  EXPECT_TRUE(Mentions(log, LogLevel::Warning, "not found"));
}

TEST_F(LateContentTest, AnAudioSourceAndItsCopiesTakeTheirClipWhenItLands) {
  auto prefab = Prefab::FromJson(nlohmann::json::parse(R"({
    "name": "rain",
    "components": [{"type": "AudioSource", "clip": "Sound/Late", "loop": true, "playOnAwake": true}]
  })"), "Tests/rain");
  Log::Capture log;
  GameObject* go = Instantiate(prefab);
  ASSERT_TRUE(go);
  AudioSource* source = go->GetComponent<AudioSource>();
  ASSERT_TRUE(source);
  EXPECT_FALSE(source->clip());
  EXPECT_FALSE(source->isPlaying());
  EXPECT_FALSE(Mentions(log, LogLevel::Warning, "not found")) << "a clip on its way is not a fault";
  Land({{"Sound/Test/loop_1s.wav", "Sound/Late.wav"}});
  ASSERT_TRUE(source->clip());
  EXPECT_TRUE(source->isPlaying()) << "a loop that plays on awake starts when its clip lands";
  // A copy made after the landing has the clip at once.
  AudioSource* later = Instantiate(prefab)->GetComponent<AudioSource>();
  EXPECT_TRUE(later->clip());
}

TEST_F(LateContentTest, AGifKeepsTheStillImageUntilItsAnimationLands) {
  Log::Capture log;
  GameObject* go = GameObject::Create("icon");
  Image* still = go->AddComponent<Image>();
  GifPlayer* gif = go->AddComponent<GifPlayer>();
  gif->SetFileName("late_icon.gif");
  EXPECT_TRUE(gif->Init()) << "an animation on its way is no failure";
  EXPECT_FALSE(gif->initialized());
  EXPECT_FALSE(Mentions(log, LogLevel::Error, "no animation"));
  Land({{"Gif/Test/four_frames.gif", "Gif/late_icon.gif"}});
  EXPECT_TRUE(gif->initialized());
  EXPECT_TRUE(still->texture()) << "the animation's frames show on the image";
}

}  // namespace
}  // namespace sg
