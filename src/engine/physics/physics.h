// The physics world (an engine module) and the scene-wide queries.
//
// Each fixed step: FixedUpdate of every component, then PhysicsStep (colliders
// and bodies take their transforms and velocities, one simulation step of
// Time::fixedDeltaTime, bodies write their poses back), then AfterPhysicsStep
// dispatches what changed during the step, one report per collider pair:
//   1. exits: pairs that separated, or whose collider or object was disabled
//      or destroyed since the last step (OnCollisionExit / OnTriggerExit);
//   2. enters: pairs that began touching (OnCollisionEnter / OnTriggerEnter);
//   3. stays: every other touching pair, once per step (OnCollisionStay).
// Within each group pairs keep the order in which they first touched. Both
// sides hear a report, on every live, active and enabled component of the
// collider's object; a side that was destroyed hears nothing and appears as
// null to the other. A trigger pair (either collider isTrigger) reports only
// enter and exit. Static colliders meet only bodies, not each other.
#pragma once

#include <memory>
#include <vector>

#include "engine/app/engine.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace sg {

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;
  Transform* transform = nullptr;
};

class Physics {
 public:
  // Applied to every body with useGravity at the next step. Reset to the
  // default when a physics world is made.
  static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
  static inline bool queriesHitTriggers = true;
  static constexpr float kDefaultGravityY = -9.81f;

  // The closest hit along `direction` (normalised here) within maxDistance, on
  // colliders whose object's layer is in layerMask. Colliders enabled since
  // the last step are included; moved transforms count from the next step or
  // SyncTransforms().
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, RaycastHit& hit);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = 1e30f, int layerMask = ~0);
  // Every hit along the ray, nearest first; returns the count. `out` is reused.
  static int RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                        std::vector<RaycastHit>& out);
  // Moves every collider to its transform now instead of at the next step.
  static void SyncTransforms();
  // Builds the simulation objects of the static colliders under `root` (active or not)
  // without adding them to the world, so a pooled object's first enable builds nothing.
  static void Prepare(GameObject* root);
};

class PhysicsWorld final : public EngineModule {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  // The world the queries use (the latest one made); null when none exists.
  static PhysicsWorld* Instance();

  void PhysicsStep(float dt) override;
  void AfterPhysicsStep() override;

  // Figures for tests and benchmarks.
  int colliderCount() const;
  int touchingPairCount() const;
  // Wall time of the last simulation step (sync, step, write-back, gather).
  double lastStepSeconds() const { return lastStepSeconds_; }

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  double lastStepSeconds_ = 0;
};

}  // namespace sg
