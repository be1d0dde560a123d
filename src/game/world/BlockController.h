// Owns the block spawner: dresses checkpoint blocks with their sign and
// fireworks, keeps checkpoints out of the fallback templates, and knows the
// checkpoint levels of the track.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/resources/prefab.h"
#include "engine/scene/object.h"
#include "game/world/GameObjectManager.h"

namespace sg {

class ObjectScrollController;
class GameObject;

class BlockController : public Component {
 public:
  Ref<ObjectScrollController> scrollController;
  // Live checkpoint block -> its fireworks; a flat list, a handful at most.
  std::vector<std::pair<const GameObject*, Ref<GameObject>>> effectDic;
  std::vector<int> checkpointDifficultyList;

  // The fireworks for the checkpoints a run can hold at once, given the spawner's warm
  // counts: every instance of one checkpoint template may be placed within its level.
  void AddWarmItems(std::vector<GameObjectManager::WarmItem>& items,
                    const std::vector<std::pair<std::shared_ptr<Prefab>, int>>& blockCounts);

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void OnBlockCreated(GameObject* block);
  void OnBlockDestroyed(GameObject* block);

  std::shared_ptr<Prefab> fireworks_;  // loaded once: a path lookup per checkpoint would make a string
  std::vector<class AudioSource*> fxSources_;  // reused: checkpoints come all run long
};

// Shows the cloud and bonus blocks beside the avatar after a special pad, and
// hides them at the next contact that is neither a special nor a bonus piece.
class BonusBlockController : public Component {
 public:
  Ref<GameObject> cloudBlockGo;
  Ref<GameObject> bonusBlockGo;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
  void OnPlayerCollisionEnter(const struct Collision& collision);

 private:
  Ref<GameObject> playerCloudPoint_, playerBonusPoint_;
};

}  // namespace sg
