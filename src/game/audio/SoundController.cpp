#include "game/audio/SoundController.h"

#include "engine/resources/component_registry.h"
#include "game/util/Finder.h"

namespace sg {

SG_REGISTER_COMPONENT(SoundController);

SoundController* SoundController::Instance() { return Finder::FindObjectOfType<SoundController>(); }

void SoundController::PlayOneShot(const std::string& id, float) { ++oneShots_[id]; }
void SoundController::Play(const std::string& id, float) { loops_[id] = true; }
void SoundController::Stop(const std::string& id) {
  auto it = loops_.find(id);
  if (it != loops_.end()) it->second = false;
}

int SoundController::OneShotCount(const std::string& id) const {
  auto it = oneShots_.find(id);
  return it == oneShots_.end() ? 0 : it->second;
}

bool SoundController::IsLooping(const std::string& id) const {
  auto it = loops_.find(id);
  return it != loops_.end() && it->second;
}

}  // namespace sg
