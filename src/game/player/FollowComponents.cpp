/*
 * Makes objects follow others, places a blob shadow and applies a custom pull to a body.
 * CameraFollow and TargetFollow move their own transform in FixedUpdate, both limited by
 * ClampToMovementBounds, and TargetFollow::Activate makes one of them the sole mover on its
 * object. TargetShadow casts a ray each frame to place and scale its blob. CustomGravity turns off
 * the body's built-in gravity when enabled and adds its own acceleration in each fixed step. A
 * missing reference skips the work that needs it.
 */
#include "game/player/FollowComponents.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"

namespace sg {

SG_REGISTER_COMPONENT(CameraFollow);
SG_REGISTER_COMPONENT(TargetFollow);
SG_REGISTER_COMPONENT(TargetShadow);
SG_REGISTER_COMPONENT(CustomGravity);

// The bounds are centred on the world origin, and an axis whose extent is zero or negative is left
// free. With extent (5, 0, 3), the point (7, 9, -4) becomes (5, 9, -3).
Vector3 ClampToMovementBounds(Vector3 p, Vector3 extent) {
  for (int axis = 0; axis < 3; ++axis)
    if (extent[axis] > 0.0f) p[axis] = Mathf::Clamp(p[axis], -extent[axis], extent[axis]);
  return p;
}

// ---- CameraFollow -------------------------------------------------------------

void CameraFollow::ReadFields(FieldReader& r) {
  r.Field("target", target);
  r.Field("playerCameraPoint", playerCameraPoint);
  r.Field("immediately", immediately);
  r.Field("positionSmoothing", positionSmoothing);
  r.Field("maxDistance", maxDistance);
  r.Field("rotationSmoothing", rotationSmoothing);
  r.Field("movementBoundsExtend", movementBoundsExtend);
}

void CameraFollow::CopyFieldsFrom(const Component& other) {
  // The cast is unchecked, so `other` must be of this same type. A new setting has to be added
  // both here and in ReadFields, or copies will lose it.
  const auto& o = static_cast<const CameraFollow&>(other);
  target = o.target;
  playerCameraPoint = o.playerCameraPoint;
  immediately = o.immediately;
  positionSmoothing = o.positionSmoothing;
  maxDistance = o.maxDistance;
  rotationSmoothing = o.rotationSmoothing;
  movementBoundsExtend = o.movementBoundsExtend;
}

void CameraFollow::Reset() {
  if (Transform* point = playerCameraPoint.get()) transform()->SetPosition(point->position());
}

void CameraFollow::FixedUpdate() {
  Transform* goal = target.get();
  if (!goal) return;
  Transform* t = transform();
  float dt = Time::fixedDeltaTime();
  Vector3 position = t->position();

  // Without a camera point there is nowhere to move to; the camera still turns.
  if (Transform* point = playerCameraPoint.get()) {
    Vector3 wanted = point->position();
    if (immediately) {
      position = wanted;
    } else if (positionSmoothing > 0.0f) {
      // Moves at a constant speed, positionSmoothing units per second: 5 with a step of 0.02 s
      // gives 0.1 per step. When the gap is no longer than that, the camera lands on the wanted
      // point instead of overshooting. A gap of zero also takes that branch.
      Vector3 d = wanted - position;
      Vector3 step = d.normalized() * (dt * positionSmoothing);
      position = step.magnitude() < d.magnitude() ? position + step : wanted;
    }
  }
  position = ClampToMovementBounds(position, movementBoundsExtend);
  t->SetPosition(position);

  Vector3 toTarget = goal->position() - position;
  if (toTarget.sqrMagnitude() > 1e-12f)
    t->SetRotation(Quaternion::Lerp(t->rotation(), Quaternion::LookRotation(toTarget), rotationSmoothing * dt));

  // Runs last, so this limit wins over the movement bounds. The camera slides along the line to
  // the target, which keeps the direction to it unchanged. With the target at the origin and a
  // limit of 10, a camera at (0, 0, -12) ends at (0, 0, -10).
  if (maxDistance > 0.0f) {
    Vector3 away = t->position() - goal->position();
    if (away.magnitude() > maxDistance) t->SetPosition(goal->position() + away.normalized() * maxDistance);
  }
}

// ---- TargetFollow -------------------------------------------------------------

void TargetFollow::ReadFields(FieldReader& r) {
  r.Field("target", target);
  r.Field("source", source);
  r.Field("targetCamera", targetCamera);
  r.Field("sourceCamera", sourceCamera);
  r.Field("immediately", immediately);
  r.Field("positionSmoothing", positionSmoothing);
  r.Field("rotationSmoothing", rotationSmoothing);
  r.Field("fovSmoothing", fovSmoothing);
  r.Field("offset", offset);
  r.Field("movementBoundsExtend", movementBoundsExtend);
}

void TargetFollow::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const TargetFollow&>(other);
  target = o.target;
  source = o.source;
  targetCamera = o.targetCamera;
  sourceCamera = o.sourceCamera;
  immediately = o.immediately;
  positionSmoothing = o.positionSmoothing;
  rotationSmoothing = o.rotationSmoothing;
  fovSmoothing = o.fovSmoothing;
  offset = o.offset;
  movementBoundsExtend = o.movementBoundsExtend;
}

