/*
 * Spins the model while the left button is held after a press that hit its collider. Update starts
 * a drag through PressHitsThis, ends it on release and turns the model by the pointer's sideways
 * movement. Awake must find the collider first, since enabling and disabling the component
 * switches that collider too.
 */
#include "game/player/ObjectRotationY.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/math/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

namespace sg {

SG_REGISTER_COMPONENT(ObjectRotationY);

void ObjectRotationY::ReadFields(FieldReader& r) { r.Field("rotationSpeed", rotationSpeed); }

void ObjectRotationY::CopyFieldsFrom(const Component& other) {
  rotationSpeed = static_cast<const ObjectRotationY&>(other).rotationSpeed;
}

void ObjectRotationY::Awake() {
  collider_ = gameObject()->GetComponent<Collider>();
  if (!collider_) Log::Warning("ObjectRotationY: no collider on " + name() + "; the model cannot be grabbed");
}

void ObjectRotationY::OnEnable() { SetColliderEnabled(true); }

void ObjectRotationY::OnDisable() {
  SetColliderEnabled(false);
  // A drag interrupted by the component going off must not resume without a new press.
  isDragging_ = false;
}

void ObjectRotationY::SetColliderEnabled(bool on) {
  if (Collider* c = collider_.get()) c->SetEnabled(on);
}

bool ObjectRotationY::PressHitsThis() const {
  Collider* mine = collider_.get();
  Camera* cam = Camera::main();
  if (!mine || !cam) return false;
  Ray ray = cam->ScreenPointToRay(Input::mousePosition());
  RaycastHit hit;
  // The ~0 mask tests every layer, so something else in front of the model takes the press and no
  // drag starts.
  if (!Physics::Raycast(ray.origin, ray.direction, kPickDistance, ~0, hit)) return false;
  return hit.collider == mine;
}

void ObjectRotationY::Update() {
  if (Input::GetMouseButtonDown(0) && PressHitsThis()) isDragging_ = true;
  if (Input::GetMouseButtonUp(0)) isDragging_ = false;
  if (!isDragging_) return;
  // With rotationSpeed 100, a "Mouse X" of 1 and a frame of 0.02 s, the turn is -100 * 0.02 = -2
  // degrees.
  float mx = Input::GetAxis("Mouse X");
  if (mx == 0.0f) return;
  Transform* t = transform();
  // About the parent's up axis, outside the model's own tilt.
  t->SetLocalRotation(Quaternion::AngleAxis(-mx * rotationSpeed * Time::deltaTime(), Vector3::up()) *
                      t->localRotation());
}

}  // namespace sg
