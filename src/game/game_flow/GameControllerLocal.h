// Small helpers shared by the files of GameController.
#pragma once

#include <string_view>

#include "engine/scene/game_object.h"
#include "game/util/Finder.h"
#include "game/world/BlockController.h"
#include "game/world/EnvironmentController.h"
#include "game/world/ObjectScrollController.h"

namespace sg::game_controller_detail {

// A path that finds nothing is skipped in silence, so a caller may name a panel the scene lacks.
inline void Activate(std::string_view path, bool on) {
  if (GameObject* go = Finder::Find(path)) go->SetActive(on);
}
// Null if either the controller or its scroll controller is gone, so callers need to test just one
// pointer.
inline ObjectScrollController* Spawner(const Ref<BlockController>& b) { return b ? b->scrollController.get() : nullptr; }
inline ObjectScrollController* Spawner(const Ref<EnvironmentController>& e) {
  return e ? e->scrollController.get() : nullptr;
}

}  // namespace sg::game_controller_detail
