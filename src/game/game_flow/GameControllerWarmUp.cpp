// Before the title's Play button works, the pool is filled with what a run
// will take from it (blocks of every level, environment pieces, gems, effects),
// a slice of each frame at a time, so no frame of the run builds an instance.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "game/game_flow/GameController.h"
#include "game/game_flow/GameControllerLocal.h"
#include "game/services/HouseAdPresenter.h"
#include "game/ui/GamePopup.h"
#include "game/ui/GameResultPresenter.h"
#include "game/world/BlockController.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GemController.h"
#include "game/world/GameObjectManager.h"

namespace sg {

using namespace game_controller_detail;

namespace {
// The pieces the avatar lands on flash, which gives their renderers materials of their own.
void OwnLandingMaterials(GameObject* root) {
  std::vector<Renderer*> renderers;
  root->GetComponentsInChildren(renderers, true);
  for (Renderer* r : renderers)
    if (r->gameObject()->GetComponent<Collider>()) r->material();
}

// Of a 16.7 ms frame on the title: the rest stays for the title's own work.
constexpr double kWarmSliceSeconds = 0.004;
constexpr int kRoutineChains = 64;
constexpr int kRoutineFramesPerSize = 4;
constexpr std::size_t kRoutineLargestFrame = 1024;
}  // namespace

void GameController::WarmPool(bool* done) {
  // The screens of a run's end are new copies each time, but their designs are read once
  // here rather than from disk in the frame that shows them.
  for (const char* path : {GamePopup::kTwoButtonPath, GamePopup::kOneButtonPath, GameResultPresenter::kPath,
                           HouseAdPresenter::kVideoPath, HouseAdPresenter::kInterstitialPath})
    Resources::Load<Prefab>(path);
  // Routines a run starts (blends, count-ups, delays) find their records and frames waiting.
  Routines::Reserve(kRoutineChains, kRoutineFramesPerSize, kRoutineLargestFrame);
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
      OwnLandingMaterials(block);
    };
    auto counts = blocks->WarmCounts();
    for (auto& [prefab, count] : counts) items.push_back({prefab, count, dress});
    if (BlockController* checkpoints = blockController.get()) checkpoints->AddWarmItems(items, counts);
  }
  if (ObjectScrollController* env = Spawner(environmentController))
    for (auto& [prefab, count] : env->WarmCounts()) items.push_back({prefab, count, {}});
  if (GemController* gems = gameObject()->scene()->FindObjectOfType<GemController>(true))
    gems->AddWarmItems(items, blocks ? blocks->BandRows() : 0);
  // The scene's own pieces of a run (the start ramp, the bonus flight's cloud and bonus
  // blocks) are not from the pool: their flashes and first enable are made ready here too.
  std::vector<GameObject*> pieces{startBlock.get()};
  if (auto* bonus = gameObject()->scene()->FindObjectOfType<BonusBlockController>(true))
    pieces.insert(pieces.end(), {bonus->cloudBlockGo.get(), bonus->bonusBlockGo.get()});
  for (GameObject* piece : pieces)
    if (piece) {
      Physics::Prepare(piece);
      OwnLandingMaterials(piece);
    }
  if (EnvironmentController* env = environmentController.get()) env->PreloadSkies();
  // Gems are handed out without a parent: the scene's root list has room for all of them.
  size_t warmed = 0;
  for (const auto& item : items) warmed += static_cast<size_t>(std::max(0, item.count));
  if (Scene* scene = gameObject()->scene()) scene->ReserveRoots(scene->roots().size() + warmed);
  pool->WarmOverFrames(std::move(items), kWarmSliceSeconds, done);
}

}  // namespace sg
