// Between the components and the world: the registry of enabled colliders.
// Colliders join it in OnEnable and leave it in OnDisable, whether or not a
// world exists; the world builds its objects from it before each step.
#pragma once

#include <cstdint>
#include <vector>

namespace sg {
class Collider;

namespace physics_detail {
struct Registry {
  std::vector<Collider*> colliders;
  uint64_t rigidbodyEpoch = 1;  // bumped when a rigidbody appears, goes or changes kind
  bool membershipChanged = false;
};
Registry& registry();
void Register(Collider* c);
// `freeing`: from OnDestroy or the destructor; the simulation object goes too
// (a plain disable keeps it for the next enable). The object may be half gone.
void Unregister(Collider* c, bool freeing = false);
void RigidbodiesChanged();
}  // namespace physics_detail
}  // namespace sg
