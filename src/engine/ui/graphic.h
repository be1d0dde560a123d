// Things drawn on a canvas. Images are quads of a sprite (a texture file with
// an optional sub-rectangle in pixels) tinted by a colour and optionally
// filled only in part or sliced into nine parts; labels are in text.h. raycastTarget decides whether a
// graphic catches presses (and hides what is under it from them).
#pragma once

#include <memory>
#include <string>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/tween/scene_tweens.h"

namespace sg {

class RectTransform;
struct UiTexture;

class Graphic : public Component, public ColorTarget {
 public:
  Color color = Color::white();
  bool raycastTarget = true;
  Color GetTweenColor() const override { return color; }
  void SetTweenColor(Color c) override { color = c; }
  RectTransform* rectTransform() const;
  void ReadGraphicFields(FieldReader& r);
};

enum class EImageType { Simple, Filled, Sliced };
enum class EFillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
 public:
  EImageType type = EImageType::Simple;
  EFillMethod fillMethod = EFillMethod::Horizontal;
  float fillAmount = 1;
  // Prefab field "imageType" ("type" names the component). Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top;
  // radial: 0 bottom, 1 right, 2 top, 3 left — the edge the fill grows from.
  int fillOrigin = 0;
  bool fillClockwise = true;
  // Sliced: the sprite's border (pixels: left, bottom, right, top) keeps its size, the
  // middle stretches, so one rounded shape serves boxes of any aspect. A drawn border is
  // border × borderScale canvas units, all shrunk alike where the box is too small for two.
  Vector4 border{};
  float borderScale = 1;

  // "Sprites/Button" or "Sprites/Atlas#x,y,w,h" (sub-rect in pixels, top-left origin).
  void SetSprite(const std::string& path);
  const std::string& sprite() const { return sprite_; }
  // A texture made at run time (an animation's frames); the sprite name is cleared.
  void SetTexture(std::shared_ptr<UiTexture> texture);
  const std::shared_ptr<UiTexture>& texture() const { return texture_; }
  // The sprite is in content still on its way (Resources::Streaming): not drawn until it lands.
  bool awaitingSprite() const { return awaitingSprite_; }
  // Normalised texture coordinates of the sprite (bottom-left origin), x,y,w,h.
  Rect uvRect() const { return uv_; }

  void ReadFields(FieldReader& r) override;

 private:
  std::string sprite_;
  std::shared_ptr<UiTexture> texture_;
  bool awaitingSprite_ = false;
  Rect uv_{0, 0, 1, 1};
};

}  // namespace sg
