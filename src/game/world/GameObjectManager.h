// The scene-wide pool of objects made from templates. Everything that comes
// and goes often (blocks, gems, effects, avatar models, popups) is handed out
// from and handed back to it, so instances are reused instead of rebuilt.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/resources/prefab.h"
#include "engine/time/routine.h"
#include "game/util/Singleton.h"

namespace sg {

class GameObjectManager : public MonoSingleton<GameObjectManager> {
 public:
  // Figures for benchmarks and soak runs; cheap to read.
  struct Figures {
    long long made = 0;  // instances ever made by the pool (pooled and unpooled)
    int free = 0;        // instances waiting in free lists or made ahead (live ones)
    int handedOut = 0;   // recorded hand-outs whose instance is still alive
  };

  // Instances a run will want, made before it starts (see WarmOverFrames).
  struct WarmItem {
    std::shared_ptr<Prefab> prefab;
    int count = 0;  // instances of the template that should exist, waiting or handed out
    // The first-use work a hand-out would otherwise do (own materials...), on each new instance.
    std::function<void(GameObject*)> prepare;
  };

  GameObjectManager() = default;
  ~GameObjectManager() override;

  void CreateCache(const std::string& prefabPath, int cacheCount);
  void CreateCache(const std::shared_ptr<Prefab>& prefab, int cacheCount);

  // A live instance of the template under `parent` with the template's local
  // placement, or null (logged). Without applyCache the copy is not recorded
  // and a hand-back destroys it.
  GameObject* CreateGameObject(const std::string& prefabPath, Transform* parent, bool applyCache = true);
  GameObject* CreateGameObject(const std::shared_ptr<Prefab>& prefab, Transform* parent, bool applyCache = true);

  // Hands an object back (the name is spelled so throughout the game).
  void DestoyGameObject(GameObject* go);
  // The same after `delay` seconds of game time; stops if the pool goes away.
  void DestoyGameObject(GameObject* go, float delay);

  void ReleaseCache();
  void ReleaseCache(const std::shared_ptr<Prefab>& prefab);

  // Makes one waiting instance of the item when fewer than its count exist; true if it made one.
  bool WarmOne(const WarmItem& item);
  // Makes every item's instances, spending at most `budgetSeconds` of each frame (at least
  // one instance a frame; on the fixed clock of headless runs, kWarmPerFixedClockFrame
  // instances a frame), and sets *done at the end. Runs on the pool: it stops with it.
  static constexpr int kWarmPerFixedClockFrame = 64;
  void WarmOverFrames(std::vector<WarmItem> items, double budgetSeconds, bool* done);

  bool HasCache(const std::shared_ptr<Prefab>& prefab) const;
  int GetCacheCount(const std::shared_ptr<Prefab>& prefab) const;
  int GetActiveGameObjectCount(const std::shared_ptr<Prefab>& prefab) const;
  // Appends every free instance (list by list, in the order the lists were
  // made), then every handed-out one.
  void All(std::vector<GameObject*>& result) const;

  Figures GetFigures() const;

  void OnDestroy() override;

 private:
  struct Placement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
  };
  struct CacheEntry {
    std::shared_ptr<Prefab> prefab;
    std::vector<Ref<GameObject>> freeList;
    // Copies made ahead by warming, not yet counted as made: CreateCache takes them
    // before building new ones, so the free list (and the spawner's preference for
    // templates with waiting instances) is exactly as without warming.
    std::vector<Ref<GameObject>> reserve;
    bool opened = false;  // CreateCache has run for it (HasCache)
    Placement local;
  };
  // Kept sorted by instance id: lookups by binary search and no node
  // allocation per hand-out once the vector has grown to the peak.
  struct ActiveRecord {
    int id;
    Ref<GameObject> go;
    std::shared_ptr<Prefab> prefab;
    Placement local;
  };

  CacheEntry* FindCache(const Prefab* prefab) const;
  CacheEntry& EnsureCache(const std::shared_ptr<Prefab>& prefab);
  GameObject* PopFree(CacheEntry& entry);
  void Record(GameObject* go, const CacheEntry& entry);
  std::vector<ActiveRecord>::iterator FindRecord(int id);
  bool IsParkedFree(GameObject* go) const;
  void Place(GameObject* go, Transform* parent, const Placement& local);
  static Placement ReadPlacement(const Prefab& prefab);
  Routine DelayedHandBack(Ref<GameObject> go, float delay);
  Routine WarmRoutine(std::vector<WarmItem> items, double budgetSeconds, bool* done);

  std::vector<std::unique_ptr<CacheEntry>> cacheDic_;
  std::vector<ActiveRecord> activeObjectDic_;
  long long made_ = 0;
};

}  // namespace sg
