/*
 * Runs small scenes through the engine and checks what the physics world reports and where bodies
 * end up. PhysicsTest adds a PhysicsWorld to the engine fixture as a module, and Steps advances it
 * in frames of 0.02 s. Box and Ball build the objects, whose Listener components append their
 * contact and trigger hooks to the global g_reports. Tests read that list back through Of, which
 * filters by receiver and partner, and Shape, which squeezes the sequence into a short comparable
 * string. All listeners share the one list, so SetUp empties it, and tests that rebuild their
 * scene per case and read the list empty it again themselves.
 */
#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/mesh.h"
#include "engine/resources/prefab.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "support/alloc_counter.h"
#include "support/engine_fixture.h"

namespace sg::test {
namespace {

// One hook call as plain values. Names are copied rather than pointers kept, so a report stays
// readable after the objects in it have been destroyed.
struct Report {
  // Fixed step count at the moment of the call; tests compare it between reports to prove that no
  // step was skipped.
  long long step;
  std::string who;    // the receiving object
  std::string what;   // Enter, Stay, Exit, TriggerEnter, TriggerExit
  std::string other;  // the other object, "null" when gone
  // Normal of the first contact, as the receiver sees it; zero for trigger hooks and for
  // collisions that carry no contacts.
  Vector3 normal;
  int contacts = 0;
};
// In call order across all objects, so one physical contact shows up twice when both sides have a
// Listener.
std::vector<Report> g_reports;

// Records every contact hook of its object into g_reports.
class Listener : public Component {
 public:
  void OnCollisionEnter(const Collision& c) override { Add("Enter", c); }
  void OnCollisionStay(const Collision& c) override { Add("Stay", c); }
  void OnCollisionExit(const Collision& c) override { Add("Exit", c); }
  void OnTriggerEnter(Collider* o) override { AddTrigger("TriggerEnter", o); }
  void OnTriggerExit(Collider* o) override { AddTrigger("TriggerExit", o); }
  // The latest collision from enter, stay or exit, whichever came last. Trigger hooks leave it
  // alone. Tests that read contacts from it must do so while the objects still touch, since an
  // exit overwrites it too.
  Collision last;

 private:
  void Add(const char* what, const Collision& c) {
    last = c;
    // Both guards matter for exits: the other object may already be destroyed, which leaves
    // gameObject null, and GetContact(0) is asked for only when there is at least one contact.
    g_reports.push_back({Time::fixedStepCount(), name(), what, c.gameObject ? c.gameObject->name() : "null",
                         c.contactCount ? c.GetContact(0).normal : Vector3{}, c.contactCount});
  }
  void AddTrigger(const char* what, Collider* o) {
    g_reports.push_back({Time::fixedStepCount(), name(), what, o ? o->gameObject()->name() : "null", {}, 0});
  }
};

// Drives its body along z each step, as the avatar does on ground.
class Driver : public Component {
 public:
  float speedZ = 0;
  void FixedUpdate() override {
    auto* rb = gameObject()->GetComponent<Rigidbody>();
    Vector3 v = rb->velocity();
    // Keeps y so that gravity still pulls the body down once it has left the ground; x is forced
    // to zero so it cannot drift sideways. Setting z anew in each step also cancels what friction
    // took away.
    rb->SetVelocity({0, v.y, speedZ});
  }
};

// Fixture that owns the physics world under test. The engine is handed a pointer to world_, so the
// module has to be registered after the base set-up and removed again before the fixture goes
// away.
class PhysicsTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    engine_.AddModule(&world_);
    g_reports.clear();
  }
  // Reverse of SetUp: the world leaves the engine first, while both are still whole. Left
  // registered, it would be destroyed with this class's members while the engine still pointed at
  // it.
  void TearDown() override {
    engine_.RemoveModule(&world_);
    EngineTest::TearDown();
  }
  // One frame of exactly one fixed step.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine_.FrameWithDelta(0.02);
  }

  // Makes a static box, as it gets no Rigidbody. The size is the full edge length, so height 1 at
  // y = 0 puts the top at 0.5. Pass listen = false when the box's own reports are not wanted.
  GameObject* Box(const std::string& name, Vector3 pos, Vector3 size, bool listen = true) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<BoxCollider>()->SetSize(size);
    if (listen) go->AddComponent<Listener>();
    return go;
  }
  // Makes a dynamic sphere with gravity on unless the test turns it off. With the default radius
  // it rests on a box top at 0.5 with its centre at y = 1.0, which is why many tests start it
  // there.
  GameObject* Ball(const std::string& name, Vector3 pos, float radius = 0.5f) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(pos);
    go->AddComponent<SphereCollider>()->SetRadius(radius);
    go->AddComponent<Rigidbody>();
    go->AddComponent<Listener>();
    return go;
  }
  // Reports received by one object, in order; an empty other matches any partner. Returns copies,
  // so the result survives a later clear of g_reports.
  static std::vector<Report> Of(const std::string& who, const std::string& other = "") {
    std::vector<Report> out;
    for (auto& r : g_reports)
      if (r.who == who && (other.empty() || r.other == other)) out.push_back(r);
    return out;
  }
  // "Enter Stay Stay Exit" squeezed to "Enter Stay* Exit".
  static std::string Shape(const std::vector<Report>& rs) {
    std::string s;
    std::string prev;
    for (auto& r : rs) {
      if (r.what == prev && r.what == "Stay") {
        if (s.back() != '*') s += '*';
        continue;
      }
      if (!s.empty()) s += ' ';
      s += r.what;
      prev = r.what;
    }
    return s;
  }

  PhysicsWorld world_;
};

