// Helpers of the game-service layer: null-safe callbacks, text and bytes, the
// host object that survives scene changes and runs the service's delayed
// actions, and the active social platform (the backend the base sign-in,
// score and screens use).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/component.h"

namespace sg {

namespace platform {
class GameServiceBackend;
}

// The host of the service's per-frame work; its object survives scene loads.
class GameServiceBehaviour : public Component {
 public:
  void Awake() override;
  void Update() override;
};

class GameServiceCommon {
 public:
  template <class F, class... A>
  static void SafeInvoke(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
  }
  static std::vector<unsigned char> StringToBytes(const std::string& text);
  static std::string BytesToString(const std::vector<unsigned char>& bytes);

  // Runs `action` one frame later on the host.
  static void DoDealyedAction(std::function<void()> action);
  // Replaces the host: destroys the object of an existing one and makes "GameServiceObj".
  static void MakeGameServiceObject();
  // The host, made when there is none.
  static GameServiceBehaviour* Host();

  // The platform the base requests run on; null until an implementation sets it.
  static platform::GameServiceBackend* Social() { return _social; }
  static void SetSocial(platform::GameServiceBackend* backend) { _social = backend; }

  // The host's frame: delivers the due answers of the active platform and the delayed actions.
  static void Pump();

 private:
  static inline platform::GameServiceBackend* _social = nullptr;
  static inline Ref<GameServiceBehaviour> _gameServiceBehaviour;
  static inline std::vector<std::pair<int, std::function<void()>>> _delayed;  // frame asked, action
};

}  // namespace sg
