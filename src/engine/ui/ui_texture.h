// A texture for UI sprites, decoded to RGBA in memory; the GL pass uploads it
// (and uploads it again after a lost context).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resources.h"

namespace sg {

struct UiTexture : public Asset {
  static std::vector<std::string> Extensions() { return {".png"}; }
  static std::shared_ptr<UiTexture> LoadFile(const std::string& file, std::string& error);
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // top row first
  // Raised by whoever rewrites rgba (an animation); the renderer uploads it again.
  uint64_t version = 0;
};

}  // namespace sg
