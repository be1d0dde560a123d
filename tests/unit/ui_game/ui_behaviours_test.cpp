// The small reusable behaviours that designs attach to buttons, toggles and
// objects, and the scene loader with its bar.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/scene_manager.h"
#include "engine/core/log.h"
#include "engine/resources/prefab.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/widgets.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/UiBehaviours.h"
#include "game/util/TweenPlay.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

using nlohmann::json;

// Builds small object trees from JSON text and then drives them by pressing buttons, flipping
// toggles and stepping frames. Sixty frames count as one second in these tests, so a 0.5 s
// duration or delay ends after about 30 frames. The frame counts are picked to land clearly before
// or after such a point.
class UiBehavioursTest : public EngineTest {
 protected:
  GameObject* Make(const char* text) { return Instantiate(Prefab::FromJson(json::parse(text), "test/behaviours")); }
  // Takes a path relative to root, with slashes between levels as in "Screen/Bar". It gives null
  // when nothing matches, and the tests dereference the result directly, so a path must follow the
  // names in the JSON.
  static GameObject* Child(GameObject* root, const char* path) {
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
};

// A target with a show/hide group of one 0.5 s animation, and a button that hides it.
constexpr const char* kButtonActive = R"({"name": "Root", "children": [
  {"name": "Target", "components": [{"type": "TweenPlay"},
    {"type": "TweenAnimation", "animationType": "Scale", "endValueV3": [0.5, 0.5, 1], "duration": 0.5,
     "autoPlay": false, "isFrom": true}]},
  {"name": "Hide", "components": [{"type": "Button"},
    {"type": "ButtonActive", "target": {"ref": "Target"}, "value": false}]},
  {"name": "HideNow", "components": [{"type": "Button"},
    {"type": "ButtonActive", "target": {"ref": "Target"}, "value": false, "ignoreTweener": true}]},
  {"name": "Show", "components": [{"type": "Button"}, {"type": "ButtonActive", "target": {"ref": "Target"}}]}]})";

TEST_F(UiBehavioursTest, ButtonActiveHidesThroughTheGroupOrAtOnce) {
  GameObject* root = Make(kButtonActive);
  GameObject* target = Child(root, "Target");
  // Forty frames are about 0.67 s, so the 0.5 s show animation is over before Hide is pressed.
  Child(root, "Show")->GetComponent<Button>()->Press();
  Frames(40);
  Child(root, "Hide")->GetComponent<Button>()->Press();
  // Twenty frames are about 0.33 s, short of the 0.5 s the group needs to run back. The 25 that
  // follow bring the total to 0.75 s, past the end.
  Frames(20);
  EXPECT_TRUE(target->activeSelf()) << "still playing back";
  Frames(25);
  EXPECT_FALSE(target->activeSelf()) << "hidden once the animation has run back";
  Child(root, "Show")->GetComponent<Button>()->Press();
  // Checked with no frame in between: Show has to activate the target inside the press itself.
  EXPECT_TRUE(target->activeSelf());
  Frames(1);
  // ignoreTweener skips the playback, so the target must be inactive as soon as Press returns,
  // even though it was shown just one frame earlier.
  Child(root, "HideNow")->GetComponent<Button>()->Press();
  EXPECT_FALSE(target->activeSelf());
}

TEST_F(UiBehavioursTest, ButtonActiveWithoutATargetSaysWhere) {
  // The capture has to exist before Make, because the missing target is reported while the object
  // is being created; no button is pressed and no frame is run.
  Log::Capture log;
  Make(R"({"name": "Panel", "children": [{"name": "Lost", "components": [{"type": "Button"}, {"type": "ButtonActive"}]}]})");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "name:Lost, Panel/Lost"));
}

TEST_F(UiBehavioursTest, TogglesShowHideAndSwapObjects) {
  GameObject* root = Make(R"({"name": "Root", "children": [
    {"name": "A"}, {"name": "B"}, {"name": "Shown"},
    {"name": "Switch", "components": [{"type": "Toggle", "isOn": true},
      {"type": "ToggleObject", "on": {"ref": "A"}, "off": {"ref": "B"}},
      {"type": "ToggleActive", "target": {"ref": "Shown"}}]}]})");
  auto* toggle = Child(root, "Switch")->GetComponent<Toggle>();
  // Applied at once with the current value.
  EXPECT_TRUE(Child(root, "A")->activeSelf());
  EXPECT_FALSE(Child(root, "B")->activeSelf());
  EXPECT_TRUE(Child(root, "Shown")->activeSelf());
  // One change of the toggle drives both components on Switch: A and B trade places and Shown goes
  // away, all before the next frame.
  toggle->SetIsOn(false);
  EXPECT_FALSE(Child(root, "A")->activeSelf());
  EXPECT_TRUE(Child(root, "B")->activeSelf());
  EXPECT_FALSE(Child(root, "Shown")->activeSelf()) << "a target without animations switches at once";
}

