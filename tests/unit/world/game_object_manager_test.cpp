/*
 * Checks the object pool through the whole life of its instances: built from a template, handed
 * out under a parent, handed back, parked inactive under the pool and handed out again. Each
 * template has its own free list, and an instance is built only when no copy is waiting. The tests
 * compare pointers to tell a reused instance from a new one, and read the pool's figures and the
 * allocation counter to show that nothing was built. Hand-backs of null, foreign, destroyed or
 * already free objects are covered too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/scene.h"
#include "support/alloc_counter.h"
#include "world_fixture.h"

namespace sg::test {
namespace {

using PoolTest = WorldTest;

// The single number for scale is applied to all three axes, so the expected scale is (2, 2, 2).
const nlohmann::json kPlaced = {{"transform", {{"position", {1, 2, 3}}, {"rotation", {0, 90, 0}}, {"scale", 2}}}};

// Looks at local values, so the position of the parent must not show in them.
void ExpectTemplatePlacement(GameObject* go) {
  Transform* t = go->transform();
  EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(t->localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));
}

// Separates the three counts: HasCache tells whether a template has a list, GetCacheCount how many
// instances wait in it, and the active count how many are out.
TEST_F(PoolTest, HandOutsGrowTheListAndFreeListsAreLastInFirstOut) {
  auto gem = Template("Gem", kPlaced);
  GameObject* parent = GameObject::Create("Row");
  // The parent is moved away from the origin so that a mix-up of local and world placement would
  // be noticed.
  parent->transform()->SetPosition(Vector3(0, -12, 18));
  EXPECT_FALSE(pool->HasCache(gem));
  EXPECT_EQ(pool->GetCacheCount(gem), 0);

  GameObject* a = pool->CreateGameObject(gem, parent->transform());
  GameObject* b = pool->CreateGameObject(gem, parent->transform());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(pool->GetFigures().made, 2);
  EXPECT_EQ(pool->GetActiveGameObjectCount(gem), 2);
  EXPECT_TRUE(pool->HasCache(gem));
  // Both instances are out, so the list exists but is empty.
  EXPECT_EQ(pool->GetCacheCount(gem), 0);
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_TRUE(a->activeInHierarchy());
  ExpectTemplatePlacement(a);

  // Moved about while out; the next hand-out starts from the template again.
  b->transform()->SetLocalPosition(Vector3(9, 9, 9));
  b->transform()->SetLocalScale(Vector3(5, 5, 5));
  // a goes back first and b second, which puts b at the end of the list and makes it the next one
  // out.
  pool->DestoyGameObject(a);
  pool->DestoyGameObject(b);
  EXPECT_EQ(pool->GetCacheCount(gem), 2);
  EXPECT_EQ(pool->GetActiveGameObjectCount(gem), 0);
  for (GameObject* go : {a, b}) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform()->parent(), pool->transform());
  }

  EXPECT_EQ(pool->CreateGameObject(gem, parent->transform()), b);
  ExpectTemplatePlacement(b);
  EXPECT_EQ(pool->CreateGameObject(gem, parent->transform()), a);
  // The list is empty again, so this call has to build a third instance.
  GameObject* c = pool->CreateGameObject(gem, nullptr);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  EXPECT_EQ(pool->GetFigures().made, 3);
  EXPECT_EQ(pool->GetFigures().handedOut, 3);
}

TEST_F(PoolTest, CreateCacheParksInactiveCopiesUnderThePool) {
  auto fx = Template("FX_OnLand");
  // A request for zero copies must not even create an empty list.
  pool->CreateCache(fx, 0);
  EXPECT_FALSE(pool->HasCache(fx));
  pool->CreateCache(fx, 3);
  EXPECT_EQ(pool->GetCacheCount(fx), 3);
  std::vector<GameObject*> all;
  pool->All(all);
  ASSERT_EQ(all.size(), 3u);
  for (GameObject* go : all) {
    EXPECT_FALSE(go->activeSelf());
    EXPECT_EQ(go->transform()->parent(), pool->transform());
  }
  // Taken from the back of the list.
  EXPECT_EQ(pool->CreateGameObject(fx, nullptr), all.back());
  all.clear();
  pool->All(all);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_TRUE(all.back()->activeSelf()) << "handed-out instances come after the free ones";
}

// With false as the third argument the object is built but never registered, so handing it back
// destroys it and doesn't park it.
TEST_F(PoolTest, UnpooledObjectsAreDestroyedOnHandBack) {
  auto popup = Template("GamePopup", kPlaced);
  GameObject* parent = GameObject::Create("Canvas");
  GameObject* go = pool->CreateGameObject(popup, parent->transform(), false);
  ASSERT_NE(go, nullptr);
  ExpectTemplatePlacement(go);
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  EXPECT_FALSE(pool->HasCache(popup));

  // Ref and Resolve watch the object from outside: the reference has to be empty right after the
  // hand-back, while the id is looked up a frame later.
  Ref<GameObject> ref(go);
  Log::Capture cap;
  pool->DestoyGameObject(go);
  // The message says that the object is not registered.
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "미 등록된 오브젝트 입니다. name:GamePopup"));
  EXPECT_FALSE(ref);
  EXPECT_EQ(pool->GetCacheCount(popup), 0);
  // An object that was never the pool's goes the same way.
  GameObject* stranger = GameObject::Create("Stranger");
  pool->DestoyGameObject(stranger);
  EXPECT_TRUE(cap.Contains("미 등록된 오브젝트 입니다. name:Stranger"));
  Frames(1);
  EXPECT_EQ(Object::Resolve(ref.id()), nullptr);
}

TEST_F(PoolTest, MissingTemplatesAndEmptyHandBacksAreLogged) {
  // This file exists but holds a scene and not a prefab, so the load has to fail in the same way
  // as for a path that doesn't exist.
  Write("Scenes/Main", R"({"roots": []})");
  struct Case {
    const char* path;
    const char* firstLog;
  };
  for (const Case& c : {Case{"Prefabs_Ingame/Nope", "프리팹이 없습니다. Prefabs_Ingame/Nope"},
                        Case{"Scenes/Main", "프리팹이 없습니다. Scenes/Main"}}) {
    Log::Capture cap;
    EXPECT_EQ(pool->CreateGameObject(c.path, nullptr), nullptr) << c.path;
    EXPECT_TRUE(cap.Contains(LogLevel::Error, c.firstLog)) << c.path;
    // Each failed path logs two errors: first that there is no prefab at the path, then that the
    // prefab is null.
    EXPECT_TRUE(cap.Contains(LogLevel::Error, "프리팹이 null입니다.")) << c.path;
  }
  Log::Capture cap;
  EXPECT_EQ(pool->CreateGameObject(std::shared_ptr<Prefab>(), nullptr), nullptr);
  pool->DestoyGameObject(nullptr);
  EXPECT_TRUE(cap.Contains(LogLevel::Error, "go in null."));
  pool->CreateCache("Prefabs_Ingame/Nope", 2);  // survived, nothing made
  EXPECT_EQ(pool->GetFigures().made, 0);
}

TEST_F(PoolTest, PathFormLoadsTheTemplateOnceAndPoolsIt) {
  Write("Prefabs_Ingame/Gem", R"({"name": "Gem", "transform": {"position": [0, 1, 0]}})");
  GameObject* a = pool->CreateGameObject("Prefabs_Ingame/Gem", nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(0, 1, 0));
  pool->DestoyGameObject(a);
  EXPECT_EQ(pool->CreateGameObject("Prefabs_Ingame/Gem", nullptr), a);
  // The instance a is still out, so the two copies made here are the only free ones.
  pool->CreateCache("Prefabs_Ingame/Gem", 2);
  // Loading the template by hand must lead to the same list that the path form fills.
  EXPECT_EQ(pool->GetCacheCount(Resources::Load<Prefab>("Prefabs_Ingame/Gem")), 2);
}

TEST_F(PoolTest, DelayedHandBackWaitsGameTimeAndSurvivesADestroyedObject) {
  auto gem = Template("Gem");
  GameObject* kept = pool->CreateGameObject(gem, nullptr);
  GameObject* doomed = pool->CreateGameObject(gem, nullptr);
  pool->DestoyGameObject(kept, 0.5f);
  pool->DestoyGameObject(doomed, 0.5f);
  // The object is gone before its delay ends, so the waiting hand-back must cope with that.
  DestroyImmediate(doomed);

  Log::Capture cap;
  Frames(15);  // 0.25 s
  EXPECT_TRUE(kept->activeSelf());
  // Together 45 frames have run, 0.75 s, which is past the delay of 0.5 s.
  Frames(30);
  EXPECT_FALSE(kept->activeSelf());
  EXPECT_EQ(pool->GetCacheCount(gem), 1);
  // The destroyed object's hand-back arrives as null and is logged once; it must not be taken for
  // an unregistered one.
  EXPECT_EQ(cap.Count("go in null."), 1);
  EXPECT_FALSE(cap.Contains("미 등록된"));
  EXPECT_EQ(pool->GetActiveGameObjectCount(gem), 0);
}

TEST_F(PoolTest, InstancesDestroyedByOthersAreSkipped) {
  auto gem = Template("Gem");
  GameObject* a = pool->CreateGameObject(gem, nullptr);
  GameObject* b = pool->CreateGameObject(gem, nullptr);
  pool->DestoyGameObject(a);
  pool->DestoyGameObject(b);
  // Destroyed while waiting in the free list (for example with its parent).
  DestroyImmediate(b);
  // Destroy may finish only at the end of the frame, yet the pool has to leave a out at once.
  Destroy(a);
  EXPECT_EQ(pool->GetCacheCount(gem), 0);
  std::vector<GameObject*> all;
  pool->All(all);
  EXPECT_TRUE(all.empty());
  Frames(1);
  GameObject* c = pool->CreateGameObject(gem, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->activeSelf());
  // The count of instances made never goes down: a and b are destroyed, but with c it is 3.
  EXPECT_EQ(pool->GetFigures().made, 3);
  // Destroyed while handed out: no longer counted.
  DestroyImmediate(c);
  EXPECT_EQ(pool->GetActiveGameObjectCount(gem), 0);
  EXPECT_EQ(pool->GetFigures().handedOut, 0);
}

TEST_F(PoolTest, SecondHandBackOfAFreeInstanceKeepsItPooled) {
  auto gem = Template("Gem");
  GameObject* a = pool->CreateGameObject(gem, nullptr);
  pool->DestoyGameObject(a);
  Log::Capture cap;
  // If the second hand-back added a to the list again, two later callers would receive the same
  // instance.
  pool->DestoyGameObject(a);
  EXPECT_TRUE(a->IsAlive());
  EXPECT_FALSE(cap.Contains("미 등록된"));
  EXPECT_EQ(pool->GetCacheCount(gem), 1);
  EXPECT_EQ(pool->CreateGameObject(gem, nullptr), a);
  EXPECT_NE(pool->CreateGameObject(gem, nullptr), a);
}

TEST_F(PoolTest, ReleaseCacheDestroysFreeInstancesOnly) {
  auto gem = Template("Gem");
  auto fx = Template("Fx");
  GameObject* out = pool->CreateGameObject(gem, nullptr);
  GameObject* freeGem = pool->CreateGameObject(gem, nullptr);
  pool->DestoyGameObject(freeGem);
  pool->CreateCache(fx, 2);
  // Keeps watch over the free instance, whose raw pointer must not be used after the release.
  Ref<GameObject> freeRef(freeGem);

  pool->ReleaseCache(gem);
  EXPECT_FALSE(pool->HasCache(gem));
  EXPECT_TRUE(pool->HasCache(fx));
  EXPECT_FALSE(freeRef);
  // Its list is gone: a hand-back parks the instance without a list.
  pool->DestoyGameObject(out);
  EXPECT_FALSE(out->activeSelf());
  EXPECT_EQ(out->transform()->parent(), pool->transform());
  EXPECT_EQ(pool->GetCacheCount(gem), 0);

  // Without a template all lists are released. The parked instance is in none of them and so stays
  // alive.
  pool->ReleaseCache();
  EXPECT_FALSE(pool->HasCache(fx));
  EXPECT_TRUE(out->IsAlive());
  // Lists come back on the next use.
  EXPECT_NE(pool->CreateGameObject(fx, nullptr), nullptr);
  EXPECT_TRUE(pool->HasCache(fx));
}

TEST_F(PoolTest, WarmHandOutsAndHandBacksDoNotAllocate) {
  std::vector<std::shared_ptr<Prefab>> templates{Template("A", kPlaced), Template("B"), Template("C")};
  GameObject* parent = GameObject::Create("Row");
  std::vector<GameObject*> out;
  // Reserved ahead so that the test's own list doesn't add to the allocation count.
  out.reserve(64);
  auto cycle = [&] {
    // Twelve hand-outs over three templates need four instances of each, and these twelve must
    // last for all the cycles.
    for (int i = 0; i < 12; ++i) out.push_back(pool->CreateGameObject(templates[i % 3], parent->transform()));
    for (GameObject* go : out) pool->DestoyGameObject(go);
    out.clear();
  };
  // The cycles before the measurement build the instances and let the lists grow to their final
  // size.
  cycle();
  cycle();
  std::size_t before = AllocCount();
  for (int i = 0; i < 20; ++i) cycle();
  EXPECT_EQ(AllocCount() - before, 0u);
  EXPECT_EQ(pool->GetFigures().made, 12);
}

// Warming makes copies ahead without changing what the pool reports: the free lists, HasCache
// and so the spawner's preference for waiting instances are as if nothing had been made, and a
// hand-out takes a made-ahead copy instead of building one.
TEST_F(PoolTest, WarmedCopiesWaitOutsideTheFreeListAndHandOutsTakeThemWithoutBuilding) {
  auto gem = Template("Gem", kPlaced);
  int prepared = 0;
  bool done = false;
  // Each entry holds a template, a number of copies and a callback, which is run for each new copy
  // while it is still inactive.
  pool->WarmOverFrames({{gem, 3, [&prepared](GameObject* go) {
                           EXPECT_FALSE(go->activeSelf());
                           ++prepared;
                         }}},
                       1.0, &done);
  Frames(2);
  ASSERT_TRUE(done);
  EXPECT_EQ(prepared, 3);
  EXPECT_EQ(pool->GetFigures().made, 3);
  // The figures count made-ahead copies as free, although the template's own free list reports
  // none.
  EXPECT_EQ(pool->GetFigures().free, 3);
  EXPECT_FALSE(pool->HasCache(gem));
  EXPECT_EQ(pool->GetCacheCount(gem), 0);

  GameObject* parent = GameObject::Create("Row");
  // The row's child list reaches its size with copies of another template first.
  auto other = Template("Other");
  std::vector<GameObject*> out;
  for (int i = 0; i < 4; ++i) out.push_back(pool->CreateGameObject(other, parent->transform()));
  for (GameObject* go : out) pool->DestoyGameObject(go);
  out.clear();
  out.reserve(3);
  std::size_t before = AllocCount();
  for (int i = 0; i < 3; ++i) out.push_back(pool->CreateGameObject(gem, parent->transform()));
  // Returned copies go through the normal free list, so the second round covers that way as well.
  for (GameObject* go : out) pool->DestoyGameObject(go);
  for (int i = 0; i < 3; ++i) out[i] = pool->CreateGameObject(gem, parent->transform());
  EXPECT_EQ(AllocCount() - before, 0u) << "three hand-outs and returns of warmed copies built nothing";
  EXPECT_EQ(pool->GetFigures().made, 3 + 4);
  for (GameObject* go : out) {
    ASSERT_NE(go, nullptr);
    EXPECT_TRUE(go->activeInHierarchy());
    ExpectTemplatePlacement(go);
  }
  // Past the warmed count the pool builds as before; a second warm tops up to the count only.
  EXPECT_NE(pool->CreateGameObject(gem, parent->transform()), nullptr);
  EXPECT_EQ(pool->GetFigures().made, 4 + 4);
  // The count includes instances that are handed out: four exist, so a target of 4 makes nothing
  // and a target of 5 makes one.
  EXPECT_FALSE(pool->WarmOne({gem, 4, {}}));
  EXPECT_TRUE(pool->WarmOne({gem, 5, {}}));
  EXPECT_EQ(pool->GetFigures().made, 5 + 4);
  pool->ReleaseCache(gem);
  Frames(1);
  EXPECT_EQ(pool->GetFigures().free, 4) << "the made-ahead copy goes with its template's cache (the other's stay)";
}

}  // namespace
}  // namespace sg::test
