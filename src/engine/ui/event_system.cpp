/*
 * Turns pointer and touch input into clicks and drags on UI components. BeginFrame or
 * OnPlatformEvent, chosen by readInput_, drives the same PointerDown, PointerMove, PointerUp and
 * PointerCancel. A press raycasts once and stores the click handler, the drag handler and the
 * canvas; moves and the release work from that stored state until it is cleared. A press begins as
 * a possible click and turns into a drag at kDragThreshold, which drops the click target, so one
 * press never delivers both.
 */
#include "engine/ui/event_system.h"

#include <vector>

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace sg {

namespace {
EventSystem* g_currentEvents = nullptr;

// One active and enabled component with raycastTarget set is enough; an object whose graphics are
// all disabled lets the pointer through to what lies beneath.
bool CatchesPresses(GameObject* go) {
  for (auto& c : go->components()) {
    if (!c->isActiveAndEnabled()) continue;
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget) return true;
    if (auto* t = dynamic_cast<Text*>(c.get()); t && t->raycastTarget) return true;
  }
  return false;
}

// Depth-first in draw order; the last hit is the topmost.
void HitWalk(RectTransform* rt, const Rect& localRect, const UiAffine& toCanvas, Vector2 p, GameObject*& hit) {
  GameObject* go = rt->gameObject();
  Rect box = toCanvas.Apply(localRect);
  bool inside = box.Contains(p);
  // Outside an enabled mask the whole subtree is skipped. Without a mask the walk goes on, because
  // a child may reach beyond its parent's box.
  if (!inside && go->GetComponent<RectMask2D>() && go->GetComponent<RectMask2D>()->enabled()) return;
  if (inside && CatchesPresses(go)) hit = go;
  for (Transform* child : rt->children()) {
    auto* crt = dynamic_cast<RectTransform*>(child);
    if (!crt || !child->gameObject()->activeInHierarchy()) continue;
    Rect cr;
    UiAffine ca;
    // The child is laid out from the rect just computed for its parent, so the walk need not climb
    // to the root for every element as ComputeFromParents does.
    crt->Compute(localRect, toCanvas, cr, ca);
    HitWalk(crt, cr, ca, p, hit);
  }
}

template <class H>
Component* HandlerAbove(GameObject* go) {
  // The search starts at the hit object itself and climbs to the root; a null object gives null.
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (auto& c : t->gameObject()->components())
      if (c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return c.get();
  return nullptr;
}
}  // namespace

EventSystem::EventSystem(bool readInput) : readInput_(readInput) { g_currentEvents = this; }
EventSystem::~EventSystem() {
  // A later EventSystem may have taken the slot, and destroying an older one must not clear it.
  if (g_currentEvents == this) g_currentEvents = nullptr;
}
EventSystem* EventSystem::Current() { return g_currentEvents; }

GameObject* EventSystem::RaycastTopmost(Vector2 pixel, Canvas** canvasOut) const {
  static std::vector<Canvas*> canvases;
  Canvas::ActiveCanvases(canvases);
  for (auto it = canvases.rbegin(); it != canvases.rend(); ++it) {
    Canvas* c = *it;
    RectTransform* rt = c->rectTransform();
    if (!rt) continue;
    Rect r;
    UiAffine a;
    rt->ComputeFromParents(r, a);
    GameObject* hit = nullptr;
    HitWalk(rt, r, a, c->ScreenToCanvas(pixel), hit);
    if (hit) {
      if (canvasOut) *canvasOut = c;
      return hit;
    }
  }
  return nullptr;
}

void EventSystem::BeginFrame() {
  if (!readInput_) return;
  Vector3 m = Input::mousePosition();
  // Input counts from the bottom left; the event system from the top left, as the platform does.
  Vector2 p{m.x, static_cast<float>(Screen::height()) - m.y};
  // Down, move, up in this order: a press and release seen in the same frame still make a whole
  // click.
  if (Input::GetMouseButtonDown(0)) PointerDown(p, -1);
  if (down_ && Input::GetMouseButton(0) && p != lastPixel_) PointerMove(p, -1);
  if (Input::GetMouseButtonUp(0)) PointerUp(p, -1);
}

void EventSystem::OnPlatformEvent(const platform::PlatformEvent& e) {
  using T = platform::PlatformEvent::Type;
  Vector2 p{e.x, e.y};
  if (readInput_) {
    // Presses come from BeginFrame in this mode, but a loss of focus still has to end the one in
    // progress.
    if (e.type == T::FocusLost || e.type == T::EnterBackground) PointerCancel();
    return;
  }
  switch (e.type) {
    case T::PointerDown:
      if (e.key <= 1) PointerDown(p, -1);  // the main button only
      break;
    case T::PointerMove:
      PointerMove(p, -1);
      break;
    case T::PointerUp:
      if (e.key <= 1) PointerUp(p, -1);
      break;
    case T::TouchDown:
      PointerDown(p, e.key);
      break;
    case T::TouchMove:
      PointerMove(p, e.key);
      break;
    case T::TouchUp:
      PointerUp(p, e.key);
      break;
    case T::TouchCancel:
    case T::FocusLost:
    case T::EnterBackground:
      PointerCancel();
      break;
    default:
      break;
  }
}

void EventSystem::PointerDown(Vector2 pixel, int pointerId) {
  if (down_) return;
  Canvas* canvas = nullptr;
  GameObject* hit = RaycastTopmost(pixel, &canvas);
  down_ = true;
  dragging_ = false;
  pointerId_ = pointerId;
  downPixel_ = lastPixel_ = pixel;
  // The two handlers are looked up separately and may sit on different objects, such as a button
  // inside a dragged list.
  clickTarget_ = HandlerAbove<IPointerClickHandler>(hit);
  dragTarget_ = HandlerAbove<IDragHandler>(hit);
  downCanvas_ = canvas;
  over_ = true;
}

void EventSystem::PointerMove(Vector2 pixel, int pointerId) {
  if (!down_ || pointerId != pointerId_) return;
  auto* canvas = dynamic_cast<Canvas*>(downCanvas_.get());
  auto* drag = dynamic_cast<IDragHandler*>(dragTarget_.get());
  if (!dragging_ && drag && canvas && Vector2::Distance(pixel, downPixel_) >= kDragThreshold) {
    dragging_ = true;
    clickTarget_.Reset();  // a drag is not a press
    drag->OnBeginDrag(canvas->ScreenToCanvas(downPixel_));
    // Going back to the down point keeps the travel before the threshold. Down at (100,100) and
    // moved to (106,108) is a distance of 10: the drag begins, and the first OnDrag covers the
    // whole (6,8) step.
    lastPixel_ = downPixel_;
  }
  if (dragging_ && drag && canvas) {
    Vector2 now = canvas->ScreenToCanvas(pixel), before = canvas->ScreenToCanvas(lastPixel_);
    drag->OnDrag(now, now - before);
  }
  if (Component* target = clickTarget_.get(); target && pixel != lastPixel_)
    over_ = HandlerAbove<IPointerClickHandler>(RaycastTopmost(pixel)) == target;
  lastPixel_ = pixel;
}

void EventSystem::PointerUp(Vector2 pixel, int pointerId) {
  if (!down_ || pointerId != pointerId_) return;
  // The release may be at a point no move reported. Treated as a move first, it can still start a
  // drag or deliver its last step.
  PointerMove(pixel, pointerId);
  down_ = false;
  auto* canvas = dynamic_cast<Canvas*>(downCanvas_.get());
  if (dragging_) {
    if (auto* drag = dynamic_cast<IDragHandler*>(dragTarget_.get()); drag && canvas)
      drag->OnEndDrag(canvas->ScreenToCanvas(pixel));
  } else if (Component* target = clickTarget_.get()) {
    // Released over the element it went down on: that is a press.
    if (HandlerAbove<IPointerClickHandler>(RaycastTopmost(pixel)) == target)
      if (auto* h = dynamic_cast<IPointerClickHandler*>(target)) h->OnPointerClick();
  }
  dragging_ = false;
  over_ = false;
  clickTarget_.Reset();
  dragTarget_.Reset();
  downCanvas_.Reset();
}

void EventSystem::PointerCancel() {
  // A drag under way gets its OnEndDrag at the last known position; a waiting click is dropped
  // without firing.
  if (dragging_)
    if (auto* drag = dynamic_cast<IDragHandler*>(dragTarget_.get()))
      if (auto* canvas = dynamic_cast<Canvas*>(downCanvas_.get())) drag->OnEndDrag(canvas->ScreenToCanvas(lastPixel_));
  down_ = dragging_ = over_ = false;
  clickTarget_.Reset();
  dragTarget_.Reset();
  downCanvas_.Reset();
}

}  // namespace sg