// Matches any part of the text, but at Warning level alone: the same words logged as an error or
// as information do not count.
bool HasWarning(const Log::Capture& log, const std::string& part) {
  return std::any_of(log.lines().begin(), log.lines().end(), [&](const LogLine& l) {
    return l.level == LogLevel::Warning && l.text.find(part) != std::string::npos;
  });
}

void ExpectNearBy(Vector3 a, Vector3 b, float tol) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Rolls a ball over the seam between two boxes. At 4 units/s it covers 0.08 per step, so 80 steps
// would carry it 6.4 units along z. B ends at z = 3, which leaves roughly half of those steps for
// the fall checked by the first assertion.
TEST_F(PhysicsTest, RestingRollingAndLeavingTwoBoxesReportsEachPairInOrder) {
  Box("A", {0, 0, 0}, {2, 1, 2});
  Box("B", {0, 0, 2}, {2, 1, 2});  // A spans z -1..1, B 1..3; tops at y = 0.5
  GameObject* ball = Ball("ball", {0, 1.0f, 0});
  auto* driver = ball->AddComponent<Driver>();
  Steps(25);  // resting on A
  driver->speedZ = 4;
  Steps(80);  // across B and off its far end, then falling
  ASSERT_LT(ball->transform()->position().y, -1.0f);

  for (const char* box : {"A", "B"}) {
    SCOPED_TRACE(box);
    auto seen = Of("ball", box);
    EXPECT_EQ(Shape(seen), "Enter Stay* Exit");
    // Stay comes once per step between enter and exit, and mirrors on the box's side.
    ASSERT_GE(seen.size(), 3u);
    // Consecutive step numbers rule out both a missing stay and two reports for the same pair
    // within one step.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i].step, seen[i - 1].step + 1);
    auto mirrored = Of(box, "ball");
    ASSERT_EQ(mirrored.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(mirrored[i].what, seen[i].what);
  }
  // The resting phase stayed on A alone; at the seam the ball may leave A's
  // edge for a step before B's face takes it.
  auto enterB = Of("ball", "B").front().step;
  auto exitA = Of("ball", "A").back().step;
  EXPECT_LE(enterB, exitA + 1);
  EXPECT_GT(enterB, 25);
  // With the ball in free fall no pair may be left over in the world's own bookkeeping, even
  // though both exits were delivered.
  EXPECT_EQ(world_.touchingPairCount(), 0);
}

// Checks that the two sides of a contact get mirrored views. The normal points towards the
// receiver, so the ball reads up and the ground reads down. In a Collision, collider and rigidbody
// describe the other party, while the contact's thisCollider is the receiver's own.
TEST_F(PhysicsTest, RestingSphereSeesNormalUpAndTheBoxSeesItDown) {
  GameObject* ground = Box("ground", {0, 0, 0}, {4, 1, 4});
  GameObject* ball = Ball("ball", {0, 1.0f, 0});
  Steps(30);
  auto* mine = ball->GetComponent<Listener>();
  ASSERT_GT(mine->last.contactCount, 0);
  ExpectNearBy(mine->last.GetContact(0).normal, {0, 1, 0}, 1e-3f);
  EXPECT_NEAR(mine->last.GetContact(0).point.y, 0.5f, 0.02f);
  EXPECT_EQ(mine->last.collider->kind(), ColliderKind::Box);
  // The ground has no Rigidbody, so the ball is told of a collider without a body.
  EXPECT_EQ(mine->last.rigidbody, nullptr);
  EXPECT_EQ(mine->last.GetContact(0).thisCollider, ball->GetComponent<SphereCollider>());
  auto* theirs = ground->GetComponent<Listener>();
  ExpectNearBy(theirs->last.GetContact(0).normal, {0, -1, 0}, 1e-3f);
  EXPECT_EQ(theirs->last.rigidbody, ball->GetComponent<Rigidbody>());
  EXPECT_NEAR(ball->transform()->position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsTest, SphereLandingOnMeshColliderSeesMeshKind) {
  GameObject* ground = GameObject::Create("mesh");
  auto mesh = std::make_shared<CollisionMesh>();
  std::string error;
  // The winding makes the quad face up: for triangle 0, 2, 1 the cross product of edges (10, 0,
  // 10) and (10, 0, 0) is (0, 100, 0). The expected normal of +y relies on this order of the
  // indices.
  ASSERT_TRUE(mesh->Set({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2}, error)) << error;
  ground->AddComponent<MeshCollider>()->SetMesh(mesh);
  GameObject* ball = Ball("ball", {0, 2, 0});
  Steps(60);
  auto* l = ball->GetComponent<Listener>();
  ASSERT_GT(l->last.contactCount, 0);
  EXPECT_EQ(l->last.collider->kind(), ColliderKind::Mesh);
  ExpectNearBy(l->last.GetContact(0).normal, {0, 1, 0}, 1e-3f);
  EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
}

// A trigger must report the overlap without acting on the ball. The gate spans y from -0.5 to 0.5,
// and the ball falls through it from 2 to below -3.
TEST_F(PhysicsTest, FallingThroughTriggerEntersAndExitsOnceWithoutContactHooks) {
  GameObject* gate = Box("gate", {0, 0, 0}, {4, 1, 4});
  gate->GetComponent<BoxCollider>()->SetIsTrigger(true);
  GameObject* ball = Ball("ball", {0, 2, 0});
  Steps(60);
  EXPECT_LT(ball->transform()->position().y, -3.0f);  // not stopped
  std::vector<std::string> ballSaw, gateSaw;
  for (auto& r : Of("ball")) ballSaw.push_back(r.what + " " + r.other);
  for (auto& r : Of("gate")) gateSaw.push_back(r.what + " " + r.other);
  // Comparing the whole list also proves that no Enter, Stay or Exit slipped in and that the
  // trigger hooks did not repeat.
  EXPECT_EQ(ballSaw, (std::vector<std::string>{"TriggerEnter gate", "TriggerExit gate"}));
  EXPECT_EQ(gateSaw, (std::vector<std::string>{"TriggerEnter ball", "TriggerExit ball"}));
}

// Both boxes lie under the same ray, upper at y = 5 and lower at y = 0, so the layer mask alone
// decides which is hit. The lower top is at 0.5, which makes the distance from y = 10 come to 9.5,
// and a ray of length 9 falls just short of it.
TEST_F(PhysicsTest, RaycastHitsOnlyTheMaskedLayerAndFollowsMovedColliders) {
  int road = Layers::NameToLayer("Road");
  ASSERT_GE(road, 0);
  GameObject* upper = Box("upper", {0, 5, 0}, {2, 1, 2}, false);
  GameObject* lower = Box("lower", {0, 0, 0}, {2, 1, 2}, false);
  lower->SetLayer(road);
  // No step yet: colliders enabled this frame are already queried.
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 30, Layers::GetMask({"Road"}), hit));
  EXPECT_EQ(hit.collider, lower->GetComponent<BoxCollider>());
  EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
  ExpectNearBy(hit.point, {0, 0.5f, 0}, 1e-3f);
  ExpectNearBy(hit.normal, {0, 1, 0}, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 30, Layers::GetMask({"Default"}), hit));
  EXPECT_EQ(hit.collider, upper->GetComponent<BoxCollider>());
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 9.0f, Layers::GetMask({"Road"})));  // too short
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 30, 0));

  std::vector<RaycastHit> all;
  // The direction has length 2 here, not 1, and both boxes must still be found. Results come
  // nearest first: upper, whose top is at 5.5, then lower.
  ASSERT_EQ(Physics::RaycastAll({0, 10, 0}, {0, -2, 0}, 30, Layers::kAllLayers, all), 2);
  EXPECT_EQ(all[0].collider->gameObject(), upper);
  EXPECT_EQ(all[1].collider->gameObject(), lower);

  // A spawner moves the road piece; the ray finds it at its new place after the step.
  lower->transform()->SetPosition({10, 0, 0});
  // The moved pose is queried after a step has run, and the ray at the old place checks that no
  // stale copy stayed behind.
  Steps(1);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 30, Layers::GetMask({"Road"})));
  ASSERT_TRUE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, 30, Layers::GetMask({"Road"}), hit));
  EXPECT_EQ(hit.collider->gameObject(), lower);
  // A disabled collider is not hit.
  lower->GetComponent<BoxCollider>()->SetEnabled(false);
  EXPECT_FALSE(Physics::Raycast({10, 10, 0}, {0, -1, 0}, 30, Layers::GetMask({"Road"})));
}

