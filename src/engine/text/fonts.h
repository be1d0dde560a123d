// The game's fonts, one per slot, loaded from content/Fonts on first use.
// A missing or broken font file is logged once; its characters then fall
// back to the other fonts (or come out as missing glyphs).
// On the web the page ships only a first-frame cut of the Latin font
// (Fonts/NotoSans-FirstFrame: the characters of its first texts, with the
// whole font's glyph numbers): a font missing from the content folder is
// downloaded once (fonts/<file> next to the page) and meanwhile draws with its
// cut or as the fallback; when it arrives Version() moves and labels shape again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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
// Drops every loaded font and forgets downloads in flight (tests that swap the content folder).
void Unload();

// The font's file name as served next to the page ("NotoSansCJK-JP.otf").
const char* FileName(FontSlot slot);
// Fetches `fileName` into `destPath`, calling done(ok, error) once, later or at once;
// false when it cannot fetch at all (done is then never called).
using FontFetch = std::function<bool(const std::string& fileName, const std::string& destPath,
                                     std::function<void(bool ok, const std::string& error)> done)>;
// Replaces the platform's download (tests); an empty function restores it.
void SetFetch(FontFetch fetch);
// Starts downloading the fonts `lang` needs that are missing from the content folder.
void Prefetch(TextLanguage lang);
// The whole Latin font is still on its way and `lang` writes letters beyond its first-frame
// cut (French, Russian, ...): the start-up waits for it as for the language's texts.
bool LettersOnTheirWay(TextLanguage lang);
// Font downloads started and not yet arrived.
int Pending();
// The slot's font is on its way (asking starts the download when it is missing).
bool Arriving(FontSlot slot);
// Bumped whenever a downloaded font arrives: text shaped before drew with a fallback.
unsigned Version();
}  // namespace Fonts

}  // namespace sg::text
