// Rendered glyphs packed into pages of one coverage channel. The pages stay
// in memory so the GPU copies can be rebuilt (a lost WebGL context); each
// page carries a version that moves when glyphs are added.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/text_layout.h"

namespace sg {

struct AtlasGlyph {
  int page = -1;                   // -1: nothing to draw (a space, or a glyph that failed)
  int x = 0, y = 0, w = 0, h = 0;  // pixels in the page, top-left origin
  int left = 0, top = 0;           // pen origin to the bitmap's top left (top is up)
};

class GlyphAtlas {
 public:
  static constexpr int kPageSize = 1024;
  static GlyphAtlas& Get();

  // Rasterises the glyph at `pixelSize` on first use.
  const AtlasGlyph& Find(FontSlot font, uint32_t glyph, int pixelSize);

  int pageCount() const { return static_cast<int>(pages_.size()); }
  const uint8_t* pagePixels(int page) const { return pages_[static_cast<size_t>(page)].pixels.data(); }
  unsigned pageVersion(int page) const { return pages_[static_cast<size_t>(page)].version; }
  // Glyphs go on a page's open shelf or below it: rows above the shelf never change again, and
  // rows from pageUsedRows on are still empty. A copy of the page need only take the rows between.
  int pageFinalRows(int page) const { return pages_[static_cast<size_t>(page)].shelfY; }
  int pageUsedRows(int page) const {
    const Page& p = pages_[static_cast<size_t>(page)];
    return p.shelfY + p.shelfH;
  }
  size_t glyphCount() const { return glyphs_.size(); }
  // Forgets every glyph and page (the GL side drops its textures when the page count shrinks).
  void Clear();

 private:
  struct Page {
    std::vector<uint8_t> pixels;
    int shelfX = 0, shelfY = 0, shelfH = 0;
    unsigned version = 1;
  };
  bool Place(int w, int h, int& page, int& x, int& y);
  std::unordered_map<uint64_t, AtlasGlyph> glyphs_;
  std::vector<Page> pages_;
};

}  // namespace sg