// Freezes one axis at a time while the ball moves along all three. In 50 steps of 0.02 s at 5
// units/s a free axis travels about 5 units, well over the 2 demanded, while the frozen one must
// keep both its start value and a velocity of exactly zero.
TEST_F(PhysicsTest, FrozenAxesHoldTheirPositionWhileOthersMove) {
  using C = RigidbodyConstraints;
  struct Case {
    C freeze;
    int axis;
  } cases[] = {{C::FreezePositionX, 0}, {C::FreezePositionY, 1}, {C::FreezePositionZ, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    GameObject* ball = Ball("ball", {1, 2, 3});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetConstraints(c.freeze);
    // Gravity would otherwise work against the upward velocity, and y would no longer move like x
    // and z.
    rb->SetUseGravity(false);
    rb->SetVelocity({5, 5, 5});
    Steps(50);
    Vector3 p = ball->transform()->position();
    for (int a = 0; a < 3; ++a) {
      float start = Vector3{1, 2, 3}[a];
      if (a == c.axis)
        EXPECT_FLOAT_EQ(p[a], start);
      else
        EXPECT_GT(p[a] - start, 2.0f);
    }
    EXPECT_EQ(rb->velocity()[c.axis], 0.0f);
    // Removes the ball before the next case, which starts another at the same point; two
    // overlapping spheres would push each other off course.
    DestroyImmediate(ball);
  }
}

// Puts four bodies 10 units apart along x so that none touches another, and gives each its own
// settings. Heavy gains 20 × 0.02 = 0.4 units/s per step, which makes 20 downwards after the 1 +
// 49 steps.
TEST_F(PhysicsTest, GravityDragAndForcesFollowTheirSettings) {
  GameObject* still = Ball("still", {0, 0, 0});
  still->GetComponent<Rigidbody>()->SetUseGravity(false);
  GameObject* heavy = Ball("heavy", {10, 0, 0});
  Physics::gravity = {0, -20, 0};
  GameObject* dragged = Ball("dragged", {20, 0, 0});
  auto* drb = dragged->GetComponent<Rigidbody>();
  drb->SetUseGravity(false);
  drb->SetDrag(1.0f);
  drb->SetVelocity({0, 0, 10});
  GameObject* pushed = Ball("pushed", {30, 0, 0});
  auto* prb = pushed->GetComponent<Rigidbody>();
  prb->SetUseGravity(false);
  prb->SetMass(2.0f);
  prb->AddForce({0, 0, 100});  // 50 units/s² for one step
  // A velocity change ignores the mass: x becomes 1 although the body weighs 2, where the plain
  // force before it is divided by that mass.
  prb->AddForce({1, 0, 0}, ForceMode::VelocityChange);

  Steps(1);
  // Drag divides the speed by 1 + drag × step, so 10 / (1 + 1 × 0.02) is about 9.804. For the
  // pushed ball, 100 / 2 × 0.02 gives 1 unit/s along z.
  EXPECT_NEAR(drb->velocity().z, 10.0f / 1.02f, 1e-4f);
  EXPECT_NEAR(prb->velocity().z, 1.0f, 1e-4f);
  EXPECT_NEAR(prb->velocity().x, 1.0f, 1e-4f);
  Steps(49);
  EXPECT_EQ(still->transform()->position(), Vector3(0, 0, 0));
  EXPECT_EQ(still->GetComponent<Rigidbody>()->velocity(), Vector3(0, 0, 0));
  EXPECT_NEAR(heavy->GetComponent<Rigidbody>()->velocity().y, -20.0f, 1e-3f);
  EXPECT_NEAR(prb->velocity().z, 1.0f, 1e-4f);  // the force lasted one step
}

TEST_F(PhysicsTest, FastSphereStopsOnThinDeckOnlyWithContinuousDetection) {
  struct Case {
    CollisionDetectionMode mode;
    bool stops;
  } cases[] = {{CollisionDetectionMode::Continuous, true}, {CollisionDetectionMode::Discrete, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    g_reports.clear();
    GameObject* deck = Box("deck", {0, 0, 0}, {10, 0.5f, 10});
    GameObject* ball = Ball("ball", {0, 4.3f, 0});
    auto* rb = ball->GetComponent<Rigidbody>();
    rb->SetCollisionDetectionMode(c.mode);
    rb->SetUseGravity(false);
    rb->SetVelocity({0, -150, 0});
    // Tracks the lowest centre after each step, since the final position alone would not show a
    // ball that went through and was pushed back.
    float lowest = 1e9f;
    for (int i = 0; i < 10; ++i) {
      Steps(1);
      lowest = std::min(lowest, ball->transform()->position().y);
    }
    if (c.stops) {
      EXPECT_GT(lowest, 0.25f);  // the centre never went below the deck's top
      EXPECT_FALSE(Of("ball", "deck").empty());
    } else {
      EXPECT_LT(lowest, -0.25f);  // the scene does tunnel without the sweep
    }
    DestroyImmediate(ball);
    DestroyImmediate(deck);
  }
}

// Drops a sphere on a box with a lively and with a dead material. Both colliders get the same
// bounciness, so averaging the two or taking the larger gives the same number.
TEST_F(PhysicsTest, BouncinessMakesTheSphereBounce) {
  struct Case {
    float bounciness;
    bool bounces;
  } cases[] = {{0.9f, true}, {0.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bounciness);
    GameObject* ground = Box("ground", {0, 0, 0}, {10, 1, 10}, false);
    ground->GetComponent<BoxCollider>()->material().bounciness = c.bounciness;
    GameObject* ball = Ball("ball", {0, 3, 0});
    ball->GetComponent<SphereCollider>()->material().bounciness = c.bounciness;
    auto* rb = ball->GetComponent<Rigidbody>();
    float fastestUp = 0;
    // Samples the speed after every step and keeps the maximum, because gravity starts eating the
    // upward speed right after the bounce.
    for (int i = 0; i < 60; ++i) {
      Steps(1);
      fastestUp = std::max(fastestUp, rb->velocity().y);
    }
    if (c.bounces)
      EXPECT_GT(fastestUp, 4.0f);  // lands at about 7 units/s
    else
      EXPECT_LT(fastestUp, 1.0f);  // only the push out of the overlap
    DestroyImmediate(ball);
    DestroyImmediate(ground);
  }
}

// Destroys an object from inside the ball's stay report.
class Destroyer : public Component {
 public:
  GameObject* victim = nullptr;
  bool immediate = false;
  void OnCollisionStay(const Collision&) override {
    if (!victim) return;
    GameObject* v = victim;
    victim = nullptr;
    if (immediate)
      DestroyImmediate(v);
    else
      Destroy(v);
  }
};

// Destroys either side of a contact from within a hook, both at once and at frame end. The
// survivor must still get its closing Exit, with a null partner, and the victim must hear nothing
// after the step in which it was destroyed.
TEST_F(PhysicsTest, DestroyingMidContactReachesOnlyTheLiving) {
  struct Case {
    const char* victim;  // "ground" or "ball"
    bool immediate;
  } cases[] = {{"ground", false}, {"ground", true}, {"ball", false}, {"ball", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.victim) + (c.immediate ? " at once" : " at frame end"));
    g_reports.clear();
    GameObject* ground = Box("ground", {0, 0, 0}, {4, 1, 4});
    GameObject* ball = Ball("ball", {0, 1.0f, 0});
    // Added before the listener so that it acts first within the same report.
    auto* d = ground->AddComponent<Destroyer>();
    // Refs turn false once their object is gone, so the clean-up at the end of the case can tell
    // the survivor from the victim.
    Ref<GameObject> keep[] = {ground, ball};
    Steps(5);
    d->victim = std::string(c.victim) == "ball" ? ball : ground;
    d->immediate = c.immediate;
    // The victim is set between steps, so the next stay, and with it the destruction, falls in the
    // following step. Reports to the victim within that same step are still allowed.
    long long destroyedAt = Time::fixedStepCount() + 1;
    Steps(10);
    std::string survivor = std::string(c.victim) == "ball" ? "ground" : "ball";
    for (auto& r : g_reports) {
      if (r.who == c.victim) {
        EXPECT_LE(r.step, destroyedAt) << r.what;
      }
    }
    auto last = Of(survivor);
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().what, "Exit");
    EXPECT_EQ(last.back().other, "null");
    EXPECT_EQ(Shape(last), "Enter Stay* Exit");
    EXPECT_EQ(world_.touchingPairCount(), 0);
    for (Ref<GameObject> go : keep)
      if (go) DestroyImmediate(go.get());
  }
}

