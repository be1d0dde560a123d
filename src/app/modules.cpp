#include "app/modules.h"

#include "engine/app/services_module.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/event_system.h"
#include "platform/audio.h"

#ifdef SKYGLIDE_WINDOW
#include "engine/render/gl/scene_renderer.h"
#include "engine/ui/gl/ui_renderer.h"
#endif

namespace sg::app {

bool Modules::Attach(Engine& engine, std::string& error) {
  // Each subsystem adds its module here, in frame order.
  // Input first: its state is ready before any module or fixed step reads it.
  owned_.push_back(std::make_unique<InputModule>());
  // The outside services' answers arrive before any component hook of the frame.
  owned_.push_back(std::make_unique<ServicesModule>());
  {
    std::unique_ptr<platform::AudioDevice> device;
#ifdef SKYGLIDE_WINDOW
#ifdef __EMSCRIPTEN__
    if (engine.backend().HasWindow()) device = platform::CreateWebAudioDevice();
#else
    if (engine.backend().HasWindow()) device = platform::CreateSdlAudioDevice();
#endif
#endif
    auto audio = std::make_unique<AudioModule>(std::move(device));  // null device when headless
    audio->Init();
    owned_.push_back(std::move(audio));
  }
  owned_.push_back(std::make_unique<PhysicsWorld>());
  // Presses and drags for the UI, from Input's primary pointer (so input scripts press buttons too).
  owned_.push_back(std::make_unique<EventSystem>(true));
#ifdef SKYGLIDE_WINDOW
  if (engine.backend().HasWindow()) {
    auto scene = std::make_unique<GlSceneRenderer>(engine.backend());
    if (!scene->Init(error)) return false;
    owned_.push_back(std::move(scene));
    // The UI draws last, over the scene.
    auto ui = std::make_unique<GlUiRenderer>(engine.backend());
    if (!ui->Init(error)) return false;
    owned_.push_back(std::move(ui));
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
