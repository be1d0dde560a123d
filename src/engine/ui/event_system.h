// Gives presses and drags to the topmost UI element under the pointer or a
// finger. Canvases are searched from the highest sort order down; inside a
// canvas later siblings are drawn, and so hit, on top of earlier ones. The
// first raycast target hit decides: its nearest press (or drag) handler at or
// above it gets the event, and nothing under it does, even when that handler
// is a button that is not interactable.
//
// Where presses come from: with readInput the event system follows the
// engine's Input (its primary pointer, which touches also drive, and so
// recorded input scripts too) in BeginFrame, after the input module; without
// it, it reads pointer and touch events straight from the platform. One
// pointer at a time either way: further fingers are ignored while one is down.
#pragma once

#include "engine/app/engine.h"
#include "engine/math/math.h"
#include "engine/scene/object.h"

namespace sg {

class GameObject;
class Component;
class Canvas;

class EventSystem final : public EngineModule {
 public:
  // Pixels the pointer must travel before a press turns into a drag.
  static constexpr float kDragThreshold = 10;

  explicit EventSystem(bool readInput = false);
  ~EventSystem() override;
  static EventSystem* Current();

  void OnPlatformEvent(const platform::PlatformEvent& e) override;
  void BeginFrame() override;

  // Drawable pixels, top-left origin (as the platform reports them).
  void PointerDown(Vector2 pixel, int pointerId = 0);
  void PointerMove(Vector2 pixel, int pointerId = 0);
  void PointerUp(Vector2 pixel, int pointerId = 0);
  void PointerCancel();

  // The topmost raycast target under the pixel, or null.
  GameObject* RaycastTopmost(Vector2 pixel, Canvas** canvasOut = nullptr) const;
  bool pointerOverUi(Vector2 pixel) const { return RaycastTopmost(pixel) != nullptr; }
  // The press handler a finger is down on and still over: drawn pressed until release.
  Component* pressedTarget() const { return down_ && !dragging_ && over_ ? clickTarget_.get() : nullptr; }

 private:
  bool readInput_;
  bool down_ = false;
  bool dragging_ = false;
  bool over_ = false;
  int pointerId_ = -1;
  Vector2 downPixel_{}, lastPixel_{};
  Ref<Component> clickTarget_;
  Ref<Component> dragTarget_;
  Ref<Component> downCanvas_;
};

}  // namespace sg
