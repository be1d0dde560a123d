// The scene renderer: every enabled camera by depth draws the sky box, the
// opaque meshes (one instanced draw per run of one program, mesh and texture:
// see mesh_batches.h), the transparent ones back to front, then the particles
// (one instanced draw per system). GL objects are made on first use from the CPU-side assets, so
// a lost context is survived by forgetting them and building them again.
#pragma once

#include <memory>
#include <string>

#include "engine/app/engine.h"

namespace sg {

struct RenderFrameStats {
  int drawCalls = 0;
  int cameras = 0;
  int meshesDrawn = 0;
  int particlesDrawn = 0;
  int programSwitches = 0;
  int textureUploads = 0;
  int meshUploads = 0;
  // What the mesh lists sent besides draws (texture and vertex array binds, instance
  // uploads): each is a call the page pays for.
  int textureBinds = 0;
  int vertexArrayBinds = 0;
  int instanceUploads = 0;  // one per instanced draw: its batch's matrices and colours
};

class GlSceneRenderer final : public EngineModule {
 public:
  explicit GlSceneRenderer(platform::Backend& backend);
  ~GlSceneRenderer() override;
  bool Init(std::string& error);

  void OnPlatformEvent(const platform::PlatformEvent& e) override;
  void Render() override;

  const RenderFrameStats& lastFrame() const;
  const std::string& rendererName() const;
  bool contextLost() const;
  // What a lost and restored context does, for checks on a live window.
  void ForgetGpuObjects();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace sg
