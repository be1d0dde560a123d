// A text label: what it says and how. The UI renderer shapes and draws it;
// the label itself only records changes (a version bump) so shaping happens
// only when the text, size or style changed.
#pragma once

#include <string>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/tween/scene_tweens.h"

namespace sg {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

class Text : public Component, public ColorTarget {
 public:
  Color GetTweenColor() const override { return color_; }
  void SetTweenColor(Color c) override { color_ = c; }
  const std::string& text() const { return text_; }
  void SetText(std::string t) {
    if (t == text_) return;
    text_ = std::move(t);
    ++version_;
  }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  int fontSize() const { return fontSize_; }
  void SetFontSize(int s) {
    if (s == fontSize_) return;
    fontSize_ = s;
    ++version_;
  }
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a) {
    alignment_ = a;
    ++version_;
  }
  bool richText() const { return richText_; }
  bool bestFit() const { return bestFit_; }
  // Bumped on every change that needs the text shaped again.
  unsigned version() const { return version_; }
  void MarkLayoutDirty() { ++version_; }

  void ReadFields(FieldReader& r) override;

 private:
  std::string text_;
  Color color_ = Color::white();
  int fontSize_ = 40;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool richText_ = true;
  bool bestFit_ = false;
  unsigned version_ = 0;
};

}  // namespace sg
