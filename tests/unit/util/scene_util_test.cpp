/*
 * Exercises the helpers that game code uses around the scene: cached lookups, singletons, delayed
 * callbacks, number animations, hierarchy and canvas helpers, and groups of tweens played
 * together. The tests build small object trees, advance the engine with Frames at 60 frames per
 * second, and then look at the objects, the labels or the captured log. Finder keeps its caches
 * outside the scene, so the fixture empties them before each test. Many checks are about timing,
 * so the exact number of frames between two steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/time/time.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"
#include "game/util/PublicMethodScene.h"
#include "game/util/SceneExtension.h"
#include "game/util/Singleton.h"
#include "game/util/TweenPlay.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

class SceneUtilTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The caches are reached through static functions and hold on to entries between tests;
    // without clearing them, a path or type looked up earlier would upset the size checks below.
    Finder::dicObject().clear();
    Finder::dicType().clear();
  }
};

TEST_F(SceneUtilTest, FinderPathsIgnoreCaseAndSlashKindShareOneEntry) {
  GameObject* canvas = GameObject::Create("Canvas_Ui");
  GameObject* main = GameObject::Create("Main_Ui", canvas->transform());
  EXPECT_EQ(Finder::Find("canvas_ui/main_ui"), main);
  EXPECT_EQ(Finder::Find("CANVAS_UI\\Main_UI"), main);
  // Both spellings were turned into one key, lower case with forward slashes, so the second call
  // added no entry.
  EXPECT_EQ(Finder::dicObject().size(), 1u);
  EXPECT_EQ(Finder::dicObject().begin()->first, "canvas_ui/main_ui");
  // Relative forms join the object's own path.
  EXPECT_EQ(Finder::Find(canvas, "main_ui"), main);
  EXPECT_EQ(Finder::Find(canvas->transform(), "MAIN_UI"), main);
  // The cast picks the Component overload, since a bare nullptr would not say which one is meant.
  // A null start object gives null instead of searching for "x" from the scene root.
  EXPECT_EQ(Finder::Find(static_cast<const Component*>(nullptr), "x"), nullptr);
  EXPECT_EQ(Finder::Find<Transform>("canvas_ui"), canvas->transform());
}

TEST_F(SceneUtilTest, FinderSearchesAgainAfterAMissAndAfterADestroy) {
  Log::Capture cap;
  EXPECT_EQ(Finder::Find("late/child"), nullptr);
  // The error text is only demanded in a debug build; the null result holds in every build.
  if (Log::IsDebugBuild()) {
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "Finder에서 오브젝트를 찾을 수 없습니다. late/child"));
  }
  GameObject* late = GameObject::Create("Late");
  GameObject* child = GameObject::Create("Child", late->transform());
  // The earlier miss must not have been remembered, otherwise this would still return null
  // although the object now exists.
  EXPECT_EQ(Finder::Find("late/child"), child);
  // Served from the cache even after a rename...
  child->SetName("Renamed");
  EXPECT_EQ(Finder::Find("late/child"), child);
  // ...until the cached object is gone.
  DestroyImmediate(child);
  // The dead entry has to be noticed and dropped, and the new search by path finds nothing because
  // the child is gone.
  EXPECT_EQ(Finder::Find("late/child"), nullptr);
}

class Probe : public Component {};

TEST_F(SceneUtilTest, FindObjectOfTypeCachesByTypeAndLooksAgainWhenDestroyed) {
  EXPECT_EQ(Finder::FindObjectOfType<Probe>(), nullptr);
  EXPECT_TRUE(Finder::dicType().empty());  // a miss is not cached
  Probe* a = GameObject::Create("a")->AddComponent<Probe>();
  EXPECT_EQ(Finder::FindObjectOfType<Probe>(), a);
  Probe* b = GameObject::Create("b")->AddComponent<Probe>();
  EXPECT_EQ(Finder::FindObjectOfType<Probe>(), a);  // cached, no new search
  DestroyImmediate(a->gameObject());
  EXPECT_EQ(Finder::FindObjectOfType<Probe>(), b);
}

class GameSingle : public MonoSingleton<GameSingle> {};
class WakeSingle : public MonoSingleton<WakeSingle> {
 public:
  // Set in the constructor so that the flag already holds when the component wakes; setting it
  // after AddComponent returned would be too late for the duplicate check.
  WakeSingle() { wakeOnInstance = true; }
};
class ServiceSingle : public service::MonoSingleton<ServiceSingle> {};

// Instance() only reports a second copy and keeps the first one found, and it marks that object to
// survive a scene load. Removing the others is a separate step, CleanDirtyInstance, which the
// caller has to ask for.
TEST_F(SceneUtilTest, GameLayerSingletonRecordsTheFirstAndLeavesOthers) {
  GameObject* first = GameObject::Create("first");
  first->AddComponent<GameSingle>();
  GameObject::Create("second")->AddComponent<GameSingle>();
  Log::Capture cap;
  GameSingle* inst = GameSingle::Instance();
  EXPECT_EQ(inst->gameObject(), first);
  EXPECT_TRUE(cap.Contains(
      "0: MonoSingleton is not single! Type[GameSingle] Count[2], Remove other objects except first one."));
  EXPECT_TRUE(cap.Contains("0: instances.Length > 0, instances[0]:first"));
  EXPECT_TRUE(first->survivesSceneLoad());
  // Both still exist until cleaned; cleaning removes the other at the end of the frame.
  cap.Clear();
  inst->CleanDirtyInstance();
  EXPECT_TRUE(cap.Contains(
      "1: MonoSingleton is not single! Type[GameSingle] Count[2], Remove other objects except first one.[first != second]"));
  // The removal is deferred, so the frame has to finish before the duplicate is really gone and
  // can't be found any more.
  Frames(1);
  std::vector<GameSingle*> all;
  scene().FindObjectsOfType(all);
  EXPECT_EQ(all.size(), 1u);
  // Destroying the recorded one clears the slot; the next read makes a new object.
  DestroyImmediate(first);
  GameSingle* made = GameSingle::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->name(), "GameSingle");
}

// Nobody calls Instance() here: adding the second component is enough to trigger the cleaning.
// Unlike CleanDirtyInstance above, the duplicate is gone without a frame being run.
TEST_F(SceneUtilTest, WakeOnInstanceRemovesDuplicatesAtOnce) {
  GameObject::Create("keeper")->AddComponent<WakeSingle>();
  Log::Capture cap;
  GameObject::Create("extra")->AddComponent<WakeSingle>();
  EXPECT_TRUE(cap.Contains(
      "2: MonoSingleton is not single! Type[WakeSingle] Count[2], Remove other objects except first one.[keeper != extra]"));
  std::vector<WakeSingle*> all;
  scene().FindObjectsOfType(all);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->name(), "keeper");
}

TEST_F(SceneUtilTest, ServiceLayerSingletonDestroysLateDuplicates) {
  ServiceSingle* first = GameObject::Create("svc")->AddComponent<ServiceSingle>();
  Log::Capture cap;
  GameObject* dup = GameObject::Create("dup");
  dup->AddComponent<ServiceSingle>();
  EXPECT_TRUE(
      cap.Contains("MonoSingleton is not single! Type[ServiceSingle] Count[2], Remove other objects except first one."));
  // The whole object is destroyed, not only the added component, so nothing else should be kept on
  // an object that may turn out to be a duplicate.
  EXPECT_FALSE(dup->IsAlive());
  EXPECT_EQ(ServiceSingle::Instance(), first);
}

TEST_F(SceneUtilTest, PlainSingletonIsMadeOnce) {
  struct Box : Singleton<Box> {
    int n = 0;
  };
  // Instance() returns a reference to one shared object, so the value written through the first
  // call is read back by the second.
  Box::Instance().n = 5;
  EXPECT_EQ(Box::Instance().n, 5);
}

TEST_F(SceneUtilTest, DelaysRunInGameTimeAndNullCallbacksAreSkipped) {
  std::vector<std::string> seen;
  Extension::DelayInvoke([&] { seen.push_back("zero"); }, 0.1f);
  Extension::DelayInvoke(std::function<void(int)>([&](int v) { seen.push_back("one " + std::to_string(v)); }), 7, 0.2f);
  Extension::DelayInvoke(std::function<void(int, std::string)>{}, 1, std::string("x"), 0.05f);  // null: nothing
  Extension::SafeInvoke(std::function<void()>{});
  GameObject* host = GameObject::Create("host");
  Extension::DelayAction(host->transform(), 0.1f, [&] { seen.push_back("host"); });
  DestroyImmediate(host);  // stops with its host
  // Only the 0.1 s delay is due after six frames; "host" had the same delay but never runs, as its
  // object is gone.
  Frames(6);  // 0.1 s
  EXPECT_EQ(seen, (std::vector<std::string>{"zero"}));
  Time::SetTimeScale(0);
  // With the time scale at 0, sixty frames add no game time, so the 0.2 s delay must not fire
  // although a full second of frames has passed.
  Frames(60);
  EXPECT_EQ(seen.size(), 1u);
  Time::SetTimeScale(1);
  // Six frames before the pause and seven after it make 13, about 0.217 s of game time; the one
  // beyond twelve leaves room for rounding.
  Frames(7);
  EXPECT_EQ(seen, (std::vector<std::string>{"zero", "one 7"}));
}

TEST_F(SceneUtilTest, NumberAnimationShowsGroupedValuesAndEndsOnTarget) {
  Text* label = GameObject::Create("label")->AddComponent<Text>();
  bool finished = false;
  // Counts from 0 to 12000 in 0.5 s after a delay of 0, with "+" before and " gems" after the
  // number.
  Extension::StartAnimateNumbering(label, 0, 12000, 0.5f, 0, [&] { finished = true; }, "+", " gems");
  Frames(1);  // even a zero delay waits one frame
  EXPECT_EQ(label->text(), "+0 gems");
  Frames(15);  // a quarter of a second later
  // Fifteen frames are 0.25 s, half of the duration, so the value is half of 12000, shown with a
  // thousands separator.
  EXPECT_EQ(label->text(), "+6,000 gems");
  EXPECT_FALSE(finished);
  // Twenty more frames pass the end of the 0.5 s; the label must stop on the exact target and the
  // callback must have run.
  Frames(20);
  EXPECT_EQ(label->text(), "+12,000 gems");
  EXPECT_TRUE(finished);
  // A label destroyed mid-way just stops the animation.
  finished = false;
  Extension::StartAnimateNumbering(label, 0, 10, 1, 0, [&] { finished = true; });
  DestroyImmediate(label->gameObject());
  // Ninety frames are 1.5 s, longer than the 1 s animation, so a callback that was still pending
  // would have shown up by now.
  Frames(90);
  EXPECT_FALSE(finished);
}

TEST_F(SceneUtilTest, SceneHelpers) {
  GameObject* root = GameObject::Create("root");
  GameObject* mid = GameObject::Create("mid", root->transform());
  GameObject* leaf = GameObject::Create("leaf", mid->transform());
  EXPECT_EQ(SceneExtension::GetHierarchy(leaf), "root/mid/leaf");
  EXPECT_EQ(SceneExtension::GetHierarchy(nullptr), "");
  Probe* p = SceneExtension::SetComponent<Probe>(leaf->transform());
  // The second call returns the component that is already there instead of adding another one, so
  // it can be called repeatedly.
  EXPECT_EQ(SceneExtension::SetComponent<Probe>(leaf->transform()), p);
  // The object itself is returned so that calls can be chained, and null is passed through
  // unharmed.
  EXPECT_EQ(SceneExtension::ToggleActive(leaf), leaf);
  EXPECT_FALSE(leaf->activeSelf());
  EXPECT_EQ(SceneExtension::ToggleActive(nullptr), nullptr);

  std::vector<std::string> order;
  // Writes its object's name when destroyed, which makes the order of destruction visible.
  struct Recorder : Component {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    void OnDestroy() override { log->push_back(name()); }
  };
  for (const char* n : {"c0", "c1", "c2"}) GameObject::Create(n, root->transform())->AddComponent<Recorder>(&order);
  PublicMethod::DestroyChildrenObject(root->transform(), true);
  // Children go from last to first. No frame is run in between, so passing true must destroy them
  // within the call itself.
  EXPECT_EQ(order, (std::vector<std::string>{"c2", "c1", "c0"}));
  EXPECT_EQ(root->transform()->childCount(), 0);

  // The offset from the pivot is scaled by the canvas size: (0.25 - 0.5) * 1080 = -270 and (1.0 -
  // 0.5) * 1920 = 960. The depth of 3 plays no part.
  Vector2 pos = PublicMethod::ViewportToCanvasPosition({1080, 1920}, {0.5f, 0.5f}, {0.25f, 1.0f, 3.0f});
  EXPECT_FLOAT_EQ(pos.x, -270);
  EXPECT_FLOAT_EQ(pos.y, 960);
  // A point straight ahead of the camera lands on the canvas centre (pivot in the middle).
  GameObject* camGo = GameObject::Create("cam");
  auto* cam = camGo->AddComponent<Camera>();
  // The object needs a RectTransform from the start, because the static_cast below is only valid
  // if the transform really is one.
  auto* canvasRect = GameObject::CreateWithTransform("canvas", std::make_unique<RectTransform>(), nullptr)
                         ->transform();
  Vector2 centre = PublicMethod::WorldToCanvasPosition(static_cast<RectTransform*>(canvasRect), cam, {0, 0, 10});
  EXPECT_NEAR(centre.x, 0, 1e-3);
  EXPECT_NEAR(centre.y, 0, 1e-3);
  EXPECT_EQ(PublicMethod::WorldToCanvasPosition(nullptr, cam, {0, 0, 10}), Vector2{});
}

TEST_F(SceneUtilTest, ShuffleIsASeededPermutation) {
  std::vector<int> a{1, 2, 3, 4, 5, 6, 7, 8}, b = a;
  Random::InitState(42);
  SceneExtension::Shuffle(a);
  // Seeding again makes the second shuffle draw the same numbers, so both copies must end up in
  // the same order.
  Random::InitState(42);
  SceneExtension::Shuffle(b);
  EXPECT_EQ(a, b);
  std::vector<int> sorted = a;
  std::sort(sorted.begin(), sorted.end());
  // Sorting back to 1 to 8 proves that no value was lost or doubled; the next check proves that
  // the order did change.
  EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_NE(a, sorted);
}

// ---- the screen animation group ---------------------------------------------

class TweenPlayTest : public SceneUtilTest {
 protected:
  // A panel with two shown-by-group animations (0.3 s and 0.5 s), one looping
  // animation that must not count, and one of another group.
  TweenPlay* MakePanel() {
    // Built inactive so the group wakes (and collects) once its id is set.
    panel = GameObject::Create("panel");
    panel->SetActive(false);
    auto add = [&](GameObject* go, const char* id, float duration, int loops) {
      auto* a = go->AddComponent<TweenAnimation>();
      a->id = id;
      a->animationType = TweenAnimationType::LocalMove;
      a->endValueV3 = {0, 100, 0};
      a->duration = duration;
      a->loops = loops;
      a->autoPlay = false;
      a->easeType = Ease::Linear;
      return a;
    };
    fast = add(panel, "show", 0.3f, 1);
    GameObject* child = GameObject::Create("child", panel->transform());
    slow = add(child, "show", 0.5f, 1);
    // With loops at -1 this one never ends, so its 2 s must not become the group's length.
    add(child, "show", 2.0f, -1);
    // At 9 s this would be the longest by far if the group took in animations with a foreign id.
    add(child, "other", 9.0f, 1);
    auto* group = panel->AddComponent<TweenPlay>();
    group->id = "show";
    panel->SetActive(true);
    return group;
  }
  GameObject* panel = nullptr;
  TweenAnimation* fast = nullptr;
  TweenAnimation* slow = nullptr;
};

TEST_F(TweenPlayTest, CollectsItsOwnIdInDepthFirstOrder) {
  TweenPlay* g = MakePanel();
  // The three are fast, slow and the endless one: a looping animation belongs to the group and is
  // left out only when the longest time is worked out.
  ASSERT_EQ(g->tweenAnimationList.size(), 3u);
  EXPECT_EQ(g->tweenAnimationList[0], fast);
  EXPECT_EQ(g->tweenAnimationList[1], slow);
  EXPECT_FLOAT_EQ(g->CurrentLongestTime(), 0.5f);  // the endless loop is not counted
  EXPECT_EQ(g->longTweenAnimation, slow);
}

TEST_F(TweenPlayTest, PlayTwiceRestartsOnceAndBackwardsWhileIdleDoesNothing) {
  TweenPlay* g = MakePanel();
  Frames(1);
  g->PlayBackwards();  // idle: nothing
  EXPECT_EQ(g->deactiveTime, 0);
  g->Play();
  Frames(12);  // 0.2 s into the show
  float y = slow->transform()->localPosition().y;
  // A restart would throw the slow animation back to near its start, and the position one frame
  // later would be below the y measured at 0.2 s.
  g->Play();  // already forward: no restart
  Frames(1);
  EXPECT_GT(slow->transform()->localPosition().y, y);
  EXPECT_EQ(g->direction, 1);
}

TEST_F(TweenPlayTest, HidesAtTheFirstStepAfterTheLongestAnimationRanBack) {
  TweenPlay* g = MakePanel();
  g->isCompleteThenDestroy = true;
  Frames(1);
  g->Play();
  Frames(40);  // fully shown
  g->PlayBackwards();
  float hideAt = g->deactiveTime;
  // The hiding time is the current time plus the longest finite animation, 0.5 s, because that one
  // needs the longest to run back.
  EXPECT_NEAR(hideAt, Time::time() + 0.5f, 1e-4);
  // The Ref turns false once the object is destroyed, which the raw panel pointer can't show.
  Ref<GameObject> ref = panel;
  // The small margin keeps float rounding from asking for one more visible frame when the time has
  // in fact reached hideAt.
  while (Time::time() + 1e-6 < hideAt) {
    EXPECT_TRUE(panel->activeSelf());
    Frames(1);
  }
  Frames(1);
  EXPECT_FALSE(ref);  // hidden, detached and destroyed
  // The panel was the only root of this scene, so an empty list shows that it has left the scene.
  EXPECT_TRUE(scene().roots().empty());
}

TEST_F(TweenPlayTest, EasedValueCountsUpOnALabel) {
  Text* label = GameObject::Create("label")->AddComponent<Text>();
  Extension::StartCoroutine(TweenPlay::EasedValue(1000, 3000, 0.5f, Ease::Linear, label));
  // The start value is written as soon as the coroutine starts, before any frame has run.
  EXPECT_EQ(label->text(), "1,000");
  // The first frame adds no progress, so 16 frames count as 15, or 0.25 s: 1000 + 2000 / 2 = 2000.
  Frames(16);
  EXPECT_EQ(label->text(), "2,000");
  Frames(20);
  EXPECT_EQ(label->text(), "3,000");
}

}  // namespace
}  // namespace sg::test
