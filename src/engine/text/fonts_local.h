// Loaded font faces: FreeType for outlines, HarfBuzz for shaping, both over
// the same bytes.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <string>

#include "engine/text/fonts.h"

namespace sg::text {

struct LoadedFont {
  bool tried = false, ok = false;
  bool fetching = false, fetched = false;  // a download of a missing file: running, started once
  std::string bytes;
  FT_Face face = nullptr;
  hb_blob_t* blob = nullptr;
  hb_face_t* hbFace = nullptr;
  hb_font_t* hbFont = nullptr;  // scaled to units per em
  int unitsPerEm = 1000;
  int ftPixelSize = 0;  // size FT_Set_Pixel_Sizes was last called with
};

// The slot's font, loading it on first use; null when it cannot be loaded.
LoadedFont* GetFont(FontSlot slot);

}  // namespace sg::text
