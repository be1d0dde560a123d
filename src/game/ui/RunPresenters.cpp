/*
 * Opens the result screen at the end of a run through the object pool, or returns to the title.
 */
#include "game/ui/RunPresenters.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "game/game_flow/GameController.h"
#include "game/util/Finder.h"
#include "game/world/GameObjectManager.h"

namespace sg {


void ShowResultScreen(GameController& controller) {
  GameObject* canvas = Finder::Find("Canvas_Ui");
  GameObjectManager* pool = GameObjectManager::Instance();
  GameObject* screen =
      pool ? pool->CreateGameObject(GameResultPresenter::kPath, canvas ? canvas->transform() : nullptr, false) : nullptr;
  // Reached without a pool too; otherwise the player would have no screen to leave the run from.
  if (!screen) controller.GotoTitle();  // the pool has logged the missing path
}

}  // namespace sg
