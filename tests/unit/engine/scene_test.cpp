#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

std::vector<std::string> g_calls;

class Recorder : public Component {
 public:
  std::string id = "A";
  void Awake() override { g_calls.push_back("Awake " + id); }
  void OnEnable() override { g_calls.push_back("OnEnable " + id); }
  void Start() override { g_calls.push_back("Start " + id); }
  void FixedUpdate() override { g_calls.push_back("FixedUpdate " + id); }
  void Update() override { g_calls.push_back("Update " + id); }
  void LateUpdate() override { g_calls.push_back("LateUpdate " + id); }
  void OnDisable() override { g_calls.push_back("OnDisable " + id); }
  void OnDestroy() override { g_calls.push_back("OnDestroy " + id); }
};

Recorder* AddRecorder(GameObject* go, const std::string& id) {
  // The id must be known in Awake, so set it through a subclass constructor.
  struct Named : Recorder {
    explicit Named(std::string n) { id = std::move(n); }
  };
  return go->AddComponent<Named>(id);
}

class SceneGraphTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
  }
  // One frame long enough for exactly one fixed step (0.02 s).
  void OneStepFrame() { engine_.FrameWithDelta(0.02); }
};

TEST_F(SceneGraphTest, HookOrderThroughLifeAndDeath) {
  GameObject* go = GameObject::Create("obj");
  AddRecorder(go, "A");
  OneStepFrame();
  go->SetActive(false);
  go->SetActive(true);
  OneStepFrame();
  Destroy(go);
  OneStepFrame();
  std::vector<std::string> expected = {
      "Awake A", "OnEnable A",                                                      // created
      "Start A", "FixedUpdate A", "Update A", "LateUpdate A",                       // first frame
      "OnDisable A", "OnEnable A",                                                  // toggled: no second Awake/Start
      "FixedUpdate A", "Update A", "LateUpdate A",                                  // second frame
      "OnDisable A", "OnDestroy A",                                                 // destroyed at the end of the frame
  };
  EXPECT_EQ(g_calls, expected);
}

TEST_F(SceneGraphTest, InactiveObjectWakesOnlyWhenActivated) {
  GameObject* parent = GameObject::Create("parent");
  parent->SetActive(false);
  GameObject* child = GameObject::Create("child", parent->transform());
  AddRecorder(child, "C");
  OneStepFrame();
  EXPECT_TRUE(g_calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
  parent->SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Awake C", "OnEnable C"}));
  // Deactivating the parent disables the child's components too.
  g_calls.clear();
  parent->SetActive(false);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnDisable C"}));
  EXPECT_TRUE(child->activeSelf());
}

// Awaken: Awake now for a hidden subtree (components an Awake adds included, each once);
// OnEnable and Start still wait for the show, and a later show does not wake them again.
TEST_F(SceneGraphTest, AwakenWakesAHiddenSubtreeOnceAndLeavesTheRestToTheShow) {
  struct Adder : Recorder {
    Adder() { id = "P"; }
    void Awake() override {
      Recorder::Awake();
      AddRecorder(gameObject(), "added");
    }
  };
  GameObject* panel = GameObject::Create("panel");
  panel->SetActive(false);
  panel->AddComponent<Adder>();
  GameObject* badge = GameObject::Create("badge", panel->transform());
  badge->SetActive(false);
  AddRecorder(badge, "B");
  EXPECT_TRUE(g_calls.empty());
  panel->scene()->Awaken(panel);
  panel->scene()->Awaken(panel);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Awake P", "Awake added", "Awake B"}));
  OneStepFrame();
  EXPECT_EQ(g_calls.size(), 3u) << "hidden: no frame hooks";
  g_calls.clear();
  panel->SetActive(true);
  badge->SetActive(true);
  OneStepFrame();
  // Frame hooks run in the order the components were attached ("added" came with the wake).
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnEnable P", "OnEnable added", "OnEnable B", "Start P", "Start added",
                                               "Start B", "FixedUpdate P", "FixedUpdate B", "FixedUpdate added",
                                               "Update P", "Update B", "Update added", "LateUpdate P", "LateUpdate B",
                                               "LateUpdate added"}));
}

TEST_F(SceneGraphTest, DisabledComponentGetsNoFrameHooks) {
  GameObject* go = GameObject::Create("obj");
  Recorder* r = AddRecorder(go, "A");
  r->SetEnabled(false);
  g_calls.clear();
  OneStepFrame();
  EXPECT_TRUE(g_calls.empty());
  r->SetEnabled(true);
  OneStepFrame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnEnable A", "Start A", "FixedUpdate A", "Update A", "LateUpdate A"}));
}

