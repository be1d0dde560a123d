#include "engine/text/fonts.h"

#include <array>
#include <cstring>

#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/text/fonts_local.h"
#include "platform/fetch.h"

namespace sg::text {

namespace {
struct FontState {
  FT_Library ft = nullptr;
  std::array<LoadedFont, static_cast<size_t>(FontSlot::Count)> fonts;
  // The first-frame cuts: drawn while the slot's whole font is on its way.
  std::array<LoadedFont, static_cast<size_t>(FontSlot::Count)> cuts;
  Fonts::FontFetch fetch;  // empty: the platform's download
  int pending = 0;
  unsigned version = 0;
  unsigned generation = 0;  // Unload() moves it; answers to older downloads are dropped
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

std::string LocateFont(FontSlot slot) { return Resources::Locate(Fonts::ResourcePath(slot), {".ttf", ".otf"}); }

// The page's first frame carries only a cut of the Latin font (the characters of its own
// texts, with the whole font's glyph numbers); the whole font follows it.
const char* FirstFrameCutPath(FontSlot slot) {
  return slot == FontSlot::Latin ? "Fonts/NotoSans-FirstFrame" : nullptr;
}

bool Load(FontSlot slot, LoadedFont& f, const std::string& file, const char* path = nullptr) {
  FontState& s = state();
  if (!s.ft && FT_Init_FreeType(&s.ft) != 0) {
    Log::Error("Text: FreeType failed to start");
    return false;
  }
  if (!path) path = Fonts::ResourcePath(slot);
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

// Starts the one download of a font missing from the content folder; false
// when nothing is coming (natively, or no fetch at all).
bool StartFetch(FontSlot slot) {
  FontState& s = state();
  LoadedFont& f = s.fonts[static_cast<size_t>(slot)];
  if (f.fetched || f.tried) return f.fetching;
  f.fetched = true;
  f.fetching = true;
  ++s.pending;
  const std::string name = Fonts::FileName(slot);
  const std::string dest = Resources::Root() + "/Fonts/" + name;
  const unsigned generation = s.generation;
  auto done = [slot, generation, name](bool ok, const std::string& error) {
    FontState& st = state();
    LoadedFont& lf = st.fonts[static_cast<size_t>(slot)];
    if (generation != st.generation || !lf.fetching) return;
    lf.fetching = false;
    --st.pending;
    if (!ok) {
      // Its characters keep drawing with the fallback.
      Log::Error("Text: font download failed: " + name + " (" + error + ")");
      lf.tried = true;
      return;
    }
    ++st.version;
  };
  bool started = s.fetch ? s.fetch(name, dest, done)
                         : platform::FetchFileAsync("fonts/" + name, dest,
                                                    [done](bool ok, const std::string& error) { done(ok, error); });
  if (!started && f.fetching) {
    f.fetching = false;
    --s.pending;
  }
  return f.fetching;
}

// The slot's first-frame cut, loaded on first use; null for a slot without one or when the
// cut is not in the content folder either.
LoadedFont* FirstFrameCut(FontSlot slot) {
  const char* path = FirstFrameCutPath(slot);
  if (!path) return nullptr;
  LoadedFont& c = state().cuts[static_cast<size_t>(slot)];
  if (!c.tried) {
    std::string file = Resources::Locate(path, {".ttf", ".otf"});
    if (!file.empty() && Load(slot, c, file, path)) {
      c.ok = true;
    } else {
      Release(c);
    }
    c.tried = true;
  }
  return c.ok ? &c : nullptr;
}
}  // namespace

LoadedFont* GetFont(FontSlot slot) {
  auto i = static_cast<size_t>(slot);
  if (i >= state().fonts.size()) return nullptr;
  LoadedFont& f = state().fonts[i];
  if (!f.tried) {
    if (f.fetching) return FirstFrameCut(slot);
    std::string file = LocateFont(slot);
    if (file.empty() && !f.fetched) {
      if (StartFetch(slot) || f.tried) return FirstFrameCut(slot);
      file = LocateFont(slot);  // a fetch that answered at once
    }
    if (file.empty())
      if (LoadedFont* cut = FirstFrameCut(slot)) {
        // Nothing more is coming: the cut is the font (its missing glyphs fall back).
        f.tried = true;
        return cut;
      }
    f.tried = true;
    f.ok = Load(slot, f, file);
    if (!f.ok) {
      Release(f);
      f.tried = true;
    }
    // The whole font is here: its cut is not needed any more.
    if (f.ok) {
      Release(state().cuts[i]);
      state().cuts[i].tried = true;
    }
  }
  return f.ok ? &f : FirstFrameCut(slot);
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
  FontState& s = state();
  for (LoadedFont& f : s.fonts) Release(f);
  for (LoadedFont& f : s.cuts) Release(f);
  s.pending = 0;
  ++s.generation;
}

const char* FileName(FontSlot slot) {
  switch (slot) {
    case FontSlot::Latin:
      return "NotoSans-Regular.ttf";
    case FontSlot::Thai:
      return "NotoSansThai-Regular.ttf";
    case FontSlot::Arabic:
      return "NotoSansArabic-Regular.ttf";
    case FontSlot::CjkJP:
      return "NotoSansCJK-JP.otf";
    case FontSlot::CjkKR:
      return "NotoSansCJK-KR.otf";
    case FontSlot::CjkSC:
      return "NotoSansCJK-SC.otf";
    case FontSlot::CjkTC:
      return "NotoSansCJK-TC.otf";
    case FontSlot::Count:
      break;
  }
  return "";
}

void SetFetch(FontFetch fetch) { state().fetch = std::move(fetch); }

// The font a language's own letters need beyond the first frame's; false for English.
bool LanguageFont(TextLanguage lang, FontSlot& slot) {
  switch (lang) {
    case TextLanguage::Japanese:
      slot = FontSlot::CjkJP;
      return true;
    case TextLanguage::Korean:
      slot = FontSlot::CjkKR;
      return true;
    case TextLanguage::ChineseSimplified:
      slot = FontSlot::CjkSC;
      return true;
    case TextLanguage::ChineseTraditional:
      slot = FontSlot::CjkTC;
      return true;
    case TextLanguage::Thai:
      slot = FontSlot::Thai;
      return true;
    case TextLanguage::Arabic:
      slot = FontSlot::Arabic;
      return true;
    case TextLanguage::English:
      return false;  // the page's first frame has its characters
    default:
      slot = FontSlot::Latin;  // the page ships a cut of it: the language's letters follow
      return true;
  }
}

void Prefetch(TextLanguage lang) {
  FontSlot slot;
  if (!LanguageFont(lang, slot)) return;
  const LoadedFont& f = state().fonts[static_cast<size_t>(slot)];
  if (f.tried || f.fetched || !LocateFont(slot).empty()) return;
  StartFetch(slot);
}

bool LettersOnTheirWay(TextLanguage lang) {
  FontSlot slot;
  return LanguageFont(lang, slot) && slot == FontSlot::Latin && state().fonts[static_cast<size_t>(slot)].fetching;
}

int Pending() { return state().pending; }
bool Arriving(FontSlot slot) {
  GetFont(slot);
  auto i = static_cast<size_t>(slot);
  return i < state().fonts.size() && state().fonts[i].fetching;
}
unsigned Version() { return state().version; }

}  // namespace Fonts
}  // namespace sg::text
