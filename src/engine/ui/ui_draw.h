// The draw list of every canvas: triangles of images and glyphs in screen
// pixels, split into batches by texture and clip box. Built without GL so it
// can be checked headless; the GL pass uploads and draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"

namespace sg {

struct UiTexture;

struct UiVertex {
  float x, y;  // pixels, top-left origin
  float u, v;  // texture coordinates, top-left origin
  uint8_t r, g, b, a;
};

struct UiBatch {
  enum class Source : uint8_t { White, Sprite, GlyphPage };
  Source source = Source::White;
  const UiTexture* texture = nullptr;  // Sprite
  int glyphPage = 0;                   // GlyphPage
  bool clip = false;
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;  // pixels, top-left origin
  uint32_t firstIndex = 0, indexCount = 0;
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<UiBatch> batches;
  std::vector<std::shared_ptr<UiTexture>> textures;  // kept alive while drawn
  int screenWidth = 0, screenHeight = 0;
  void Clear();
};

// Walks the active canvases of the current scene in draw order.
void BuildUiDrawList(UiDrawList& out);

}  // namespace sg
