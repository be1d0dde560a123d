// Mirrors a row of UI children for right-to-left languages: a caption beside
// a figure, an icon beside a label. In such a language each direct child's
// horizontal anchors, pivot and x position are mirrored about the parent's
// centre and its label's left/right alignment swapped, so reading order and
// gaps stay as designed. Back to the design when the language changes back.
#pragma once

#include <vector>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "engine/text/text_layout.h"

namespace sg {

class RectTransform;
class Text;

class RtlMirror : public Component {
 public:
  static bool IsRightToLeft(TextLanguage lang) { return lang == TextLanguage::Arabic; }

  void Awake() override;
  void OnEnable() override { Apply(); }
  void LateUpdate() override { Apply(); }
  // Applies the mirror for the current language (does nothing when it is already applied).
  void Apply();
  bool mirrored() const { return mirrored_; }

 private:
  struct Saved {
    Ref<RectTransform> rect;
    Ref<Text> text;
    Vector2 anchorMin, anchorMax, pivot, position;
    int alignment = 0;
  };
  std::vector<Saved> saved_;
  bool mirrored_ = false;
  bool recorded_ = false;
  unsigned languageVersion_ = ~0u;
};

}  // namespace sg
