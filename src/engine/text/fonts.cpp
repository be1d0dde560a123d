#include "engine/text/fonts.h"

#include <array>
#include <cstring>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/text/fonts_local.h"

namespace sg::text {

namespace {
struct FontState {
  FT_Library ft = nullptr;
  std::array<LoadedFont, static_cast<size_t>(FontSlot::Count)> fonts;
};
FontState& state() {
  static FontState s;
  return s;
}

void Release(LoadedFont& f) {
  if (f.hbFont) hb_font_destroy(f.hbFont);
  if (f.hbFace) hb_face_destroy(f.hbFace);
  if (f.blob) hb_blob_destroy(f.blob);
  if (f.face) FT_Done_Face(f.face);
  f = LoadedFont{};
}

bool Load(FontSlot slot, LoadedFont& f) {
  FontState& s = state();
  if (!s.ft && FT_Init_FreeType(&s.ft) != 0) {
    Log::Error("Text: FreeType failed to start");
    return false;
  }
  const char* path = Fonts::ResourcePath(slot);
  std::string file = Resources::Locate(path, {".ttf", ".otf"});
  if (file.empty()) {
    Log::Error(std::string("Text: font not found: ") + path + " (run tools/fonts/subset_fonts.py)");
    return false;
  }
  std::string error;
  auto bytes = Resources::ReadWholeFile(file, error);
  if (!bytes) {
    Log::Error("Text: cannot read font " + file + ": " + error);
    return false;
  }
  f.bytes = std::move(*bytes);
  if (FT_New_Memory_Face(s.ft, reinterpret_cast<const FT_Byte*>(f.bytes.data()), static_cast<FT_Long>(f.bytes.size()),
                         0, &f.face) != 0) {
    Log::Error("Text: not a font file: " + file);
    f.face = nullptr;
    return false;
  }
  f.blob =
      hb_blob_create(f.bytes.data(), static_cast<unsigned>(f.bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  f.hbFace = hb_face_create(f.blob, 0);
  f.hbFont = hb_font_create(f.hbFace);
  f.unitsPerEm = static_cast<int>(hb_face_get_upem(f.hbFace));
  if (f.unitsPerEm <= 0) f.unitsPerEm = 1000;
  hb_font_set_scale(f.hbFont, f.unitsPerEm, f.unitsPerEm);
  return true;
}
}  // namespace

LoadedFont* GetFont(FontSlot slot) {
  auto i = static_cast<size_t>(slot);
  if (i >= state().fonts.size()) return nullptr;
  LoadedFont& f = state().fonts[i];
  if (!f.tried) {
    f.tried = true;
    f.ok = Load(slot, f);
    if (!f.ok) {
      Release(f);
      f.tried = true;
    }
  }
  return f.ok ? &f : nullptr;
}

namespace Fonts {

const char* ResourcePath(FontSlot slot) {
  switch (slot) {
    case FontSlot::Latin:
      return "Fonts/NotoSans-Regular";
    case FontSlot::Thai:
      return "Fonts/NotoSansThai-Regular";
    case FontSlot::Arabic:
      return "Fonts/NotoSansArabic-Regular";
    case FontSlot::CjkJP:
      return "Fonts/NotoSansCJK-JP";
    case FontSlot::CjkKR:
      return "Fonts/NotoSansCJK-KR";
    case FontSlot::CjkSC:
      return "Fonts/NotoSansCJK-SC";
    case FontSlot::CjkTC:
      return "Fonts/NotoSansCJK-TC";
    case FontSlot::Count:
      break;
  }
  return "";
}

bool Available(FontSlot slot) { return GetFont(slot) != nullptr; }

uint32_t GlyphIndex(FontSlot slot, char32_t c) {
  LoadedFont* f = GetFont(slot);
  if (!f) return 0;
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(f->hbFont, c, &g) ? g : 0;
}

FontMetrics Metrics(FontSlot slot) {
  LoadedFont* f = GetFont(slot);
  if (!f) return {1.069f, -0.293f, 1.362f};
  float em = static_cast<float>(f->face->units_per_EM ? f->face->units_per_EM : 1000);
  return {f->face->ascender / em, f->face->descender / em, f->face->height / em};
}

bool Render(FontSlot slot, uint32_t glyph, int pixelSize, GlyphBitmap& out) {
  out = GlyphBitmap{};
  LoadedFont* f = GetFont(slot);
  if (!f || pixelSize <= 0) return false;
  if (f->ftPixelSize != pixelSize) {
    if (FT_Set_Pixel_Sizes(f->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    f->ftPixelSize = pixelSize;
  }
  // Unhinted outlines keep the shaper's advances and the rasterised shapes in step.
  if (FT_Load_Glyph(f->face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
  FT_GlyphSlot g = f->face->glyph;
  const FT_Bitmap& bm = g->bitmap;
  out.width = static_cast<int>(bm.width);
  out.height = static_cast<int>(bm.rows);
  out.left = g->bitmap_left;
  out.top = g->bitmap_top;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  for (int y = 0; y < out.height; ++y)
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * out.width,
                bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(out.width));
  return true;
}

void Unload() {
  for (LoadedFont& f : state().fonts) Release(f);
}

}  // namespace Fonts
}  // namespace sg::text
