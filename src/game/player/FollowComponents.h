// Small general-purpose followers the scene may attach: a smoothed follow
// camera, a follower of another object's placement and field of view, a blob
// shadow under an object, and a per-body gravity scale.
#pragma once

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/scene/transform.h"

namespace sg {

class Camera;
class FieldReader;
class MeshRenderer;
class Rigidbody;

// Clamps each axis whose extent is above 0 to [-extent, +extent].
Vector3 ClampToMovementBounds(Vector3 position, Vector3 extent);

// Moves towards a camera point at a bounded speed, looks at the target, and
// never strays further than maxDistance from it.
class CameraFollow : public Component {
 public:
  Ref<Transform> target;             // what to look at
  Ref<Transform> playerCameraPoint;  // where to be
  bool immediately = false;
  float positionSmoothing = 5.0f;  // units per second
  float maxDistance = 10.0f;       // 0 or less: no limit
  float rotationSmoothing = 5.0f;
  Vector3 movementBoundsExtend{};

  void Reset();

  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// Keeps an offset from a target, turns like a source object and, given two
// cameras, eases one's field of view towards the other's.
class TargetFollow : public Component {
 public:
  Ref<Transform> target;
  Ref<Transform> source;  // rotation source
  Ref<Camera> targetCamera;
  Ref<Camera> sourceCamera;
  bool immediately = false;
  float positionSmoothing = 5.0f;
  float rotationSmoothing = 5.0f;
  float fovSmoothing = 5.0f;
  Vector3 offset{};
  Vector3 movementBoundsExtend{};

  // To target + offset at once.
  void Reset();
  // offset = (source, or this object) - target.
  void ResetPositionOffset();
  // Enables this follower and disables every other follower on the same object.
  void Activate();

  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// A blob under `target`, shrinking linearly with its height above the ground
// and gone at maxDistance.
class TargetShadow : public Component {
 public:
  static constexpr float kLift = 0.2f;  // above the hit point, against z-fighting

  Ref<Transform> target;
  Ref<MeshRenderer> shadow;
  Vector3 shadowDirection{0.0f, -1.0f, 0.0f};
  float maxDistance = 100.0f;

  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

// Replaces the world's gravity on one body by a scaled one.
class CustomGravity : public Component {
 public:
  static inline float globalGravity = -9.81f;  // shared by every instance
  float gravityScale = 1.0f;

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<Rigidbody> body_;
};

}  // namespace sg
