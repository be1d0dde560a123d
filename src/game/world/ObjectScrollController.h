// Keeps a band of pooled objects ahead of a target moving along +z: rows at a
// fixed spacing from a start offset up to `preloadDistance` ahead, handed back
// once they fall one spacing behind. Each row's template is picked by the
// row's difficulty level from the digit range in the template names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/math/math.h"
#include "engine/resources/prefab.h"
#include "engine/scene/component.h"

namespace sg {

class GameObjectManager;

class ObjectScrollController : public Component {
 public:
  using PrefabArray = std::vector<std::shared_ptr<Prefab>>;

  // Candidates for a level no template is tagged for.
  std::function<PrefabArray(const PrefabArray&)> CustomRandomPrefab;

  Ref<GameObjectManager> gameObjectManager;  // the scene's pool when unset
  Ref<GameObject> target;
  float createChance = 1;
  float rangePerDifficulty = 100;
  int maxDifficulty = 0;
  int currentDifficulty = -1;
  Ref<GameObject> installRoot;
  Vector3 startOffsetPosition;
  Vector3 distancePerObject{0, -12, 18};
  float preloadDistance = 30;
  bool randomSelection = true;
  std::string prefabDirectoryPath = "Prefabs_Ingame/BlockInGame";
  PrefabArray prefabList;

  Event<GameObject*> onCreate;
  Event<GameObject*> onDestroy;

  int CurrentTargetDifficulty() const { return currentTargetDifficulty_; }
  const PrefabArray& PrefabList() const { return prefabList; }
  const std::vector<Ref<GameObject>>& InstallList() const { return installList_; }
  const PrefabArray& CurrentDifficultyPrefabList() const { return currentDifficultyPrefabList_; }
  float CurrentPosition() const { return currentPosition_; }
  Vector3 AccumulatePosition() const { return accumulatePosition_; }

  void UpdateScroll();
  void Reset();
  void ClearInstallList();
  void ClearPrefabList() { prefabList.clear(); }
  std::shared_ptr<Prefab> SelectPrefab();
  int GetDifficulty(float distance) const;
  // How many instances of each template a run can hold at once: enough that every row
  // of the band finds a waiting one among its level's candidates (for warming the pool).
  std::vector<std::pair<std::shared_ptr<Prefab>, int>> WarmCounts();
  // Rows from one spacing behind the target to the end of the band, and the one placed in
  // the frame before the last goes back: the most a run holds placed at once (0 without spacing).
  int BandRows() const;

  void Awake() override;
  void Update() override { UpdateScroll(); }
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  GameObjectManager* Pool();
  void SelectCandidates(int level);
  const std::vector<int>& LevelsOf(size_t index);
  void PlaceRow();

  int currentTargetDifficulty_ = 1;
  int currentDifficultyPrefabIndex_ = 0;
  PrefabArray currentDifficultyPrefabList_;
  float currentPosition_ = 0;
  Vector3 accumulatePosition_;
  std::vector<Ref<GameObject>> installList_;
  bool reportedBadSpacing_ = false;
  // Digit ranges of prefabList's names, parsed once per template.
  PrefabArray levelKeys_;  // held, so a key address cannot be reused by another template
  std::vector<std::vector<int>> levels_;
};

}  // namespace sg
