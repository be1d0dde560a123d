// Before the title's Play button works, the pool is filled with what a run
// will take from it (blocks of every level, environment pieces, gems, effects),
// a slice of each frame at a time, so no frame of the run builds an instance.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/game_flow/GameController.h"
#include "game/game_flow/GameControllerLocal.h"
#include "game/services/HouseAdPresenter.h"
#include "game/ui/GamePopup.h"
#include "game/ui/GameResultPresenter.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GemController.h"
#include "game/world/GameObjectManager.h"

namespace sg {

using namespace game_controller_detail;

namespace {
// Of a 16.7 ms frame on the title: the rest stays for the title's own work.
constexpr double kWarmSliceSeconds = 0.004;
constexpr const char* kCheckpointEffect = "effect/Prefab/Fx_Fireworks";

int BandRows(const ObjectScrollController* s) {
  if (!s || !(s->distancePerObject.z > 0)) return 0;
  return static_cast<int>(std::ceil(std::max(0.0f, s->preloadDistance) / s->distancePerObject.z)) + 3;
}
}  // namespace

void GameController::WarmPool(bool* done) {
  // The screens of a run's end are new copies each time, but their designs are read once
  // here rather than from disk in the frame that shows them.
  for (const char* path : {GamePopup::kTwoButtonPath, GamePopup::kOneButtonPath, GameResultPresenter::kPath,
                           HouseAdPresenter::kVideoPath, HouseAdPresenter::kInterstitialPath})
    Resources::Load<Prefab>(path);
  GameObjectManager* pool = GameObjectManager::Instance();
  if (!pool) {
    *done = true;
    return;
  }
  std::vector<GameObjectManager::WarmItem> items;
  ObjectScrollController* blocks = Spawner(blockController);
  if (blocks) {
    // A placed block is dressed and its pieces flash on landing: both give its renderers
    // materials of their own, done here once per instance instead of on its first placement.
    auto dress = [this](GameObject* block) {
      MakeBlockItem(block->transform(), currentBlockLevel, baseBlock_, centerBlock_, outerBlock_);
      // A checkpoint's fireworks are parented to the block.
      block->transform()->ReserveChildren(static_cast<size_t>(block->transform()->childCount()) + 1);
      std::vector<Renderer*> renderers;
      block->GetComponentsInChildren(renderers, true);
      for (Renderer* r : renderers)
        if (r->gameObject()->GetComponent<Collider>()) r->material();
    };
    for (auto& [prefab, count] : blocks->WarmCounts()) items.push_back({prefab, count, dress});
  }
  if (ObjectScrollController* env = Spawner(environmentController))
    for (auto& [prefab, count] : env->WarmCounts()) items.push_back({prefab, count, {}});
  if (GemController* gems = gameObject()->scene()->FindObjectOfType<GemController>(true))
    gems->AddWarmItems(items, BandRows(blocks));
  if (auto fx = Resources::Load<Prefab>(kCheckpointEffect)) items.push_back({fx, 2, {}});
  if (EnvironmentController* env = environmentController.get()) env->PreloadSkies();
  // Gems are handed out without a parent: the scene's root list has room for all of them.
  size_t warmed = 0;
  for (const auto& item : items) warmed += static_cast<size_t>(std::max(0, item.count));
  if (Scene* scene = gameObject()->scene()) scene->ReserveRoots(scene->roots().size() + warmed);
  pool->WarmOverFrames(std::move(items), kWarmSliceSeconds, done);
}

}  // namespace sg
