// A simulated body. Its shape is the first enabled non-trigger collider on the
// same object (the first trigger when it has only triggers); a body without a
// collider on its own object is not simulated. Other colliders on the object
// or below it move with it without touching it and report their contacts to
// their own object. A disabled Rigidbody counts as absent: its colliders are
// static. The pose lives in the transform: writing the transform (or
// MovePosition/MoveRotation) between steps teleports the body and keeps its
// velocity. A kinematic body follows its transform and pushes dynamic ones.
//
// Velocities are the body's own between steps: setting one takes effect at the
// next step. Drag is linear: each step v *= 1 / (1 + drag * dt) before the
// solver runs (angularDrag the same for the angular velocity). Bodies never
// sleep, so a resting body reports OnCollisionStay every step.
#pragma once

#include <cstdint>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) &
                                           static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flags)) != 0;
}

enum class ForceMode {
  Force,           // newtons, over the next step
  Acceleration,    // units/s², over the next step, whatever the mass
  Impulse,         // mass * units/s, at once
  VelocityChange,  // units/s, at once, whatever the mass
};

enum class CollisionDetectionMode { Discrete, Continuous };

class Rigidbody final : public Component {
 public:
  Vector3 velocity() const { return velocity_; }
  void SetVelocity(Vector3 v) { velocity_ = v; }
  // Radians per second about each world axis.
  Vector3 angularVelocity() const { return angularVelocity_; }
  void SetAngularVelocity(Vector3 w) { angularVelocity_ = w; }

  float mass() const { return mass_; }
  void SetMass(float m);
  float drag() const { return drag_; }
  void SetDrag(float d) { drag_ = d < 0 ? 0 : d; }
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d) { angularDrag_ = d < 0 ? 0 : d; }
  bool useGravity() const { return useGravity_; }
  void SetUseGravity(bool on) { useGravity_ = on; }
  bool isKinematic() const { return isKinematic_; }
  void SetIsKinematic(bool on);
  RigidbodyConstraints constraints() const { return constraints_; }
  void SetConstraints(RigidbodyConstraints c) { constraints_ = c; }
  // Continuous (the default) sweeps fast bodies so that they cannot pass through thin static shapes.
  CollisionDetectionMode collisionDetectionMode() const { return detection_; }
  void SetCollisionDetectionMode(CollisionDetectionMode m);

  Vector3 position() const;
  Quaternion rotation() const;
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  void AddForce(Vector3 f, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 t, ForceMode mode = ForceMode::Force);

  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // Internal, for the physics world.
  Vector3 pendingForce;  // newtons for the next step
  Vector3 pendingTorque;
  uint32_t bodyVersion() const { return bodyVersion_; }

 private:
  Vector3 velocity_{};
  Vector3 angularVelocity_{};
  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
  CollisionDetectionMode detection_ = CollisionDetectionMode::Continuous;
  uint32_t bodyVersion_ = 1;  // kinematic flag, mass or detection mode changed
};

}  // namespace sg
