/*
 * Loads a label's settings and turns them into a shaped layout that is kept until one of its
 * inputs moves. Every change that affects shaping raises version_, and Layout compares that
 * number, the language and font versions and the box size with those of the kept result. The
 * returned reference is to one shared object that the next reshaping overwrites.
 */
#include "engine/ui/text.h"

#include "engine/resources/component_registry.h"
#include "engine/text/fonts.h"

namespace sg {

void Text::ReadFields(FieldReader& r) {
  r.Field("text", text_);
  r.Field("color", color_);
  r.Field("fontSize", fontSize_);
  r.Field("alignment", alignment_,
          {{"UpperLeft", TextAnchor::UpperLeft},
           {"UpperCenter", TextAnchor::UpperCenter},
           {"UpperRight", TextAnchor::UpperRight},
           {"MiddleLeft", TextAnchor::MiddleLeft},
           {"MiddleCenter", TextAnchor::MiddleCenter},
           {"MiddleRight", TextAnchor::MiddleRight},
           {"LowerLeft", TextAnchor::LowerLeft},
           {"LowerCenter", TextAnchor::LowerCenter},
           {"LowerRight", TextAnchor::LowerRight}});
  r.Field("richText", richText_);
  r.Field("bestFit", bestFit_);
  r.Field("minFontSize", minFontSize_);
  r.Field("lineSpacing", lineSpacing_);
  r.Field("wrap", wrap_);
  r.Field("raycastTarget", raycastTarget);
  std::string lang;
  r.Field("language", lang);
  if (!lang.empty()) {
    TextLanguage l;
    if (TextSettings::LanguageFromName(lang, l))
      language_ = l;
    else
      r.Warn("unknown language '" + lang + "'");
  }
  // The fields above are written past the setters, so this one bump stands in for theirs.
  ++version_;
}

const TextLayout& Text::Layout(Vector2 boxSize) {
  // Labels that follow the game's language re-shape when it changes.
  unsigned langVersion = language_ ? 0 : TextSettings::languageVersion();
  // A font that arrived after the last shaping replaces its fallback glyphs.
  unsigned fontsVersion = text::Fonts::Version();
  // Colour is not compared, since the base colour is read at drawing time.
  if (layout_ && layoutVersion_ == version_ && layoutLanguageVersion_ == langVersion &&
      layoutFontsVersion_ == fontsVersion && layoutBox_ == boxSize)
    return *layout_;
  if (!layout_) layout_ = std::make_shared<TextLayout>();
  TextStyle style;
  style.fontSize = fontSize_;
  style.lineSpacing = lineSpacing_;
  style.richText = richText_;
  style.bestFit = bestFit_;
  style.minSize = minFontSize_;
  style.wrap = wrap_;
  int a = static_cast<int>(alignment_);
  // Relies on the anchors being listed row by row: LowerLeft is 6, giving column 0 and row 2.
  style.hAlign = static_cast<TextHAlign>(a % 3);
  style.vAlign = static_cast<TextVAlign>(a / 3);
  LayoutText(text_, style, boxSize, effectiveLanguage(), *layout_);
  layoutVersion_ = version_;
  layoutLanguageVersion_ = langVersion;
  layoutFontsVersion_ = fontsVersion;
  layoutBox_ = boxSize;
  ++layoutCount_;
  return *layout_;
}

SG_REGISTER_COMPONENT(Text);

}  // namespace sg
