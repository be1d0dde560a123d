// What the window shows while no camera draws: a clear colour that drifts
// with game time and a turning triangle, so a frozen loop is visible at a
// glance. The scene renderer falls back to it.
#pragma once

#include <memory>
#include <string>

#include "engine/app/engine.h"

namespace sg {

class GlFrameView final : public EngineModule {
 public:
  explicit GlFrameView(platform::Backend& backend);
  ~GlFrameView() override;
  bool Init(std::string& error);
  void Render() override;
  const std::string& rendererName() const { return renderer_; }
  // The context that owned the names is gone: drop them without deleting.
  void ForgetGpuObjects() { program_ = vao_ = vbo_ = 0; }

 private:
  void Draw(int w, int h);
  platform::Backend& backend_;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int angleLoc_ = -1, aspectLoc_ = -1;
  std::string renderer_;
};

// Reads the finished back buffer (call before it is presented) into a PNG.
bool WriteScreenshot(platform::Backend& backend, const std::string& path, std::string& error);

}  // namespace sg
