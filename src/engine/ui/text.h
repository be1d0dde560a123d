// A text label: what it says and how. The UI renderer shapes and draws it;
// the label itself only records changes (a version bump) so shaping happens
// only when the text, size or style changed. Layout() keeps the shaped result
// and shapes again only when the version, the box size, the language or the
// loaded fonts moved.
// Rich text: <color=#RRGGBB(AA)>…</color> and <color=red>…</color>; line
// breaks are "\n" characters.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/math.h"
#include "engine/scene/component.h"
#include "engine/text/text_layout.h"
#include "engine/tween/scene_tweens.h"

namespace sg {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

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
  // The same, copied into the label's own buffer: a label that takes turns between a few
  // texts keeps its room instead of allocating at each change.
  void AssignText(std::string_view t) {
    if (t == text_) return;
    text_.assign(t.data(), t.size());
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
  void SetRichText(bool on) {
    if (on == richText_) return;
    richText_ = on;
    ++version_;
  }
  bool bestFit() const { return bestFit_; }
  void SetBestFit(bool on) {
    if (on == bestFit_) return;
    bestFit_ = on;
    ++version_;
  }
  // Best fit shrinks from fontSize down to this size.
  int minFontSize() const { return minFontSize_; }
  void SetMinFontSize(int s) {
    if (s == minFontSize_) return;
    minFontSize_ = s;
    ++version_;
  }
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float s) {
    if (s == lineSpacing_) return;
    lineSpacing_ = s;
    ++version_;
  }
  bool wrap() const { return wrap_; }
  void SetWrap(bool on) {
    if (on == wrap_) return;
    wrap_ = on;
    ++version_;
  }
  // A language for this label alone (a language menu shows each in its own);
  // otherwise TextSettings::language() applies.
  void SetLanguage(std::optional<TextLanguage> lang) {
    if (lang == language_) return;
    language_ = lang;
    ++version_;
  }
  std::optional<TextLanguage> language() const { return language_; }
  TextLanguage effectiveLanguage() const { return language_ ? *language_ : TextSettings::language(); }
  bool raycastTarget = true;
  // Bumped on every change that needs the text shaped again.
  unsigned version() const { return version_; }
  void MarkLayoutDirty() { ++version_; }

  // The shaped and laid-out text for a box of that size (canvas units).
  const TextLayout& Layout(Vector2 boxSize);
  // How many times this label was laid out (shaping happens only then).
  unsigned layoutCount() const { return layoutCount_; }

  void ReadFields(FieldReader& r) override;

 private:
  std::string text_;
  Color color_ = Color::white();
  int fontSize_ = 40;
  TextAnchor alignment_ = TextAnchor::MiddleCenter;
  bool richText_ = true;
  bool bestFit_ = false;
  int minFontSize_ = 10;
  float lineSpacing_ = 1;
  bool wrap_ = true;
  std::optional<TextLanguage> language_;
  unsigned version_ = 0;
  // The layout of the last Layout() call and what it was made from.
  std::shared_ptr<TextLayout> layout_;
  unsigned layoutVersion_ = ~0u, layoutLanguageVersion_ = 0, layoutFontsVersion_ = 0;
  Vector2 layoutBox_{-1, -1};
  unsigned layoutCount_ = 0;
};

}  // namespace sg
