// Gems on the decks of new track blocks, the magnet that draws them to the
// avatar, and the pick-up that counts them into the run and the wallet.
#pragma once

#include <memory>
#include <vector>

#include "engine/math/math.h"
#include "engine/resources/prefab.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/world/GameObjectManager.h"

namespace sg {

class GameObjectManager;
class GameController;
class ObjectScrollController;
class Rigidbody;

class GemController : public Component {
 public:
  using PrefabArray = std::vector<std::shared_ptr<Prefab>>;

  Ref<GameObjectManager> gameObjectManager;  // the scene's pool when unset
  float startOffset = 100;
  PrefabArray prefabList;
  PrefabArray currentPrefabList;
  // A gem lying on the track and the block it was placed with.
  struct InstalledGem {
    Ref<GameObject> gem;
    int owner = 0;  // instance id of the block
  };
  std::vector<InstalledGem> installGems;
  std::vector<Ref<GameObject>> playerGems;
  std::shared_ptr<Prefab> gemPrefab;
  int currentDifficulty = 0;

  // Peers, found at creation (or before the first step) when the scene leaves them unset.
  Ref<GameController> gameController;
  Ref<ObjectScrollController> blockSpawner;
  Ref<GameObject> avatar;
  Ref<Rigidbody> avatarBody;

  static constexpr const char* kGemPath = "Prefabs_Ingame/Jewelry/yellow_gem";
  static constexpr const char* kGetEffectPath = "effect/Prefab/FX_gem_get";
  static constexpr const char* kLayoutFolder = "Prefabs_Ingame/Jewelry";
  static constexpr double kGetEffectSeconds = 3.0;

  // The spawner's listeners; public so a test can hand them a block.
  void OnBlockCreated(GameObject* block);
  void OnBlockDestroyed(GameObject* block);
  // One magnet step of `dt` seconds (catch, then pull); runs each physics step in a run.
  void MagnetStep(float dt);

  // The pool's instances a run can want at once (gems of `rows` blocks, pick-up effects).
  void AddWarmItems(std::vector<GameObjectManager::WarmItem>& items, int rows);

  // Authoring aid: fills prefabList from the layout folder (names with a digit range only).
  void SetupInspector();

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  struct Slot {
    Vector3 position;  // relative to the layout's origin
    Quaternion rotation;
    Vector3 scale = Vector3::one();
  };
  struct Layout {
    std::shared_ptr<Prefab> prefab;
    std::vector<int> levels;  // sorted
    std::vector<Slot> slots;
  };

  void Wire();
  GameObjectManager* Pool();
  void SelectLayouts(int level);
  const Layout* LayoutOf(const Prefab* prefab);
  void RebuildLayouts();
  void Arrive(GameObject* gem);
  void HandBackEffects();

  struct PendingEffect {
    Ref<GameObject> fx;
    double due;  // game time
  };
  std::vector<PendingEffect> pendingEffects_;
  std::shared_ptr<Prefab> getEffectPrefab_;

  bool wired_ = false;
  std::vector<Layout> layouts_;
  PrefabArray layoutKeys_;  // prefabList as the layouts were parsed from it
};

}  // namespace sg
