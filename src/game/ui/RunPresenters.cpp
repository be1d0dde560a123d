#include "game/ui/RunPresenters.h"

#include "engine/resources/component_registry.h"
#include <vector>

#include "engine/scene/game_object.h"
#include "game/game_flow/GameController.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/world/GameObjectManager.h"

namespace sg {

GameObject* MakeResultScreen() {
  GameObject* canvas = Finder::Find("Canvas_Ui");
  GameObjectManager* pool = GameObjectManager::Instance();
  GameObject* screen =
      pool ? pool->CreateGameObject(GameResultPresenter::kPath, canvas ? canvas->transform() : nullptr, false) : nullptr;
  if (!screen) return nullptr;  // the pool has logged the missing path
  std::vector<TweenPlay*> groups;
  screen->GetComponents(groups);
  for (TweenPlay* g : groups) g->isCompleteThenDestroy = false;
  screen->SetActive(false);
  return screen;
}

void ShowResultScreen(GameController& controller, Ref<GameObject>& screen) {
  if (!screen || screen->dying()) screen = MakeResultScreen();
  GameObject* go = screen.get();
  if (!go) {
    controller.GotoTitle();
    return;
  }
  // Still closing from the last run: shown again from the start.
  if (go->activeSelf()) go->SetActive(false);
  go->transform()->SetAsLastSibling();
  go->SetActive(true);
}

}  // namespace sg