void TargetFollow::Reset() {
  if (Transform* goal = target.get()) transform()->SetPosition(goal->position() + offset);
}

// Records the present separation, so that goal plus offset in FixedUpdate gives the same spot
// back. With the source at (0, 5, -8) and the target at (0, 1, 0), the offset becomes (0, 4, -8).
// Without a source, this object's own position is measured.
void TargetFollow::ResetPositionOffset() {
  Transform* goal = target.get();
  if (!goal) return;  // no reference to measure from
  Transform* from = source.get() ? source.get() : transform();
  offset = from->position() - goal->position();
}

// Follow components on one object write the same transform in each fixed step, so two enabled ones
// would pull it both ways. Only this object's components are switched off; followers on other
// objects keep running.
void TargetFollow::Activate() {
  SetEnabled(true);
  for (auto& c : gameObject()->components()) {
    Component* other = c.get();
    if (other == this) continue;
    if (dynamic_cast<TargetFollow*>(other) || dynamic_cast<CameraFollow*>(other)) other->SetEnabled(false);
  }
}

void TargetFollow::FixedUpdate() {
  Transform* t = transform();
  float dt = Time::fixedDeltaTime();
  if (Transform* goal = target.get()) {
    Vector3 desired = goal->position() + offset;
    // Here positionSmoothing is a rate of closing the gap, not a speed as in CameraFollow: 5 with
    // a step of 0.02 s covers a tenth of what remains, so the motion eases out. The same value
    // feels different in the two components.
    if (!immediately) desired = Vector3::Lerp(t->position(), desired, positionSmoothing * dt);
    t->SetPosition(ClampToMovementBounds(desired, movementBoundsExtend));
  }
  if (Transform* from = source.get())
    t->SetRotation(Quaternion::Lerp(t->rotation(), from->rotation(), rotationSmoothing * dt));
  Camera* to = targetCamera.get();
  Camera* fromCam = sourceCamera.get();
  if (to && fromCam) to->fieldOfView = Mathf::Lerp(to->fieldOfView, fromCam->fieldOfView, fovSmoothing * dt);
}

// ---- TargetShadow -------------------------------------------------------------

void TargetShadow::ReadFields(FieldReader& r) {
  r.Field("target", target);
  r.Field("shadow", shadow);
  r.Field("shadowDirection", shadowDirection);
  r.Field("maxDistance", maxDistance);
}

void TargetShadow::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const TargetShadow&>(other);
  target = o.target;
  shadow = o.shadow;
  shadowDirection = o.shadowDirection;
  maxDistance = o.maxDistance;
}

void TargetShadow::Update() {
  Transform* caster = target.get();
  MeshRenderer* blob = shadow.get();
  if (!caster || !blob) return;
  RaycastHit hit;
  // A zero distance or direction finds nothing, so the blob hides rather than dividing by zero.
  if (!Physics::Raycast(caster->position(), shadowDirection, maxDistance, ~0, hit)) {
    blob->SetEnabled(false);
    return;
  }
  // Only the vertical gap counts, even when the ray slants. With maxDistance 10, a height of 2.5
  // gives a scale of 0.75, and the blob shrinks towards nothing as the height nears the limit.
  float height = std::fabs(caster->position().y - hit.point.y);
  transform()->SetLocalScale(Vector3::one() * ((maxDistance - height) / maxDistance));
  // Scale and position go to this component's own transform, so the blob's renderer must sit on
  // this object or below it to follow. The lift keeps it from lying in the same plane as the
  // surface that was hit.
  transform()->SetPosition(hit.point + Vector3{0.0f, kLift, 0.0f});
  blob->SetEnabled(true);
}

// ---- CustomGravity ------------------------------------------------------------

void CustomGravity::ReadFields(FieldReader& r) { r.Field("gravityScale", gravityScale); }

void CustomGravity::CopyFieldsFrom(const Component& other) {
  gravityScale = static_cast<const CustomGravity&>(other).gravityScale;
}

void CustomGravity::Awake() {
  body_ = gameObject()->GetComponent<Rigidbody>();
  if (!body_) Log::Warning("CustomGravity: no Rigidbody on " + name() + "; nothing to pull");
}

// Leaving the built-in gravity on would pull the body twice. body_ is found in Awake, which has to
// run first for this to take effect.
void CustomGravity::OnEnable() {
  if (Rigidbody* rb = body_.get()) rb->SetUseGravity(false);
}

void CustomGravity::FixedUpdate() {
  // Acceleration mode ignores the mass, so heavy and light bodies fall alike. A gravityScale of 2
  // doubles the pull, and 0 leaves the body without any, since its own gravity is off.
  if (Rigidbody* rb = body_.get()) rb->AddForce({0.0f, globalGravity * gravityScale, 0.0f}, ForceMode::Acceleration);
}

}  // namespace sg
