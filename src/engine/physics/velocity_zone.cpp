/*
 * Adds boost along the zone's forward axis to the current velocity of an entering collider's body,
 * whatever its mass; entries also counts colliders without one.
 */
#include "engine/physics/velocity_zone.h"

#include "engine/physics/rigidbody.h"
#include "engine/resources/component_registry.h"

namespace sg {

void VelocityZone::ReadFields(FieldReader& r) { r.Field("boost", boost); }

void VelocityZone::OnTriggerEnter(Collider* other) {
  ++entries;
  Rigidbody* body = other ? other->attachedRigidbody() : nullptr;
  if (body) body->SetVelocity(body->velocity() + transform()->forward() * boost);
}

SG_REGISTER_COMPONENT(VelocityZone);

}  // namespace sg