TEST_F(SceneGraphTest, DestroyedRefReadsEmptyAtOnceButMemoryLastsTheFrame) {
  GameObject* go = GameObject::Create("victim");
  GameObject* child = GameObject::Create("kid", go->transform());
  Recorder* r = AddRecorder(child, "K");
  Ref<GameObject> ref = go;
  Ref<GameObject> childRef = child;
  Ref<Recorder> compRef = r;
  Destroy(go);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(compRef);
  // Raw pointers held for the rest of the frame stay usable.
  EXPECT_EQ(child->name(), "kid");
  EXPECT_EQ(scene().objectCount(), 2u);
  g_calls.clear();
  OneStepFrame();
  // No frame hooks for the dying object; it is torn down at the end of the frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"OnDisable K", "OnDestroy K"}));
  EXPECT_EQ(scene().objectCount(), 0u);
}

// Destroys another object from inside its own Update and checks that a later
// component in the same walk sees the reference as empty.
class Killer : public Component {
 public:
  Ref<GameObject> victim;
  bool sawVictimGone = false;
  void Update() override { Destroy(victim.get()); }
};
class Witness : public Component {
 public:
  Ref<GameObject> victim;
  bool sawEmpty = false;
  void Update() override { sawEmpty = !victim; }
};

TEST_F(SceneGraphTest, RefIsEmptyForLaterCodeInTheSameFrame) {
  GameObject* victim = GameObject::Create("victim");
  Killer* k = GameObject::Create("killer")->AddComponent<Killer>();
  Witness* w = GameObject::Create("witness")->AddComponent<Witness>();
  k->victim = victim;
  w->victim = victim;
  OneStepFrame();
  EXPECT_TRUE(w->sawEmpty);
}

class Spawner : public Component {
 public:
  int updates = 0;
  void Update() override {
    if (updates++ == 0) AddRecorder(GameObject::Create("spawned"), "S");
  }
};

TEST_F(SceneGraphTest, ObjectsMadeDuringUpdateStartBeforeTheirFirstFrame) {
  GameObject::Create("spawner")->AddComponent<Spawner>();
  OneStepFrame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Awake S", "OnEnable S"}));
  g_calls.clear();
  OneStepFrame();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Start S", "FixedUpdate S", "Update S", "LateUpdate S"}));
}

TEST_F(SceneGraphTest, DestroyImmediateOfALaterComponentDuringTheWalk) {
  GameObject* b = GameObject::Create("b");
  struct ImmediateKiller : Component {
    GameObject* target = nullptr;
    void Update() override {
      if (target) DestroyImmediate(target);
      target = nullptr;
    }
  };
  auto* killer = GameObject::Create("a")->AddComponent<ImmediateKiller>();
  AddRecorder(b, "B");
  killer->target = b;
  g_calls.clear();
  OneStepFrame();
  // B's FixedUpdate ran before the kill; its Update and LateUpdate never run.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Start B", "FixedUpdate B", "OnDisable B", "OnDestroy B"}));
  EXPECT_EQ(scene().objectCount(), 1u);
}

// Each hook tears its own object down at once; the engine must not touch the
// freed memory afterwards (the sanitizer build catches any use after free).
class SelfDestroyer : public Component {
 public:
  std::string when;
  explicit SelfDestroyer(std::string w) : when(std::move(w)) {}
  void Kill(const char* hook) {
    if (when == hook) DestroyImmediate(gameObject());
  }
  void Awake() override { Kill("Awake"); }
  void OnEnable() override { Kill("OnEnable"); }
  void Start() override { Kill("Start"); }
  void FixedUpdate() override { Kill("FixedUpdate"); }
  void Update() override { Kill("Update"); }
  void LateUpdate() override { Kill("LateUpdate"); }
  void OnDisable() override { Kill("OnDisable"); }
  void OnDestroy() override { Kill("OnDestroy"); }
};

TEST_F(SceneGraphTest, HooksThatDestroyTheirOwnObjectAtOnce) {
  for (const char* hook : {"Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate", "OnDisable", "OnDestroy"}) {
    GameObject* go = GameObject::Create(hook);
    GameObject::Create("child", go->transform())->AddComponent<Recorder>();
    Ref<GameObject> ref = go;
    go->AddComponent<SelfDestroyer>(hook);
    OneStepFrame();
    if (ref) go->SetActive(false);  // OnDisable
    if (ref) Destroy(go);           // OnDestroy
    OneStepFrame();
    EXPECT_FALSE(ref) << hook;
    EXPECT_EQ(scene().objectCount(), 0u) << hook;
  }
}