TEST_F(UiBehavioursTest, PlaySoundRepeatsAsToldAndStartsOverWhenShownAgain) {
  struct Case {
    int loop;
    float seconds;
    int played;
  } cases[] = {{0, 3, 1}, {2, 3, 3}, {-1, 2.05f, 4}};  // -1: every 0.5 s after the delay, while shown
  // With a 0.5 s delay and interval, loop 0 plays once. Loop 2 adds two repeats, at 0.5, 1.0 and
  // 1.5 s, then stays silent up to 3 s. Loop -1 plays at 0.5, 1.0, 1.5 and 2.0 s, and the extra
  // 0.05 s keeps the fourth play clear of the cut-off.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    json j = json::parse(R"({"name": "Jingle", "components": [{"type": "PlaySound", "delay": 0.5, "loopInterval": 0.5}]})");
    j["components"][0]["loop"] = c.loop;
    GameObject* go = Instantiate(Prefab::FromJson(j, "test/behaviours"));
    auto* sound = go->GetComponent<PlaySound>();
    Frames(static_cast<int>(c.seconds * 60));
    EXPECT_EQ(sound->played, c.played);
    if (c.loop == 2) {
      // Hidden and shown again: from the delay once more.
      go->SetActive(false);
      go->SetActive(true);
      // Twenty frames are still inside the renewed 0.5 s delay, so the count stands; after forty
      // exactly one more play has come. The count itself carries on from 3 to 4 and is not reset
      // by hiding.
      Frames(20);
      EXPECT_EQ(sound->played, c.played);
      Frames(20);
      EXPECT_EQ(sound->played, c.played + 1);
    }
    DestroyImmediate(go);
  }
}

TEST_F(UiBehavioursTest, DelayActiveComesBackOnRealTimeEvenWhilePaused) {
  GameObject* go = Make(R"({"name": "Later", "components": [{"type": "DelayActive", "delay": 0.5}]})");
  EXPECT_FALSE(go->activeSelf());
  // At scale 0 scaled time stands still, so the object can only return if its delay runs on
  // unscaled time. It is still hidden at 20 frames (0.33 s) and back by 35 (0.58 s).
  Time::SetTimeScale(0);
  Frames(20);
  EXPECT_FALSE(go->activeSelf());
  Frames(15);
  EXPECT_TRUE(go->activeSelf());
  Time::SetTimeScale(1);
}

TEST_F(UiBehavioursTest, SceneLoaderFillsItsBarFromTheOffsetAndHidesWhenDone) {
  GameObject* go = Make(R"({"name": "Loader", "components": [
      {"type": "SceneLoader", "root": {"ref": "Screen"}, "progressImage": {"ref": "Screen/Bar"}}],
    "children": [{"name": "Screen", "children": [
      {"name": "Bar", "rect": {}, "components": [{"type": "Image", "imageType": "Filled"}]}]}]})");
  auto* loader = go->GetComponent<SceneLoader>();
  auto* bar = Child(go, "Screen/Bar")->GetComponent<Image>();
  EXPECT_FALSE(loader->IsVisible()) << "hidden when created";
  bool done = false;
  loader->LoadScene("Scenes/Showcase", LoadSceneMode::Single, [&] { done = true; }, 0.25f, 0.5f);
  EXPECT_TRUE(loader->IsVisible());
  // Read before any frame has run, so the bar must already stand at the offset when LoadScene
  // returns.
  EXPECT_GE(bar->fillAmount, 0.5f);
  std::vector<float> fills;
  // The cap of 200 frames ends the loop if the callback never comes, and the assertion after it
  // then reports the failure.
  for (int i = 0; i < 200 && !done; ++i) {
    Frames(1);
    fills.push_back(bar->fillAmount);
  }
  ASSERT_TRUE(done);
  // Only the lower bound is checked for each frame; the bar need not rise at every step.
  for (float f : fills) EXPECT_GE(f, 0.5f);
  EXPECT_EQ(bar->fillAmount, 1.0f);
  EXPECT_FALSE(loader->IsVisible());
  EXPECT_EQ(SceneManager::activeSceneName(), "Showcase");
  // A Single load replaces the current scene, yet loader and bar are still read after it, which
  // relies on the loader's object being kept alive.
  EXPECT_EQ(SceneLoader::Instance(), loader) << "the loader outlives the scene it replaced";
}

}  // namespace
}  // namespace sg::test
