// The draw list of every canvas: triangles of images and glyphs in screen
// pixels, split into batches by clip box, sprite and glyph page. A batch holds
// image and text quads together (each vertex says what it samples), so a button
// and its label are one draw. Built without GL so it can be checked headless;
// the GL pass uploads and draws it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/math.h"

namespace sg {

struct UiTexture;

struct UiVertex {
  // Sprite: colour times the batch's sprite; Glyph: colour with the glyph page's coverage
  // as alpha; Plain: the colour alone.
  enum Mode : uint8_t { Sprite, Glyph, Plain };
  float x, y;  // pixels, top-left origin
  float u, v;  // texture coordinates, top-left origin
  uint8_t r, g, b, a;
  uint8_t mode;
};

struct UiBatch {
  const UiTexture* texture = nullptr;  // what its Sprite vertices sample (null: it has none)
  int glyphPage = -1;                  // what its Glyph vertices sample (-1: it has none)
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
