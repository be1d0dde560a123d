/*
 * Finds the nearest ground, turns distance into difficulty, reports checkpoints and raises the
 * block level with its effect. Distance becomes a level through the block spawner's
 * rangePerDifficulty, counted from 1 in GetDifficulty and from 0 in the checkpoint watch.
 * GameContinueStandBy relies on the ground lookup to place a revived player.
 */
#include "game/game_flow/GameController.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/RunPresenters.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/util/BuildConfig.h"
#include "game/player/CameraController.h"
#include "game/world/BlockController.h"
#include "game/world/Block.h"
#include "game/world/BlockDressing.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"

#include "game/game_flow/GameControllerLocal.h"

namespace sg {

using namespace game_controller_detail;

// ---- blocks ------------------------------------------------------------------

void GameController::MakeBlockItem(Transform* tr, int blockLevel, const std::shared_ptr<Material>& baseBlock,
                                   const std::shared_ptr<Material>& centerBlock,
                                   const std::shared_ptr<Material>& outerBlock) {
  // The sg:: prefix is needed: the bare name would find this member and call itself without end.
  sg::MakeBlockItem(tr, blockLevel, baseBlock, centerBlock, outerBlock);
}

void GameController::UpgradeBlockItem() {
  // The level rises first, so it counts even when the effect has no path or fails to load.
  currentBlockLevel += 1;
  if (blockUpgradeEffectPrefab.empty()) return;
  auto prefab = Resources::Load<Prefab>(blockUpgradeEffectPrefab);
  if (!prefab) return;
  GameObject* fx = Instantiate(prefab, blockUpgradeEffectRoot ? blockUpgradeEffectRoot->transform() : nullptr);
  // The effect is removed after 2.1 seconds. Holding a Ref rather than the raw pointer covers the
  // case that it was destroyed earlier.
  if (fx) Extension::DelayAction(this, 2.1f, [ref = Ref<GameObject>(fx)] { Destroy(ref.get()); });
}

GameObject* GameController::GetNeareastGround() const {
  Transform* t = FindNearestGround(minimumRetryDistance);
  return t ? t->gameObject() : nullptr;
}

Vector3 GameController::GetNeareastGroundPositon() const {
  GameObject* g = GetNeareastGround();
  // Uses the same 10 units of height as GameContinueStandBy. With no ground found the result is a
  // default Vector3, so a caller that must tell the difference should use GetNeareastGround.
  return g ? g->transform()->position() + Vector3{0, 10, 0} : Vector3{};
}

int GameController::GetDifficulty(float distance) const {
  ObjectScrollController* s = Spawner(blockController);
  float range = s ? s->rangePerDifficulty : 100.0f;
  // With a range of 100, distance 250 gives floor(2.5) + 1 = 3 and distance 0 gives 1. A distance
  // of -50 gives 0, which the next line raises to 1. The range must not be zero.
  int level = static_cast<int>(std::floor(distance / range)) + 1;
  return level < 1 ? 1 : level;
}

// ---- checkpoints --------------------------------------------------------------

void GameController::WireCheckpoints() {
  // Checkpoint analytics: a continue goes back to the level it left, which is not a new checkpoint.
  checkpointWatch_ = WatchWhileIn(
      {GameState::Ingame},
      [this]() -> int {
        ObjectScrollController* s = Spawner(blockController);
        if (!player || !s) return -1;
        // Zero-based, so one lower than GetDifficulty: z 250 with a range of 100 is level 2 here.
        return static_cast<int>(std::floor(player->transform()->position().z / s->rangePerDifficulty));
      },
      [this](const int& level) {
        // Negative means no player or spawner, or a player still behind z 0; none of these is a
        // checkpoint.
        if (level < 0 || !blockController) return;
        const std::vector<int>& list = blockController->checkpointDifficultyList;
        // The position in the list, not the level, is reported: with 2, 5, 9 in the list, level 5
        // is checkpoint 2. Entries past the tenth are ignored, and a level listed twice is
        // reported once, at its first place.
        for (size_t i = 0; i < list.size() && i < 10; ++i)
          if (list[i] == level) {
            LogController::archieve_checkPoint(static_cast<int>(i) + 1);
            break;
          }
      });
}

}  // namespace sg
