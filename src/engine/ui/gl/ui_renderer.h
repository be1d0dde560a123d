// Draws every canvas over the 3D scene: one streamed vertex buffer of
// batched quads (images and glyphs), scissor boxes for masks. Textures are
// uploaded from their in-memory copies, so after a lost WebGL context every
// GL object is simply made again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.h"

namespace sg {

class GlUiRenderer final : public EngineModule {
 public:
  explicit GlUiRenderer(platform::Backend& backend);
  ~GlUiRenderer() override;
  bool Init(std::string& error);
  void OnPlatformEvent(const platform::PlatformEvent& e) override;
  void Render() override;
  // Draw calls of the last frame.
  int lastBatchCount() const { return lastBatches_; }

 private:
  struct Impl;
  platform::Backend& backend_;
  std::unique_ptr<Impl> impl_;
  int lastBatches_ = 0;
  std::vector<unsigned> scratch_;
};

}  // namespace sg
