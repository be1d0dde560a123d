// The window's view of the running loop until the scene renderer draws it:
// a clear colour that drifts with game time and a turning triangle, so a
// frozen loop is visible at a glance. Also writes screenshots.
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
  // Reads the back buffer of the last frame into a PNG.
  bool WriteScreenshot(const std::string& path, std::string& error);
  const std::string& rendererName() const { return renderer_; }

 private:
  void Draw(int w, int h);
  platform::Backend& backend_;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int angleLoc_ = -1, aspectLoc_ = -1;
  std::string renderer_;
};

}  // namespace sg
