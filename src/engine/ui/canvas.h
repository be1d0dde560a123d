// The root of a UI tree, drawn over the 3D scene in sort order. A canvas has
// a reference size (1080x1920, portrait) scaled to the screen by matching its
// width, its height or a blend (the CanvasScaler on the same object); its
// root box covers the screen. SafeArea fits a child box to the part of the
// screen that notches and rounded corners leave free.
#pragma once

#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"

namespace sg {

class RectTransform;

class CanvasScaler : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0;  // 0 width, 1 height
  void ReadFields(FieldReader& r) override;
  // Screen pixels per canvas unit for a screen of w x h pixels.
  float ScaleFactorFor(int w, int h) const;
};

class Canvas : public Component {
 public:
  int sortingOrder = 0;
  void ReadFields(FieldReader& r) override;

  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // The root box in canvas units (screen size / scale factor).
  Vector2 size() const;
  RectTransform* rectTransform() const;
  // Screen pixels (top-left origin) to canvas units (bottom-left origin) and back.
  Vector2 ScreenToCanvas(Vector2 pixel) const;
  Rect CanvasToScreen(const Rect& r) const;  // top-left origin pixels

  // The enabled root canvases (not nested), by sort order, then in the order they were enabled.
  static void ActiveCanvases(std::vector<Canvas*>& out);
  void OnEnable() override;
  void OnDisable() override;
  ~Canvas() override;
};

// Insets in screen pixels that the safe area leaves out.
struct SafeInsets {
  float top = 0, bottom = 0, left = 0, right = 0;
  constexpr bool operator==(const SafeInsets&) const = default;
};

class SafeArea : public Component {
 public:
  // Set by the platform (the web page reads env(safe-area-inset-*)); zero on desktop.
  static void SetInsets(SafeInsets insets);
  static SafeInsets insets();
  // The safe rect in screen pixels, bottom-left origin.
  static Rect ScreenRect();

  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }
  // Fits this object's anchors to the safe area.
  void Apply();
};

}  // namespace sg