// Three steps of contact give Enter, Stay, Stay, which Shape writes as "Enter Stay*". The middle
// three steps have the collider off and add a single Exit, and enabling it again starts a fresh
// contact rather than resuming with a Stay.
TEST_F(PhysicsTest, DisablingAColliderEndsTheContactForBothSidesAndEnablingStartsIt) {
  GameObject* ground = Box("ground", {0, 0, 0}, {4, 1, 4});
  GameObject* ball = Ball("ball", {0, 1.0f, 0});
  ball->GetComponent<Rigidbody>()->SetUseGravity(false);  // stays in place while the ground is gone
  Steps(3);
  ground->GetComponent<BoxCollider>()->SetEnabled(false);
  Steps(3);
  ground->GetComponent<BoxCollider>()->SetEnabled(true);
  Steps(3);
  EXPECT_EQ(Shape(Of("ball")), "Enter Stay* Exit Enter Stay*");
  EXPECT_EQ(Shape(Of("ground")), "Enter Stay* Exit Enter Stay*");
  // Deactivating the ball's object: the ground hears the exit, the ball nothing.
  g_reports.clear();
  // Unlike a disabled collider, an inactive object gets no hooks at all, so the exit is one-sided
  // here.
  ball->SetActive(false);
  Steps(2);
  EXPECT_EQ(Shape(Of("ground")), "Exit");
  EXPECT_TRUE(Of("ball").empty());
}

