#include "app/modules.h"

#ifdef SKYGLIDE_WINDOW
#include "engine/render/gl/frame_view.h"
#endif

namespace sg::app {

bool Modules::Attach(Engine& engine, std::string& error) {
  // Each subsystem adds its module here, in frame order.
#ifdef SKYGLIDE_WINDOW
  if (engine.backend().HasWindow()) {
    auto view = std::make_unique<GlFrameView>(engine.backend());
    if (!view->Init(error)) return false;
    owned_.push_back(std::move(view));
  }
#else
  (void)error;
#endif
  for (auto& m : owned_) engine.AddModule(m.get());
  return true;
}

void Modules::Detach(Engine& engine) {
  for (auto& m : owned_) engine.RemoveModule(m.get());
  owned_.clear();
}

}  // namespace sg::app
