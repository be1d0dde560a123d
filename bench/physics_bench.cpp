// One physics step of a track-like scene: a sphere rolling over 60 static
// boxes (blocks in a descending row, each below a "blockroot" parent), our
// world against a bare simulation step of the same scene, and one ray cast.
// Prints time per step and heap allocations per step after warm-up.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/app/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/layers.h"
#include "engine/scene/scene.h"
#include "support/alloc_counter.h"
#include "headless_engine.h"

namespace {

using namespace sg;

constexpr int kBoxes = 60;
constexpr float kDt = 0.02f;

Vector3 BoxPosition(int i) {
  return {static_cast<float>(i % 3) * 3.0f - 3.0f, -0.5f * static_cast<float>(i / 3), 4.0f * static_cast<float>(i / 3)};
}
const Vector3 kBoxSize{3, 0.5f, 4};
const Vector3 kBallStart{0, 0.8f, 0};

struct BenchEngine : bench::HeadlessEngine {
  PhysicsWorld world;
  BenchEngine() : HeadlessEngine("physics") {
    GameObject* root = GameObject::Create("blockroot");
    for (int i = 0; i < kBoxes; ++i) {
      GameObject* block = GameObject::Create("block", root->transform());
      block->SetLayer(Layers::NameToLayer("Road"));
      block->transform()->SetLocalPosition(BoxPosition(i));
      block->AddComponent<BoxCollider>()->SetSize(kBoxSize);
    }
    GameObject* ball = GameObject::Create("ball");
    ball->transform()->SetPosition(kBallStart);
    ball->AddComponent<SphereCollider>()->SetRadius(0.5f);
    rb = ball->AddComponent<Rigidbody>();
  }
  // The scene's colliders leave the world before it goes.
  ~BenchEngine() { engine.Shutdown(); }
  void Step() {
    Vector3 v = rb->velocity();
    rb->SetVelocity({0, v.y, 5});  // as the avatar sets its speed on ground
    world.PhysicsStep(kDt);
    world.AfterPhysicsStep();
  }
  Rigidbody* rb = nullptr;
};

void BM_OurStep(benchmark::State& state) {
  BenchEngine b;
  for (int i = 0; i < 50; ++i) b.Step();
  std::size_t allocs = 0;
  long long steps = 0;
  for (auto _ : state) {
    if (steps % 400 == 0) b.rb->transform()->SetPosition(kBallStart);  // stay on the track
    std::size_t before = test::AllocCount();
    b.Step();
    allocs += test::AllocCount() - before;
    ++steps;
  }
  state.counters["allocs_per_step"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(steps));
  state.counters["pairs"] = b.world.touchingPairCount();
}
BENCHMARK(BM_OurStep)->Unit(benchmark::kMicrosecond);

// The same scene straight on the library: what our bookkeeping is measured
// against. Arg 0: the library's defaults (every bound refreshed each step);
// arg 1: static boxes asleep with bounds refreshed only on a move, as ours are.
void BM_BareStep(benchmark::State& state) {
  const bool lean = state.range(0) == 1;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  if (lean) world.setForceUpdateAllAabbs(false);
  btBoxShape box(btVector3(kBoxSize.x / 2, kBoxSize.y / 2, kBoxSize.z / 2));
  std::vector<std::unique_ptr<btCollisionObject>> boxes;
  for (int i = 0; i < kBoxes; ++i) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&box);
    Vector3 p = BoxPosition(i);
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
    o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    if (lean) o->setActivationState(ISLAND_SLEEPING);
    world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    boxes.push_back(std::move(o));
  }
  btSphereShape sphere(0.5f);
  btVector3 inertia;
  sphere.calculateLocalInertia(1, inertia);
  btRigidBody ball(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &sphere, inertia));
  btTransform start(btQuaternion::getIdentity(), btVector3(kBallStart.x, kBallStart.y, kBallStart.z));
  ball.setWorldTransform(start);
  ball.setActivationState(DISABLE_DEACTIVATION);
  ball.setCcdMotionThreshold(0.25f);
  ball.setCcdSweptSphereRadius(0.45f);
  world.addRigidBody(&ball);
  auto step = [&] {
    btVector3 v = ball.getLinearVelocity();
    ball.setLinearVelocity(btVector3(0, v.y(), 5));
    world.stepSimulation(kDt, 0, kDt);
  };
  for (int i = 0; i < 50; ++i) step();
  long long steps = 0;
  for (auto _ : state) {
    if (steps % 400 == 0) ball.setWorldTransform(start);
    step();
    ++steps;
  }
  world.removeRigidBody(&ball);
  for (auto& o : boxes) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BareStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RaycastRoad(benchmark::State& state) {
  BenchEngine b;
  b.Step();
  int mask = Layers::GetMask({"Road"});
  RaycastHit hit;
  int hits = 0;
  float x = -4;
  for (auto _ : state) {
    hits += Physics::Raycast({x, 10, 20}, {0, -1, 0}, 30, mask, hit) ? 1 : 0;
    x = x > 4 ? -4 : x + 0.5f;
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_RaycastRoad)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
