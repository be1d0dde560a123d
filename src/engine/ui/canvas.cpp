/*
 * Converts between screen pixels and canvas units, lists the root canvases to draw, and fits boxes
 * to the safe area. The conversions all go through scaleFactor, which is worked out from the
 * current screen size on each call, so a resize needs no notification. Canvases enter a shared
 * list when enabled and leave it when disabled or destroyed; ActiveCanvases filters and sorts that
 * list. The safe area insets are likewise shared by every SafeArea.
 */
#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"

namespace sg {

void CanvasScaler::ReadFields(FieldReader& r) {
  r.Field("referenceResolution", referenceResolution);
  r.Field("matchWidthOrHeight", matchWidthOrHeight);
}

float CanvasScaler::ScaleFactorFor(int w, int h) const {
  // A zero size would send the logarithm to minus infinity and the factor to 0, by which size and
  // ScreenToCanvas divide.
  if (w <= 0 || h <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blending in log space keeps a 2x wider and 2x shorter screen at scale 1 for match 0.5.
  float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
  float m = Mathf::Clamp01(matchWidthOrHeight);
  // On a 2160x1920 screen with a 1080x1920 reference, lw is 1 and lh is 0: match 0 gives 2, match
  // 1 gives 1 and match 0.5 gives about 1.41.
  return std::exp2(lw + (lh - lw) * m);
}

void Canvas::ReadFields(FieldReader& r) { r.Field("sortingOrder", sortingOrder); }

float Canvas::scaleFactor() const {
  CanvasScaler* s = gameObject()->GetComponent<CanvasScaler>();
  if (!s) {
    static const CanvasScaler kDefault;  // the reference portrait size, matched by width
    return kDefault.ScaleFactorFor(Screen::width(), Screen::height());
  }
  return s->ScaleFactorFor(Screen::width(), Screen::height());
}

Vector2 Canvas::size() const {
  float f = scaleFactor();
  // Matched by width, a 540x1200 screen has factor 0.5 and a canvas of 1080x2400 units.
  return {Screen::width() / f, Screen::height() / f};
}

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

Vector2 Canvas::ScreenToCanvas(Vector2 pixel) const {
  float f = scaleFactor();
  // Pixels count down from the top and canvas units up from the bottom, so y is flipped before
  // scaling: on that 540x1200 screen, pixel (270, 0) becomes (540, 2400).
  return {pixel.x / f, (Screen::height() - pixel.y) / f};
}

Rect Canvas::CanvasToScreen(const Rect& r) const {
  float f = scaleFactor();
  // The top edge of the box, r.y + r.height, becomes its y on screen, since the result is measured
  // from the top.
  return {r.x * f, Screen::height() - (r.y + r.height) * f, r.width * f, r.height * f};
}

namespace {
// Enabled canvases, so finding them costs nothing per scene object.
std::vector<Canvas*>& enabledCanvases() {
  static std::vector<Canvas*> v;
  return v;
}
}  // namespace

void Canvas::OnEnable() { enabledCanvases().push_back(this); }
void Canvas::OnDisable() {
  auto& v = enabledCanvases();
  // Does nothing when the canvas is not listed, so the destructor can call it again after a normal
  // disable.
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
// The list holds plain pointers, so a canvas must leave it before its memory goes.
Canvas::~Canvas() { OnDisable(); }

void Canvas::ActiveCanvases(std::vector<Canvas*>& out) {
  // Clearing keeps the capacity, so a caller that reuses its vector avoids allocating every frame.
  out.clear();
  for (Canvas* canvas : enabledCanvases()) {
    if (!canvas->isActiveAndEnabled() || canvas->gameObject()->scene() != Scene::Current()) continue;
    // Nested canvases draw with their parents.
    Transform* p = canvas->transform()->parent();
    // The search starts at the parent so that a canvas does not find itself and count as nested.
    if (p && p->gameObject()->GetComponentInParent<Canvas>()) continue;
    out.push_back(canvas);
  }
  // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (a few canvases, every frame).
  for (size_t i = 1; i < out.size(); ++i)
    for (size_t j = i; j > 0 && out[j - 1]->sortingOrder > out[j]->sortingOrder; --j) std::swap(out[j - 1], out[j]);
}

namespace {
SafeInsets g_insets;
}

void SafeArea::SetInsets(SafeInsets insets) { g_insets = insets; }
SafeInsets SafeArea::insets() { return g_insets; }

Rect SafeArea::ScreenRect() {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // With insets of 100 at the top and 60 at the bottom, a 1080x1920 screen gives y 60 and height
  // 1760. Insets larger than the screen give a size of 0, not a negative one.
  return {g_insets.left, g_insets.bottom, std::max(0.0f, w - g_insets.left - g_insets.right),
          std::max(0.0f, h - g_insets.top - g_insets.bottom)};
}

void SafeArea::Apply() {
  auto* rt = dynamic_cast<RectTransform*>(transform());
  if (!rt || Screen::width() <= 0 || Screen::height() <= 0) return;
  Rect r = ScreenRect();
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  // Anchors are fractions of the screen, so no canvas scale is involved; this fits only if the
  // parent box covers the whole screen.
  rt->anchorMin = {r.x / w, r.y / h};
  rt->anchorMax = {(r.x + r.width) / w, (r.y + r.height) / h};
  // Cleared so that the anchors alone place the box. LateUpdate repeats this, so offsets set
  // elsewhere do not last.
  rt->anchoredPosition = {};
  rt->sizeDelta = {};
}

SG_REGISTER_COMPONENT(CanvasScaler);
SG_REGISTER_COMPONENT(Canvas);
SG_REGISTER_COMPONENT(SafeArea);

}  // namespace sg