// A position written through the transform must not be taken for motion. Two steps at 10 units/s
// give z = 0.2 and then 0.4, while the jump to x = 5 adds no speed.
TEST_F(PhysicsTest, CodeTeleportsAndRotationsKeepVelocity) {
  GameObject* ball = Ball("ball", {0, 0, 0});
  auto* rb = ball->GetComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetConstraints(RigidbodyConstraints::FreezeRotation);
  rb->SetVelocity({0, 0, 10});
  Steps(1);
  ball->transform()->SetPosition({5, 0, ball->transform()->position().z});  // a steering teleport along x
  Quaternion pitch = Quaternion::Euler(20, 0, 0);
  // MoveRotation has to work although FreezeRotation is set: the constraint holds off turning
  // caused by physics, not turns requested by code.
  rb->MoveRotation(pitch);
  Steps(1);
  EXPECT_NEAR(ball->transform()->position().x, 5.0f, 1e-5f);
  EXPECT_NEAR(ball->transform()->position().z, 0.4f, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(ball->transform()->rotation(), pitch), 0.0f, 0.05f);
  EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-4f);
}

TEST_F(PhysicsTest, PrefabFieldsConfigureBodiesAndColliders) {
  // The vertices come in both accepted layouts: triples for Mesh, and a flat list for BadMesh,
  // where six numbers make two vertices. Index 7 then lies out of range on purpose.
  nlohmann::json j = nlohmann::json::parse(R"({
    "name": "Thing",
    "components": [
      {"type": "Rigidbody", "mass": 2, "drag": 0.5, "useGravity": false, "isKinematic": false,
       "constraints": ["FreezePositionZ", "FreezeRotation"], "collisionDetectionMode": "Discrete"},
      {"type": "SphereCollider", "radius": 0.25, "center": [0, 1, 0], "bounciness": 0.3, "friction": 0.1}
    ],
    "children": [
      {"name": "Box", "components": [{"type": "BoxCollider", "size": [1, 2, 3], "isTrigger": true}]},
      {"name": "Mesh", "components": [{"type": "MeshCollider", "vertices": [[0,0,0],[1,0,0],[0,0,1]], "indices": [0, 2, 1]}]},
      {"name": "BadMesh", "components": [{"type": "MeshCollider", "vertices": [0,0,0, 1,0,0], "indices": [0, 1, 7]}]}
    ]
  })");
  // Opened before the prefab is read and instantiated, so that warnings raised while loading are
  // caught as well.
  Log::Capture log;
  GameObject* go = Instantiate(Prefab::FromJson(j, "Prefabs/Thing"));
  ASSERT_TRUE(go);
  auto* rb = go->GetComponent<Rigidbody>();
  ASSERT_TRUE(rb);
  EXPECT_EQ(rb->mass(), 2.0f);
  EXPECT_EQ(rb->drag(), 0.5f);
  EXPECT_FALSE(rb->useGravity());
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotation);
  EXPECT_EQ(rb->collisionDetectionMode(), CollisionDetectionMode::Discrete);
  auto* sphere = go->GetComponent<SphereCollider>();
  EXPECT_EQ(sphere->radius(), 0.25f);
  EXPECT_EQ(sphere->center(), Vector3(0, 1, 0));
  EXPECT_EQ(sphere->material().bounciness, 0.3f);
  EXPECT_EQ(sphere->material().friction, 0.1f);
  EXPECT_EQ(sphere->attachedRigidbody(), rb);
  auto* box = go->transform()->Find("Box")->gameObject()->GetComponent<BoxCollider>();
  EXPECT_EQ(box->size(), Vector3(1, 2, 3));
  EXPECT_TRUE(box->isTrigger());
  EXPECT_EQ(box->kind(), ColliderKind::Box);
  auto* mesh = go->transform()->Find("Mesh")->gameObject()->GetComponent<MeshCollider>();
  ASSERT_TRUE(mesh->mesh());
  EXPECT_EQ(mesh->mesh()->triangleCount(), 1);
  auto* bad = go->transform()->Find("BadMesh")->gameObject()->GetComponent<MeshCollider>();
  // A rejected mesh leaves the component in place with no mesh, so the rest of the prefab still
  // loads and later code has to cope with a null here.
  EXPECT_FALSE(bad->mesh());
  EXPECT_TRUE(HasWarning(log, "BadMesh: mesh: index 7 is outside the 2 vertices"));
  // The body and its colliders step without trouble, the empty mesh included.
  Steps(3);
  EXPECT_TRUE(HasWarning(log, "mesh collider on 'BadMesh' has no triangles"));
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

