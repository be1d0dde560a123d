// Interactive UI: press and drag handlers that the event system calls, and
// the widgets built on them — Button, Toggle (with an optional group),
// ScrollRect (dragged content, clamped to its viewport) and RectMask2D
// (clips drawing and presses to a box).
#pragma once

#include <vector>

#include "engine/core/reactive.h"
#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Graphic;
class RectTransform;

// Receives a press: pointer or touch down and up on the same element without a drag.
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick() = 0;
};

// Receives drags; positions and deltas in canvas units.
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnBeginDrag(Vector2 canvasPos) = 0;
  virtual void OnDrag(Vector2 canvasPos, Vector2 canvasDelta) = 0;
  virtual void OnEndDrag(Vector2 canvasPos) = 0;
};

class Button : public Component, public IPointerClickHandler {
 public:
  bool interactable = true;
  Event<> onClick;
  // A press from a tap or from code: runs onClick when interactable and active,
  // at most once a frame (two taps landing in one frame are one press).
  void Press();
  void OnPointerClick() override { Press(); }
  void ReadFields(FieldReader& r) override;

 private:
  int pressedFrame_ = -1;
};

// Takes presses so that they reach no handler above it: a panel on a backdrop
// that closes when pressed outside the panel.
class PressBlocker : public Component, public IPointerClickHandler {
 public:
  void OnPointerClick() override {}
};

class ToggleGroup;

class Toggle : public Component, public IPointerClickHandler {
 public:
  bool interactable = true;
  Ref<Graphic> graphic;  // shown while on (the check mark)
  Ref<ToggleGroup> group;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick() override;
  void ReadFields(FieldReader& r) override;
  void Awake() override;
  void OnDestroy() override;

 private:
  void Set(bool on, bool notify);
  bool isOn_ = false;
  int clickedFrame_ = -1;
};

class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;
  void ReadFields(FieldReader& r) override;
  void Register(Toggle* t);
  void Unregister(Toggle* t);
  // Turns the others off when `t` turned on.
  void NotifyToggleOn(Toggle* t);
  bool AnyTogglesOn() const;

 private:
  std::vector<Ref<Toggle>> toggles_;
};

enum class EMovementType { Clamped, Unrestricted };

class ScrollRect : public Component, public IDragHandler {
 public:
  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // empty: this object's box
  bool horizontal = false;
  bool vertical = true;
  EMovementType movementType = EMovementType::Clamped;
  bool inertia = true;
  float decelerationRate = 0.135f;  // velocity kept after one second
  Vector2 velocity{};

  void OnBeginDrag(Vector2 canvasPos) override;
  void OnDrag(Vector2 canvasPos, Vector2 canvasDelta) override;
  void OnEndDrag(Vector2 canvasPos) override;
  void LateUpdate() override;
  void ReadFields(FieldReader& r) override;

  // 0..1 per axis: 0 shows the start (left, top), 1 the end.
  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 p);
  // Moves the content back inside the viewport where clamping allows.
  void Clamp();
  bool dragging() const { return dragging_; }

 private:
  RectTransform* ViewRect() const;
  // How far the content may move from where it is, per axis [min, max], in content-parent units.
  void Limits(Vector2& minOffset, Vector2& maxOffset) const;
  bool dragging_ = false;
  Vector2 dragVelocity_{};
  float lastDragTime_ = 0;
};

class RectMask2D : public Component {};

}  // namespace sg
