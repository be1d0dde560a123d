// The game's fonts, one per slot, loaded from content/Fonts on first use.
// A missing or broken font file is logged once; its characters then fall
// back to the other fonts (or come out as missing glyphs).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/text/text_layout.h"

namespace sg::text {

struct GlyphBitmap {
  int width = 0, height = 0;
  int left = 0, top = 0;        // pen origin to the bitmap's top left; top is up
  std::vector<uint8_t> pixels;  // width * height coverage values
};

struct FontMetrics {
  float ascender = 0, descender = 0, lineHeight = 0;  // per unit of font size (descender negative)
};

namespace Fonts {
// Resource path under the content root, without extension ("Fonts/NotoSans-Regular").
const char* ResourcePath(FontSlot slot);
bool Available(FontSlot slot);  // loads it on first call
uint32_t GlyphIndex(FontSlot slot, char32_t c);
FontMetrics Metrics(FontSlot slot);
bool Render(FontSlot slot, uint32_t glyph, int pixelSize, GlyphBitmap& out);
// Drops every loaded font (tests that swap the content folder).
void Unload();
}  // namespace Fonts

}  // namespace sg::text