TEST_F(PhysicsTest, ListenersOnOtherObjectsHearContactBeginsOnce) {
  Box("ground", {0, 0, 0}, {4, 1, 4});
  GameObject* ball = Ball("ball", {0, 1.2f, 0});
  GameObject* camera = GameObject::Create("camera");
  std::vector<std::string> heard;
  ball->GetComponent<SphereCollider>()->collisionEntered.Add(camera, [&](const Collision& c) {
    heard.push_back(c.gameObject->name() + (c.contactCount > 0 ? " touching" : ""));
  });
  Steps(30);
  EXPECT_EQ(heard, (std::vector<std::string>{"ground touching"}));
}

// Takes the body off a falling ball and expects its collider to hang in the air as an obstacle.
// The second ball, dropped straight above it, settles with its centre one unit higher, the sum of
// both radii. Had it missed, it would lie on the ground at y = 1.
TEST_F(PhysicsTest, RemovingTheRigidbodyLeavesAStaticCollider) {
  Box("ground", {0, 0, 0}, {4, 1, 4});
  GameObject* ball = Ball("ball", {0, 3, 0});
  Steps(3);
  float y = ball->transform()->position().y;
  Destroy(ball->GetComponent<Rigidbody>());
  Steps(20);  // the body is freed at the end of the first frame; the sphere stays where it was
  EXPECT_NEAR(ball->transform()->position().y, y, 0.2f);
  GameObject* dropped = Ball("dropped", {0, 6, 0});
  Steps(60);
  EXPECT_GT(dropped->transform()->position().y, y + 0.9f);  // it lands on the sphere, now static
  EXPECT_FALSE(Of("dropped", "ball").empty());
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Compares hits with values worked out by hand. The turned box reaches 2 up and 0.5 sideways,
// giving 10 - 2 = 8 and 10 - 0.5 = 9.5. The off-centre sphere ray passes 0.6 from the axis, so the
// surface lies sqrt(1 - 0.36) = 0.8 before the centre, at 10 - 0.8 = 9.2. The mesh is at y = -1, 6
// below its ray.
TEST_F(PhysicsTest, RaycastFindsEachShapeKindAtItsSurface) {
  auto quad = std::make_shared<CollisionMesh>();
  std::string error;
  ASSERT_TRUE(quad->Set({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}}, {0, 2, 1, 0, 3, 2}, error));
  struct Case {
    const char* name;
    Vector3 origin, direction;
    float distance;
    Vector3 normal;
  } cases[] = {
      // A box turned 90° about z: its 4-long side now stands along y.
      {"box", {0, 10, 0}, {0, -1, 0}, 8.0f, {0, 1, 0}},
      {"box", {10, 0, 0}, {-1, 0, 0}, 9.5f, {1, 0, 0}},
      {"sphere", {20, 10, 0}, {0, -1, 0}, 9.0f, {0, 1, 0}},
      {"sphere", {20 - 0.6f, 0, -10}, {0, 0, 1}, 9.2f, {-0.6f, 0, -0.8f}},
      {"mesh", {40, 5, 0.5f}, {0, -1, 0}, 6.0f, {0, 1, 0}},
  };
  GameObject* box = GameObject::Create("box");
  box->transform()->SetEulerAngles({0, 0, 90});
  box->AddComponent<BoxCollider>()->SetSize({4, 1, 1});
  GameObject* sphere = GameObject::Create("sphere");
  sphere->transform()->SetPosition({20, 0, 0});
  sphere->AddComponent<SphereCollider>()->SetRadius(1.0f);
  GameObject* mesh = GameObject::Create("mesh");
  mesh->transform()->SetPosition({40, -1, 0});
  mesh->AddComponent<MeshCollider>()->SetMesh(quad);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " from x " + std::to_string(c.origin.x));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, 100, Layers::kAllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject()->name(), c.name);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    ExpectNearBy(hit.normal, c.normal, 1e-3f);
    // Works because all directions in the table have length 1; a longer vector would put the
    // expected point too far along.
    ExpectNearBy(hit.point, c.origin + c.direction * c.distance, 1e-3f);
  }
  // A ray that starts inside a shape passes out of it unseen.
  EXPECT_FALSE(Physics::Raycast({20, 0, 0}, {0, 1, 0}, 100, Layers::kAllLayers));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 1, 0}, 100, Layers::kAllLayers));
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Raises a kinematic platform by 0.02 per step, 50 times, so it climbs exactly 1 unit and the ball
// goes from 1 to 2. A single unbroken "Enter Stay*" shows the ball never lost touch on the way up.
TEST_F(PhysicsTest, KinematicPlatformMovedByCodeCarriesARestingBall) {
  GameObject* lift = Box("lift", {0, 0, 0}, {4, 1, 4});
  auto* lrb = lift->AddComponent<Rigidbody>();
  lrb->SetIsKinematic(true);
  GameObject* ball = Ball("ball", {0, 1.0f, 0});
  Steps(10);
  for (int i = 0; i < 50; ++i) {
    // The target is built from the current position, so each move must be consumed by a step
    // before the next is asked for; two calls in a row would name the same target.
    lrb->MovePosition(lift->transform()->position() + Vector3{0, 0.02f, 0});  // 1 unit/s up
    Steps(1);
  }
  EXPECT_NEAR(lift->transform()->position().y, 1.0f, 1e-4f);  // gravity does not move it
  EXPECT_NEAR(ball->transform()->position().y, 2.0f, 0.05f);
  EXPECT_EQ(Shape(Of("ball", "lift")), "Enter Stay*");
  EXPECT_EQ(ball->GetComponent<Listener>()->last.rigidbody, lrb);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Covers both sources of a drawn mesh: a name in the prefab, and the MeshFilter on the same object
// when the collider is given none. An unknown name warns and leaves the collider empty. The cube
// counts 12 triangles, two for each of its six faces.
TEST_F(PhysicsTest, MeshCollidersTakeDrawnMeshesByNameOrFromTheirMeshFilter) {
  nlohmann::json j =
      nlohmann::json::parse(R"({"name": "Floor", "components": [{"type": "MeshCollider", "mesh": "Plane"}],
    "children": [{"name": "Missing", "components": [{"type": "MeshCollider", "mesh": "Meshes/NoSuchMesh"}]}]})");
  Log::Capture log;
  GameObject* floor = Instantiate(Prefab::FromJson(j, "Prefabs/Floor"));
  ASSERT_TRUE(floor && floor->GetComponent<MeshCollider>()->mesh());
  EXPECT_TRUE(HasWarning(log, "mesh: Meshes/NoSuchMesh: not found; the collider has no triangles"));
  GameObject* cube = GameObject::Create("cube");
  cube->transform()->SetPosition({20, 0, 0});
  cube->AddComponent<MeshFilter>()->SetSharedMesh(Mesh::Primitive("Cube"));
  cube->AddComponent<MeshCollider>();
  ASSERT_TRUE(cube->GetComponent<MeshCollider>()->mesh());
  EXPECT_EQ(cube->GetComponent<MeshCollider>()->mesh()->triangleCount(), 12);

  GameObject* onFloor = Ball("onFloor", {0, 1, 0});
  GameObject* onCube = Ball("onCube", {20, 1.5f, 0});
  Steps(40);
  EXPECT_NEAR(onFloor->transform()->position().y, 0.5f, 0.03f);
  EXPECT_NEAR(onCube->transform()->position().y, 1.0f, 0.03f);
  EXPECT_EQ(onFloor->GetComponent<Listener>()->last.collider->kind(), ColliderKind::Mesh);
}

}  // namespace
}  // namespace sg::test

