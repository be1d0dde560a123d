// Lets the player spin the avatar model about its vertical axis by dragging it
// on the title and shop screens. The model can be grabbed only while this
// component is on: its collider follows the component's enabled state.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Collider;
class FieldReader;

class ObjectRotationY : public Component {
 public:
  static constexpr float kPickDistance = 10000.0f;

  float rotationSpeed = 100.0f;  // degrees per unit of "Mouse X" per second

  bool isDragging() const { return isDragging_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  bool PressHitsThis() const;
  void SetColliderEnabled(bool on);

  Ref<Collider> collider_;
  bool isDragging_ = false;
};

}  // namespace sg
