/*
 * Works out where UI rectangles lie from anchors, pivot, size and scale, and reads those values
 * from prefab JSON. Compute lays out one element from its parent's result; ComputeFromParents
 * climbs to the root canvas and applies Compute on the way back down. Nothing is cached, so rect,
 * LocalToCanvas and CanvasRect repeat that climb on each call and reflect the current fields.
 * Registration during static initialisation connects ReadRect to the prefab loader.
 */
#include "engine/ui/rect_transform.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/canvas.h"

namespace sg {

Rect RectTransform::rect() const {
  Rect r;
  UiAffine a;
  ComputeFromParents(r, a);
  return r;
}

UiAffine RectTransform::LocalToCanvas() const {
  Rect r;
  UiAffine a;
  ComputeFromParents(r, a);
  return a;
}

Rect RectTransform::CanvasRect() const {
  Rect r;
  UiAffine a;
  ComputeFromParents(r, a);
  return a.Apply(r);
}

// The nearest canvas at or above this object, its own included.
Canvas* RectTransform::canvas() const {
  for (const Transform* t = this; t; t = t->parent())
    if (Canvas* c = t->gameObject() ? t->gameObject()->GetComponent<Canvas>() : nullptr) return c;
  return nullptr;
}

// The size is the anchor span plus sizeDelta. In a parent rect of {-400,-300,800,600}, anchors 0
// to 1 and a sizeDelta of (-20,-20) give 780 by 580; with pivot 0.5 the local rect is
// {-390,-290,780,580}. Rotation and local position take no part.
void RectTransform::Compute(const Rect& pr, const UiAffine& parentToCanvas, Rect& localRect, UiAffine& toCanvas) const {
  Vector2 aMin{pr.x + pr.width * anchorMin.x, pr.y + pr.height * anchorMin.y};
  Vector2 aMax{pr.x + pr.width * anchorMax.x, pr.y + pr.height * anchorMax.y};
  Vector2 size = aMax - aMin + sizeDelta;
  Vector2 pivotPos{aMin.x + (aMax.x - aMin.x) * pivot.x + anchoredPosition.x,
                   aMin.y + (aMax.y - aMin.y) * pivot.y + anchoredPosition.y};
  localRect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
  Vector3 s = localScale();
  toCanvas.scale = {parentToCanvas.scale.x * s.x, parentToCanvas.scale.y * s.y};
  // The local rect is measured from the pivot, so the element's own scale does not move that point
  // and the parent's mapping alone places it.
  toCanvas.offset = parentToCanvas.Apply(pivotPos);
}

void RectTransform::ComputeFromParents(Rect& localRect, UiAffine& toCanvas) const {
  // A root canvas covers the screen; its own anchors do not apply.
  GameObject* go = gameObject();
  Canvas* c = go ? go->GetComponent<Canvas>() : nullptr;
  auto* parentRt = dynamic_cast<RectTransform*>(parent());
  // A canvas nested under another is laid out like any other element.
  if (c && (!parentRt || !parentRt->canvas())) {
    Vector2 size = c->size();
    localRect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    toCanvas.scale = Vector2::one();
    // Shifts the rect to start at zero: for 800 by 600 and pivot 0.5, the local -400 to 400
    // becomes 0 to 800.
    toCanvas.offset = {pivot.x * size.x, pivot.y * size.y};
    return;
  }
  Rect pr{};
  UiAffine pa;
  // Without a RectTransform parent the rect stays empty, so the anchors add nothing and the size
  // is sizeDelta.
  if (parentRt) parentRt->ComputeFromParents(pr, pa);
  Compute(pr, pa, localRect, toCanvas);
}

// Solves Compute's size formula for sizeDelta. With a parent 800 wide and anchors 0.25 to 0.75, a
// width of 300 needs 300 - 400 = -100.
void RectTransform::SetSizeWithCurrentAnchors(bool horizontal, float size) {
  auto* parentRt = dynamic_cast<RectTransform*>(parent());
  Rect pr{};
  if (parentRt) pr = parentRt->rect();
  if (horizontal)
    sizeDelta.x = size - pr.width * (anchorMax.x - anchorMin.x);
  else
    sizeDelta.y = size - pr.height * (anchorMax.y - anchorMin.y);
}

void RectTransform::ReadRect(const nlohmann::json& j, const PrefabContext& ctx) {
  if (!j.is_object()) {
    Log::Warning("Prefab " + ctx.resourcePath + ": \"rect\" must be an object");
    return;
  }
  // An absent key leaves the field as it is, which lets the same reader apply partial overrides.
  auto vec = [&](const char* key, Vector2& v) {
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number()) {
      Log::Warning("Prefab " + ctx.resourcePath + ": rect " + key + " must be [x, y]; default kept");
      return;
    }
    v = FieldReader::ToVector2(*it);
  };
  vec("anchorMin", anchorMin);
  vec("anchorMax", anchorMax);
  vec("pivot", pivot);
  vec("anchoredPosition", anchoredPosition);
  // "position" and "size" are second names for the fields above them and win when both are given,
  // as they are read later. "anchors" likewise replaces anchorMin and anchorMax.
  vec("position", anchoredPosition);
  vec("sizeDelta", sizeDelta);
  vec("size", sizeDelta);
  if (auto it = j.find("anchors"); it != j.end()) {
    if (it->is_array() && it->size() == 4) {
      Vector4 a = FieldReader::ToVector4(*it);
      anchorMin = {a.x, a.y};
      anchorMax = {a.z, a.w};
    } else {
      Log::Warning("Prefab " + ctx.resourcePath + ": rect anchors must be [minX, minY, maxX, maxY]");
    }
  }
  if (auto it = j.find("scale"); it != j.end() && it->is_array()) {
    Vector2 s = FieldReader::ToVector2(*it);
    SetLocalScale({s.x, s.y, 1});
  }
  // A field newly read above has to be listed here too, or it would be reported as unknown.
  static const char* kKnown[] = {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "position", "sizeDelta",
                                 "size",      "anchors",   "scale"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find(std::begin(kKnown), std::end(kKnown), it.key()) == std::end(kKnown))
      Log::Warning("Prefab " + ctx.resourcePath + ": unknown rect field '" + it.key() + "'");
}

void RectTransform::RegisterFactory() {
  ComponentRegistry::SetRectTransformFactory([](const nlohmann::json& j, PrefabContext& ctx) {
    auto t = std::make_unique<RectTransform>();
    t->ReadRect(j, ctx);
    return std::unique_ptr<Transform>(std::move(t));
  });
  ComponentRegistry::SetRectOverride([](Transform* target, const nlohmann::json& j, PrefabContext& ctx) {
    if (auto* rt = dynamic_cast<RectTransform*>(target)) rt->ReadRect(j, ctx);
  });
}

namespace {
// The comma expression runs the registration as this constant is initialised, with no call needed
// elsewhere.
const bool kRectFactoryRegistered = (RectTransform::RegisterFactory(), true);
}

}  // namespace sg
