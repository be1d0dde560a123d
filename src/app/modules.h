// The engine modules every entry point runs: physics, input, audio and, with
// a window, the renderers. One place so the three targets stay alike.
#pragma once

#include <memory>
#include <vector>

#include "engine/app/engine.h"

namespace sg::app {

class Modules {
 public:
  // Creates and attaches the modules; false with a message when a window module cannot start.
  bool Attach(Engine& engine, std::string& error);
  void Detach(Engine& engine);
  // The attached module of type T, if any (tests drive input through it).
  template <class T>
  T* Get() const {
    for (auto& m : owned_)
      if (auto* t = dynamic_cast<T*>(m.get())) return t;
    return nullptr;
  }

 private:
  std::vector<std::unique_ptr<EngineModule>> owned_;
};

}  // namespace sg::app
