/*
 * Checks the services around the game loop: language tags, background and pause handling, web
 * links and scene loading. The background test runs its own engine on a scripted platform and
 * queues events for the next frame, while the service and scene tests use the shared engine
 * fixture. Scene tests write small scene files to a temporary folder and step frames by hand to
 * watch a load progress.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/application.h"
#include "engine/app/scene_manager.h"
#include "engine/scene/component.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "engine/resources/prefab.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// Tags match in either case and with a hyphen or an underscore. The region matters for Chinese,
// where it or the script picks the variant, and a bare zh stays the general Chinese. The tag in is
// the older code for Indonesian.
TEST(ApplicationTest, DeviceLanguageTags) {
  struct Case {
    const char* tag;
    SystemLanguage expected;
  } cases[] = {
      {"ko-KR", SystemLanguage::Korean},
      {"ja", SystemLanguage::Japanese},
      {"en_US", SystemLanguage::English},
      {"fr-CA", SystemLanguage::French},
      {"pt-BR", SystemLanguage::Portuguese},
      {"in-ID", SystemLanguage::Indonesian},
      {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh-CN", SystemLanguage::ChineseSimplified},
      {"zh-Hans-HK", SystemLanguage::ChineseTraditional},  // region wins: Hong Kong reads traditional
      {"zh-Hant", SystemLanguage::ChineseTraditional},
      {"zh-TW", SystemLanguage::ChineseTraditional},
      {"zh-HK", SystemLanguage::ChineseTraditional},
      {"zh", SystemLanguage::Chinese},
      {"ZH-hant-tw", SystemLanguage::ChineseTraditional},
      {"xx-YY", SystemLanguage::Unknown},
      {"", SystemLanguage::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::LanguageFromTag(c.tag), c.expected) << c.tag;
}

// A platform whose events the test hands in, frame by frame.
class ScriptedBackend final : public platform::Backend {
 public:
  // Borrowed from the test, so the vector must outlive the backend.
  std::vector<platform::PlatformEvent>* pending;
  std::string dir;
  explicit ScriptedBackend(std::vector<platform::PlatformEvent>* p) : pending(p) {}
  bool Init(const platform::Config& cfg, std::string&) override {
    dir = cfg.dataDir;
    return platform::MakeDirs(dir);
  }
  const char* Name() const override { return "scripted"; }
  bool HasWindow() const override { return false; }
  platform::PlatformId Id() const override { return platform::PlatformId::Linux; }
  // Clears the queue after copying it, so an event is delivered once, in the first frame after the
  // test pushed it.
  void PollEvents(std::vector<platform::PlatformEvent>& out) override {
    out.insert(out.end(), pending->begin(), pending->end());
    pending->clear();
  }
  double NowSeconds() override { return 0; }
  void DrawableSize(int& w, int& h) const override { w = 540, h = 960; }
  std::vector<std::string> PreferredLanguages() const override { return {"en-US"}; }
  bool OpenUrl(const std::string&) override { return false; }
  std::string DataDir() const override { return dir + "/"; }
};

class StepCounter : public Component {
 public:
  int updates = 0, fixedSteps = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixedSteps; }
};

TEST(EngineBackgroundTest, NothingAdvancesWhileTheAppIsInTheBackground) {
  Log::SetEchoToStderr(false);
  auto dir = std::filesystem::temp_directory_path() / ("sg-bg-" + std::to_string(::getpid()));
  std::vector<platform::PlatformEvent> events;
  EngineOptions o;
  o.headless = true;
  o.dataDir = dir.string();
  o.scene.clear();
  o.contentDir = SKYGLIDE_SOURCE_DIR "/content";
  Engine engine;
  std::string error;
  // The engine takes over the backend, which points at events. That vector is declared before the
  // engine and is therefore destroyed after it.
  ASSERT_TRUE(engine.Init(o, std::make_unique<ScriptedBackend>(&events), error)) << error;
  StepCounter* counter = GameObject::Create("counter")->AddComponent<StepCounter>();
  engine.FrameWithDelta(0.1);
  // Shows that the counter runs at all; otherwise the unchanged counts below would prove nothing.
  ASSERT_GT(counter->updates, 0);
  // The event is still queued when the counts are saved, so the first of the ten frames both
  // receives it and must already leave everything unchanged.
  events.push_back({platform::PlatformEvent::Type::EnterBackground});
  int updates = counter->updates, steps = counter->fixedSteps;
  float time = Time::time();
  for (int i = 0; i < 10; ++i) engine.FrameWithDelta(0.1);
  EXPECT_EQ(counter->updates, updates);
  EXPECT_EQ(counter->fixedSteps, steps);
  EXPECT_EQ(Time::time(), time);
  // Back in front, the game goes on from where it was, without a jump.
  events.push_back({platform::PlatformEvent::Type::EnterForeground});
  // Ten background frames of 0.1 amount to one second. Exactly one update and a step of 0.1, not
  // 1.1, show that this second is not made up afterwards.
  engine.FrameWithDelta(0.1);
  EXPECT_EQ(counter->updates, updates + 1);
  EXPECT_NEAR(Time::time(), time + 0.1f, 1e-4);
  engine.Shutdown();
  std::filesystem::remove_all(dir);
  Log::SetEchoToStderr(true);
}

using AppServicesTest = EngineTest;

// The scheme is compared without regard to case, and http: with nothing after it is refused. The
// five refusals log one line each and the two accepted links log none, which gives 5.
TEST_F(AppServicesTest, OnlyWebLinksOpen) {
  Log::Capture cap;
  EXPECT_TRUE(Application::OpenURL("https://example.org/skyglide"));
  EXPECT_TRUE(Application::OpenURL("HTTP://example.org"));
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "intent://x", "market://details?id=x", "http:"})
    EXPECT_FALSE(Application::OpenURL(bad)) << bad;
  EXPECT_EQ(cap.lines().size(), 5u);
}

TEST_F(AppServicesTest, DataFolderAndFocusNotifications) {
  EXPECT_EQ(std::filesystem::path(Application::persistentDataPath()), dataDir());
  std::vector<bool> paused;
  Subscription s = Application::pauseChanged().Add([&](bool p) { paused.push_back(p); });
  Application::SetPaused(true);
  // Repeats the current state, so listeners are not called again.
  Application::SetPaused(true);
  Application::SetPaused(false);
  s.Dispose();  // the list it fills ends with this test
  EXPECT_EQ(paused, (std::vector<bool>{true, false}));
}

class SceneLoadTest : public EngineTest {
 protected:
  // Besides naming the folder, this writes the two scenes into it. Each ofstream is a temporary
  // that closes at the end of its statement, so the files are complete before the path is
  // returned.
  std::string contentDir() override {
    root_ = std::filesystem::temp_directory_path() / ("sg-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "Scenes");
    std::ofstream(root_ / "Scenes/A.json") << R"({"name": "A", "roots": [{"name": "a1"}, {"name": "a2"}]})";
    std::ofstream(root_ / "Scenes/B.json") << R"({"name": "B", "roots": [{"name": "b1"}]})";
    return root_.string();
  }
  void TearDown() override {
    // The fixture finishes first, so the folder is removed only after it is done with it.
    EngineTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  std::vector<std::string> RootNames() {
    std::vector<std::string> n;
    for (GameObject* r : scene().roots()) n.push_back(r->name());
    return n;
  }
  std::filesystem::path root_;
};

TEST_F(SceneLoadTest, AsyncLoadReportsProgressAndKeepsPersistentObjects) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/A"));
  GameObject::Create("keeper")->DontDestroyOnLoad();
  auto op = SceneManager::LoadSceneAsync("Scenes/B");
  // Set before any frame runs, so the load cannot activate early. Progress reads 0.3 after one
  // frame and 0.9 after two, then waits there with the old roots still in place.
  op->allowSceneActivation = false;
  std::vector<float> progress;
  bool completed = false;
  op->completed = [&](AsyncOperation& o) { completed = o.isDone(); };
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    progress.push_back(op->progress());
  }
  EXPECT_EQ(progress, (std::vector<float>{0.3f, 0.9f, 0.9f, 0.9f, 0.9f}));
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"a1", "a2", "keeper"}));
  op->allowSceneActivation = true;
  Frames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1.0f);
  // The keeper survives the change and so stands before the root of the new scene.
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"keeper", "b1"}));
  EXPECT_EQ(SceneManager::activeSceneName(), "B");
}

TEST_F(SceneLoadTest, MissingSceneIsReportedAndTheCurrentOneStays) {
  ASSERT_TRUE(SceneManager::LoadSceneNow("Scenes/A"));
  Log::Capture cap;
  auto op = SceneManager::LoadSceneAsync("Scenes/Nope");
  Frames(2);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"a1", "a2"}));
  // A failed load also counts as done, so isDone alone does not mean the scene changed. The single
  // message is counted before the second attempt below adds to the capture.
  EXPECT_EQ(cap.lines().size(), 1u);
  SceneManager::LoadScene("Scenes/Nope");
  Frames(1);
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"a1", "a2"}));
}

}  // namespace
}  // namespace sg::test
