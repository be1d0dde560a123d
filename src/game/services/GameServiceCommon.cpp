/*
 * Keeps one host component whose Update drives Pump, the per-frame step that runs delayed actions,
 * then updates the active platform, then lets the screens watch the sign-in. The queue and the
 * platform pointer are static, so they outlast a replaced host.
 */
#include "game/services/GameServiceCommon.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/services/GameServiceScreens.h"
#include "platform/services/game_service_backend.h"

namespace sg {

SG_REGISTER_COMPONENT(GameServiceBehaviour);

void GameServiceBehaviour::Awake() { gameObject()->DontDestroyOnLoad(); }

void GameServiceBehaviour::Update() { GameServiceCommon::Pump(); }

std::vector<unsigned char> GameServiceCommon::StringToBytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

std::string GameServiceCommon::BytesToString(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void GameServiceCommon::MakeGameServiceObject() {
  if (GameServiceBehaviour* old = _gameServiceBehaviour.get()) DestroyImmediate(old->gameObject());
  _gameServiceBehaviour.Reset();
  if (!Scene::Current()) return;
  GameObject* go = GameObject::Create("GameServiceObj");
  if (go) _gameServiceBehaviour = go->AddComponent<GameServiceBehaviour>();
}

GameServiceBehaviour* GameServiceCommon::Host() {
  if (!_gameServiceBehaviour) MakeGameServiceObject();
  return _gameServiceBehaviour.get();
}

void GameServiceCommon::DoDealyedAction(std::function<void()> action) {
  if (!action) return;
  // Called for its side effect: the queue is emptied by Pump, which the host's Update calls.
  Host();
  // Queued now, run by the host on a later frame.
  _delayed.push_back({Time::frameCount(), std::move(action)});
}

void GameServiceCommon::Pump() {
  if (!_delayed.empty()) {
    const int frame = Time::frameCount();
    std::vector<std::function<void()>> due;
    std::vector<std::pair<int, std::function<void()>>> later;
    for (auto& [asked, f] : _delayed) {
      // An action asked for in frame 10 stays queued through a Pump in frame 10 and runs in frame
      // 11.
      if (asked < frame)
        due.push_back(std::move(f));
      else
        later.push_back({asked, std::move(f)});
    }
    // The queue is swapped before anything runs, so an action that asks for another one appends to
    // _delayed and not to the list being walked.
    _delayed.swap(later);
    for (auto& f : due) f();
  }
  // Real time: answers keep coming while the game is paused, as the platform's would.
  if (platform::GameServiceBackend* social = _social) social->Update(Time::realtimeAsDouble());
  GameServiceScreens::WatchSignIn(_social);
}

}  // namespace sg