namespace sg::test {
namespace {

// Switching a block off and on, as a pool does, must allocate nothing once the lists have grown.
// Both the block and the ball go without a Listener here, since appending to g_reports would count
// as allocation.
TEST_F(PhysicsTest, PooledBlocksComeBackWithoutRebuildingOrAllocating) {
  GameObject* block = Box("block", {0, 0, 0}, {4, 1, 4}, false);
  GameObject* ball = Ball("ball", {0, 1.0f, 0});
  DestroyImmediate(ball->GetComponent<Listener>());  // its report list would allocate
  Steps(5);
  ASSERT_EQ(world_.touchingPairCount(), 1);
  // The step between the two switches lets the world see the block gone and end the contact.
  // Without it, off and on would fall between the same two steps.
  auto cycle = [&](Vector3 at) {
    block->SetActive(false);
    Steps(1);
    block->transform()->SetPosition(at);  // the pool places it again
    block->SetActive(true);
    Steps(1);
  };
  cycle({0, 0, 0});  // warm-up: lists reach their size
  std::size_t before = AllocCount();
  for (int i = 0; i < 10; ++i) cycle({0, 0, 0});
  EXPECT_EQ(AllocCount() - before, 0u);
  // The ball drops a tiny distance during each gap and must be touching the block again after the
  // last cycle, with one pair and no duplicates.
  EXPECT_EQ(world_.touchingPairCount(), 1);
  // Placed elsewhere, it is found there: the old pose was not kept.
  cycle({30, 0, 0});
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({30, 5, 0}, {0, -1, 0}, 10, Layers::kAllLayers, hit));
  EXPECT_EQ(hit.collider->gameObject(), block);
}

}  // namespace
}  // namespace sg::test
