// The window's view of the running loop until the scene renderer draws it:
// a clear colour that drifts with game time and a turning triangle, so a
// frozen loop is visible at a glance.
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
