// The transform of UI objects: a box laid out inside the parent's box by
// anchors (fractions of the parent), a pivot (fraction of its own box), an
// anchored position (pivot from the anchor point) and a size delta (size
// minus the anchors' span). Canvas units, x right, y up, the canvas's bottom
// left at the origin. Rotation is not applied to UI; local scale is (about
// the pivot).
#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "engine/math/math.h"
#include "engine/scene/transform.h"

namespace sg {

class Canvas;
struct PrefabContext;

// Canvas point = local point * scale + offset.
struct UiAffine {
  Vector2 scale = Vector2::one();
  Vector2 offset{};
  Vector2 Apply(Vector2 p) const { return {p.x * scale.x + offset.x, p.y * scale.y + offset.y}; }
  Vector2 Inverse(Vector2 p) const {
    return {scale.x != 0 ? (p.x - offset.x) / scale.x : 0, scale.y != 0 ? (p.y - offset.y) / scale.y : 0};
  }
  Rect Apply(const Rect& r) const {
    Vector2 a = Apply(Vector2{r.x, r.y}), b = Apply(Vector2{r.x + r.width, r.y + r.height});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  }
};

class RectTransform : public Transform {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};

  // Own box relative to the pivot, in local units.
  Rect rect() const;
  // The box in canvas units, after the parents' and its own scale.
  Rect CanvasRect() const;
  UiAffine LocalToCanvas() const;
  // The nearest canvas at or above this object (null outside a canvas).
  Canvas* canvas() const;
  void SetSizeWithCurrentAnchors(bool horizontal, float size);

  // One layout step: the parent's local box and its mapping to canvas units in,
  // this box and mapping out. Used top-down by the drawing and hit walks.
  void Compute(const Rect& parentRect, const UiAffine& parentToCanvas, Rect& localRect, UiAffine& toCanvas) const;
  // Resolves the parent box the same way the walks do.
  void ComputeFromParents(Rect& localRect, UiAffine& toCanvas) const;

  // The prefab "rect" entry: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta
  // (also "anchors": [minX, minY, maxX, maxY], "position", "size").
  void ReadRect(const nlohmann::json& j, const PrefabContext& ctx);
  static void RegisterFactory();
};

}  // namespace sg
