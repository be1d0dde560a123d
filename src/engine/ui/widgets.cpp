/*
 * Holds the behaviour of buttons, toggles with their groups, and scrolling areas. Presses and
 * clicks are refused on inactive controls and count once per frame. A toggle switching on tells
 * its group, which switches the others off through the same setter. Scrolling moves the content's
 * anchored position, either by dragging or by the velocity left after a drag, and Clamp pulls it
 * back within the limits measured in canvas units.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace sg {

// ---- Button ---------------------------------------------------------------------

void Button::Press() {
  if (!interactable || !isActiveAndEnabled()) return;
  if (pressedFrame_ == Time::frameCount()) return;
  // Recorded before the handlers run, so a handler that presses the button again in the same frame
  // is ignored.
  pressedFrame_ = Time::frameCount();
  onClick.Invoke();
}

void Button::ReadFields(FieldReader& r) { r.Field("interactable", interactable); }

// ---- Toggle ---------------------------------------------------------------------

void Toggle::Awake() {
  if (ToggleGroup* g = group.get()) g->Register(this);
  if (Graphic* gr = graphic.get()) gr->SetEnabled(isOn_);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group.get()) g->Unregister(this);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

// The state is stored before anyone is told, so a callback that sets the same value again ends at
// the first test. The group's other toggles are switched off first and do raise their own events,
// even when this one is set without notifying.
void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  if (Graphic* gr = graphic.get()) gr->SetEnabled(on);
  if (on)
    if (ToggleGroup* g = group.get()) g->NotifyToggleOn(this);
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick() {
  if (!interactable || !isActiveAndEnabled()) return;
  if (clickedFrame_ == Time::frameCount()) return;
  clickedFrame_ = Time::frameCount();
  // In a group that must keep one on, the one that is on stays on.
  if (isOn_)
    if (ToggleGroup* g = group.get(); g && !g->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void Toggle::ReadFields(FieldReader& r) {
  r.Field("interactable", interactable);
  // Written directly, so no event is raised here and the graphic is not touched; Awake brings the
  // graphic into line.
  r.Field("isOn", isOn_);
  r.Field("graphic", graphic);
  r.Field("group", group);
}

void ToggleGroup::ReadFields(FieldReader& r) { r.Field("allowSwitchOff", allowSwitchOff); }

void ToggleGroup::Register(Toggle* t) {
  for (auto& r : toggles_)
    if (r.get() == t) return;
  toggles_.emplace_back(t);
  // A toggle that joins while on switches off those already registered, so the last to join wins.
  if (t->isOn()) NotifyToggleOn(t);
}

void ToggleGroup::Unregister(Toggle* t) {
  // Also sweeps out references whose toggle is gone.
  toggles_.erase(
      std::remove_if(toggles_.begin(), toggles_.end(), [t](const Ref<Toggle>& r) { return !r || r.get() == t; }),
      toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
  // Switching off does not report to the group, so this does not recurse any further.
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
  for (auto& r : toggles_)
    if (Toggle* t = r.get(); t && t->isOn()) return true;
  return false;
}

// ---- ScrollRect -----------------------------------------------------------------

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.get()) return v;
  return dynamic_cast<RectTransform*>(transform());
}

// The results are moves from the content's present place, not absolute positions. For a view from
// 0 to 100 and content from -30 to 270, x may move by -170 to 30. Without content or a view both
// are zero.
void ScrollRect::Limits(Vector2& minOffset, Vector2& maxOffset) const {
  minOffset = maxOffset = {};
  RectTransform* c = content.get();
  RectTransform* v = ViewRect();
  if (!c || !v) return;
  Rect V = v->CanvasRect(), B = c->CanvasRect();
  // Horizontal: the content's left edge may sit between view.right - width and view.left.
  if (B.width <= V.width)
    minOffset.x = maxOffset.x = V.x - B.x;
  else {
    minOffset.x = (V.x + V.width) - (B.x + B.width);
    maxOffset.x = V.x - B.x;
  }
  // Vertical: smaller content sits at the top.
  float vTop = V.y + V.height, bTop = B.y + B.height;
  if (B.height <= V.height)
    minOffset.y = maxOffset.y = vTop - bTop;
  else {
    minOffset.y = vTop - bTop;
    maxOffset.y = V.y - B.y;
  }
}

namespace {
// Canvas units per unit of the content's parent box.
Vector2 ParentScale(RectTransform* c) {
  auto* p = dynamic_cast<RectTransform*>(c->parent());
  Vector2 s = p ? p->LocalToCanvas().scale : Vector2::one();
  // Callers divide by this, so a zero scale is replaced by 1.
  return {s.x != 0 ? s.x : 1, s.y != 0 ? s.y : 1};
}
}  // namespace

void ScrollRect::Clamp() {
  RectTransform* c = content.get();
  if (!c || movementType != EMovementType::Clamped) return;
  Vector2 lo, hi;
  // Zero means no move is needed. If the content's left edge is at 30 in a view from 0 to 100,
  // with width 300, the range is -230 to -30 and the result is -30, back to the edge.
  Limits(lo, hi);
  Vector2 s = ParentScale(c);
  // lo <= 0 <= hi when inside; move by the smallest amount that gets there.
  float dx = std::clamp(0.0f, lo.x, hi.x), dy = std::clamp(0.0f, std::min(lo.y, hi.y), std::max(lo.y, hi.y));
  if (!horizontal) dx = 0;
  if (!vertical) dy = 0;
  // Hitting a limit stops the glide on that axis and leaves the other running.
  if (dx != 0) velocity.x = 0;
  if (dy != 0) velocity.y = 0;
  c->anchoredPosition += Vector2{dx / s.x, dy / s.y};
}

void ScrollRect::OnBeginDrag(Vector2) {
  dragging_ = true;
  velocity = {};
  dragVelocity_ = {};
  lastDragTime_ = Time::unscaledTime();
}

void ScrollRect::OnDrag(Vector2, Vector2 delta) {
  RectTransform* c = content.get();
  if (!c) return;
  if (!horizontal) delta.x = 0;
  if (!vertical) delta.y = 0;
  Vector2 s = ParentScale(c);
  c->anchoredPosition += Vector2{delta.x / s.x, delta.y / s.y};
  Clamp();
  float now = Time::unscaledTime();
  // The floor keeps two events at the same time from dividing by zero or giving a huge speed.
  float dt = std::max(now - lastDragTime_, 1.0f / 120.0f);
  lastDragTime_ = now;
  // Smoothed so one jittery event does not decide the fling.
  dragVelocity_ = Vector2::LerpUnclamped(dragVelocity_, delta / dt, 0.5f);
}

void ScrollRect::OnEndDrag(Vector2) {
  dragging_ = false;
  // Until release the speed gathers in dragVelocity_, out of reach of Clamp, which clears only
  // velocity.
  velocity = inertia ? dragVelocity_ : Vector2{};
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.get();
  if (!c || dragging_ || !inertia) return;
  if (std::abs(velocity.x) < 1 && std::abs(velocity.y) < 1) {
    velocity = {};
    return;
  }
  float dt = Time::unscaledDeltaTime();
  Vector2 s = ParentScale(c);
  c->anchoredPosition += Vector2{velocity.x * dt / s.x, velocity.y * dt / s.y};
  // The rate is the share of speed left after one second, whatever the frame rate: at 0.25, half a
  // second leaves 0.5.
  velocity *= std::pow(decelerationRate, dt);
  Clamp();
}

Vector2 ScrollRect::normalizedPosition() const {
  RectTransform* c = content.get();
  RectTransform* v = ViewRect();
  if (!c || !v) return {};
  Rect V = v->CanvasRect(), B = c->CanvasRect();
  Vector2 out{};
  // 0 shows the left edge and 1 the right; for y, 0 is the top and 1 the bottom. An axis whose
  // content fits stays 0.
  if (B.width > V.width) out.x = (V.x - B.x) / (B.width - V.width);
  if (B.height > V.height) out.y = ((B.y + B.height) - (V.y + V.height)) / (B.height - V.height);
  return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 p) {
  RectTransform* c = content.get();
  RectTransform* v = ViewRect();
  if (!c || !v) return;
  Rect V = v->CanvasRect(), B = c->CanvasRect();
  Vector2 s = ParentScale(c);
  Vector2 d{};
  if (horizontal && B.width > V.width) d.x = (V.x - p.x * (B.width - V.width)) - B.x;
  // The inverse of the formula above: with content 300 high, a view of 100 and 0.5, the content's
  // top ends 100 above the view's.
  if (vertical && B.height > V.height) d.y = (V.y + V.height + p.y * (B.height - V.height)) - (B.y + B.height);
  c->anchoredPosition += Vector2{d.x / s.x, d.y / s.y};
  Clamp();
}

void ScrollRect::ReadFields(FieldReader& r) {
  r.Field("content", content);
  r.Field("viewport", viewport);
  r.Field("horizontal", horizontal);
  r.Field("vertical", vertical);
  r.Field("movementType", movementType,
          {{"Clamped", EMovementType::Clamped}, {"Unrestricted", EMovementType::Unrestricted}});
  r.Field("inertia", inertia);
  r.Field("decelerationRate", decelerationRate);
}

SG_REGISTER_COMPONENT(Button);
SG_REGISTER_COMPONENT(Toggle);
SG_REGISTER_COMPONENT(ToggleGroup);
SG_REGISTER_COMPONENT(ScrollRect);
SG_REGISTER_COMPONENT(RectMask2D);
SG_REGISTER_COMPONENT(PressBlocker);

}  // namespace sg