TEST_F(SceneGraphTest, SceneClearKeepsObjectsMarkedToSurvive) {
  GameObject* keep = GameObject::Create("keep");
  GameObject::Create("child", keep->transform())->DontDestroyOnLoad();  // marks the root
  GameObject::Create("drop");
  scene().Clear(false);
  ASSERT_EQ(scene().roots().size(), 1u);
  EXPECT_EQ(scene().roots()[0]->name(), "keep");
}

TEST_F(SceneGraphTest, TransformHierarchyAndWorldPlacement) {
  GameObject* parent = GameObject::Create("parent");
  parent->transform()->SetPosition({1, 2, 3});
  parent->transform()->SetLocalEulerAngles({0, 90, 0});
  parent->transform()->SetLocalScale({2, 2, 2});
  GameObject* child = GameObject::Create("child", parent->transform());
  child->transform()->SetLocalPosition({0, 0, 1});
  // +z in the parent's frame, turned 90 degrees about y, is +x in the world.
  Vector3 p = child->transform()->position();
  EXPECT_NEAR(p.x, 3, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  EXPECT_NEAR(p.z, 3, 1e-5);
  // Re-parenting keeps the world placement when asked to.
  child->transform()->SetParent(nullptr, true);
  Vector3 q = child->transform()->position();
  EXPECT_NEAR(q.x, 3, 1e-5);
  EXPECT_NEAR(child->transform()->lossyScale().x, 2, 1e-5);
  EXPECT_EQ(scene().roots().size(), 2u);
  // Find walks direct children by exact name.
  GameObject* a = GameObject::Create("a", parent->transform());
  GameObject::Create("b", a->transform());
  EXPECT_NE(parent->transform()->Find("a/b"), nullptr);
  EXPECT_EQ(parent->transform()->Find("a/B"), nullptr);
  EXPECT_EQ(parent->transform()->Find("a/b/c"), nullptr);
}

// The world matrix as worked out from nothing kept: the parent's times the local pose.
Matrix4x4 FreshWorld(const Transform* t) {
  Matrix4x4 m = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
  return t->parent() ? FreshWorld(t->parent()) * m : m;
}

TEST_F(SceneGraphTest, KeptWorldMatricesFollowEveryChangeUpTheChain) {
  Transform* root = GameObject::Create("root")->transform();
  Transform* other = GameObject::Create("other")->transform();
  other->SetLocalPosition({-4, 0, 2});
  Transform* mid = GameObject::Create("mid", root)->transform();
  Transform* leaf = GameObject::Create("leaf", mid)->transform();
  mid->SetLocalPosition({0, 1, 0});
  leaf->SetLocalPosition({0, 0, 2});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"nothing", [] {}},
      {"the root moves", [&] { root->SetLocalPosition({5, 0, 0}); }},
      {"the middle turns", [&] { mid->SetLocalEulerAngles({0, 30, 0}); }},
      {"the leaf grows", [&] { leaf->SetLocalScale({2, 2, 2}); }},
      {"the root turns in place", [&] { root->Rotate({10, 0, 0}); }},
      {"the root moves, read from the middle first", [&] {
         root->SetPosition({1, 2, 3});
         (void)mid->position();
       }},
      {"the middle changes parent", [&] { mid->SetParent(other, false); }},
      {"the new parent moves", [&] { other->SetLocalPosition({0, 7, 0}); }},
      {"the leaf leaves, keeping its place", [&] { leaf->SetParent(nullptr, true); }},
      {"the leaf comes back", [&] { leaf->SetParent(mid, true); }},
      {"the old root moves (no longer above)", [&] { root->SetLocalPosition({9, 9, 9}); }},
      {"a world write on the leaf", [&] { leaf->SetPositionAndRotation({1, 1, 1}, Quaternion::Euler({0, 0, 45})); }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    for (const Transform* t : {leaf, mid, leaf}) {
      const Matrix4x4 kept = t->localToWorldMatrix(), fresh = FreshWorld(t);
      EXPECT_EQ(std::memcmp(kept.m, fresh.m, sizeof kept.m), 0) << t->gameObject()->name();
    }
  }
}

}  // namespace
}  // namespace sg::test
