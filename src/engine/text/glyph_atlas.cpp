/*
 * Packs rendered glyphs into square pages, left to right on shelves stacked downwards. Find()
 * answers from its map or renders the glyph, has Place() reserve a rectangle, copies the pixels
 * there and bumps the page's version.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/text/fonts.h"

namespace sg {

GlyphAtlas& GlyphAtlas::Get() {
  static GlyphAtlas atlas;
  return atlas;
}

void GlyphAtlas::Clear() {
  glyphs_.clear();
  pages_.clear();
}

bool GlyphAtlas::Place(int w, int h, int& page, int& x, int& y) {
  constexpr int kPad = 1;  // keeps bilinear sampling from bleeding between glyphs
  if (w + kPad > kPageSize || h + kPad > kPageSize) return false;
  // Only the last page is tried; space left on earlier pages is not revisited.
  for (size_t i = pages_.empty() ? 0 : pages_.size() - 1; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    // At shelfX 1000 a glyph 30 wide needs 1031 columns, over 1024, so a new shelf opens below the
    // tallest glyph of this one.
    if (p.shelfX + w + kPad > kPageSize) {
      p.shelfY += p.shelfH;
      p.shelfX = 0;
      p.shelfH = 0;
    }
    if (p.shelfY + h + kPad <= kPageSize) {
      page = static_cast<int>(i);
      x = p.shelfX;
      y = p.shelfY;
      p.shelfX += w + kPad;
      p.shelfH = std::max(p.shelfH, h + kPad);
      return true;
    }
  }
  Page np;
  np.pixels.assign(static_cast<size_t>(kPageSize) * kPageSize, 0);
  pages_.push_back(std::move(np));
  Page& p = pages_.back();
  page = static_cast<int>(pages_.size() - 1);
  x = 0;
  y = 0;
  p.shelfX = w + kPad;
  p.shelfH = h + kPad;
  return true;
}

const AtlasGlyph& GlyphAtlas::Find(FontSlot font, uint32_t glyph, int pixelSize) {
  // Font in the top 8 bits, size in the next 24, glyph in the low 32: font 1, size 32, glyph 5
  // gives 0x0100002000000005.
  uint64_t key = (static_cast<uint64_t>(font) << 56) | (static_cast<uint64_t>(pixelSize & 0xFFFFFF) << 32) | glyph;
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  AtlasGlyph a;
  static text::GlyphBitmap bm;
  if (text::Fonts::Render(font, glyph, pixelSize, bm) && bm.width > 0 && bm.height > 0) {
    if (Place(bm.width, bm.height, a.page, a.x, a.y)) {
      a.w = bm.width;
      a.h = bm.height;
      a.left = bm.left;
      a.top = bm.top;
      Page& p = pages_[static_cast<size_t>(a.page)];
      for (int row = 0; row < bm.height; ++row)
        std::memcpy(p.pixels.data() + static_cast<size_t>(a.y + row) * kPageSize + a.x,
                    bm.pixels.data() + static_cast<size_t>(row) * bm.width, static_cast<size_t>(bm.width));
      ++p.version;
    } else {
      Log::Warning("Text: glyph too large for the atlas at size " + std::to_string(pixelSize));
      a.page = -1;
    }
  }
  // Failures are stored too, with page -1, so they are not rendered again until Clear(). The
  // returned reference survives later inserts but not Clear().
  return glyphs_.emplace(key, a).first->second;
}

}  // namespace sg
