// Shaping and laying out text in the game's sixteen languages.
//
// A text is split into paragraphs at "\n", each paragraph into runs of one
// font (Latin/Cyrillic/Vietnamese, Thai, Arabic, CJK) and one bidirectional
// level; HarfBuzz shapes each run, lines break at spaces (and between CJK
// characters, and between Thai grapheme clusters — no dictionary, see
// BreakOpportunities in text_layout.cpp), and right-to-left runs are ordered
// per line. Positions come out in layout units: x right, y down from the top
// of the box, pen positions on each line's baseline.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"

namespace sg {

enum class TextLanguage {
  Korean,
  Japanese,
  English,
  French,
  Italian,
  German,
  Spanish,
  ChineseSimplified,
  ChineseTraditional,
  Indonesian,
  Portuguese,
  Russian,
  Thai,
  Turkish,
  Arabic,
  Vietnamese
};

// The game's current text language: decides which regional CJK face draws
// Han characters. Changing it bumps languageVersion() so labels re-shape.
namespace TextSettings {
void SetLanguage(TextLanguage lang);
TextLanguage language();
unsigned languageVersion();
const char* LanguageName(TextLanguage lang);
bool LanguageFromName(std::string_view name, TextLanguage& out);
}  // namespace TextSettings

// Font slots; each CJK region is its own face.
enum class FontSlot : uint8_t { Latin, Thai, Arabic, CjkJP, CjkKR, CjkSC, CjkTC, Count };

enum class TextHAlign : uint8_t { Left, Center, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

struct TextStyle {
  int fontSize = 40;
  float lineSpacing = 1.0f;  // multiplies the font's line height
  TextHAlign hAlign = TextHAlign::Center;
  TextVAlign vAlign = TextVAlign::Middle;
  bool richText = true;  // <color=#RRGGBB(AA)>…</color>, <color=red>, <b>, <i>
  bool wrap = true;
  bool bestFit = false;  // shrink from fontSize down to minSize until the text fits the box
  int minSize = 10;
};

struct ShapedGlyph {
  FontSlot font = FontSlot::Latin;
  uint32_t glyph = 0;    // glyph id in that font (0 = missing)
  float x = 0, y = 0;    // pen position of the glyph origin (offset applied), layout units
  float advance = 0;     // horizontal advance, layout units
  uint32_t cluster = 0;  // index of its first character in the plain text (tags removed)
  Color color = Color::white();
  bool tagged = false;  // colour from a tag; otherwise the label's colour applies
};

struct TextLine {
  int firstGlyph = 0, glyphCount = 0;
  float width = 0, baseline = 0;
  bool rightToLeft = false;  // paragraph direction
};

struct TextLayout {
  std::vector<ShapedGlyph> glyphs;  // in visual order, line by line
  std::vector<TextLine> lines;
  std::u32string plain;         // the text without tags
  int fontSize = 0;             // the size used (smaller than asked when best fit shrank it)
  float width = 0, height = 0;  // extent of the laid-out block
  bool fits = true;             // false when even the smallest size overflows the box
  bool missingGlyphs = false;   // some character has no glyph in any loaded font
};

// Shapes and lays out `text` into a box of `boxSize` layout units for the
// current language. Allocates only while `out` grows.
void LayoutText(std::string_view utf8, const TextStyle& style, Vector2 boxSize, TextLayout& out);
void LayoutText(std::string_view utf8, const TextStyle& style, Vector2 boxSize, TextLanguage lang, TextLayout& out);

// How many times text was run through the shaper (tests and benchmarks).
uint64_t TextShapeCount();

}  // namespace sg
