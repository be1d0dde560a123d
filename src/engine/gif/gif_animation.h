// Animated GIFs decoded into whole RGBA frames (each frame composited over the
// ones before it, with the file's disposal methods applied), with per-frame
// delays. Small animations (icons) only: the decoded size is capped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/resources.h"

namespace sg {

struct GifFrame {
  std::vector<uint8_t> rgba;  // width * height * 4, rows from the top
  float delay = 0.1f;         // seconds this frame stays
};

class GifAnimation : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".gif"}; }
  static std::shared_ptr<GifAnimation> LoadFile(const std::string& file, std::string& error);
  static std::shared_ptr<GifAnimation> Decode(const uint8_t* data, size_t size, std::string& error);

  // Frames shorter than this (0 included) play at kDefaultDelay, as browsers show them.
  static constexpr float kMinDelay = 0.02f, kDefaultDelay = 0.1f;
  static constexpr size_t kMaxDecodedBytes = 64u << 20;

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<GifFrame>& frames() const { return frames_; }
  float duration() const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<GifFrame> frames_;
};

}  // namespace sg
