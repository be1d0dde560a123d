/*
 * Keeps instances of prefabs alive between uses, with one entry per prefab. A hand-out pops an
 * instance from the entry's free list, records it under its instance id, places it and activates
 * it; a hand-back looks the record up, parks the instance inactive under the pool and returns it
 * to that list. Warming runs ahead of this over several frames and fills a separate reserve, which
 * CreateCache drains before it instantiates. Records stay sorted by id, because lookup and
 * insertion both rely on binary search.
 */
#include "game/world/GameObjectManager.h"

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/util/Format.h"

namespace sg {

SG_REGISTER_COMPONENT(GameObjectManager);

namespace {
constexpr const char* kNoMoreObjects =
    "더이상 사용가능한 오브젝트가 없습니다. 이미 cache로 생성된 오브젝트를 모두 사용하였습니다. "
    "CreateCache()함수를 이용하여 cache를 더 생성해야합니다.";
}  // namespace

GameObjectManager::~GameObjectManager() = default;

// Fields are read in the order position, rotation, scale, each assigned as soon as it is parsed. A
// throw at the rotation therefore keeps the position already read and leaves rotation and scale at
// their defaults.
GameObjectManager::Placement GameObjectManager::ReadPlacement(const Prefab& prefab) {
  Placement p;
  const nlohmann::json& j = prefab.json();
  if (!j.is_object() || !j.contains("transform")) return p;
  const nlohmann::json& t = j["transform"];
  try {
    if (t.contains("position")) p.position = FieldReader::ToVector3(t["position"]);
    if (t.contains("rotation")) p.rotation = FieldReader::ToRotation(t["rotation"]);
    if (t.contains("scale")) {
      const nlohmann::json& s = t["scale"];
      // A plain number means uniform scale: 2 becomes (2, 2, 2).
      p.scale = s.is_number() ? Vector3::one() * s.get<float>() : FieldReader::ToVector3(s);
    }
  } catch (const std::exception&) {
    // The prefab builder already warned about this transform; keep the defaults.
  }
  return p;
}

// Matches by pointer identity, not by path or name, so two separate Prefab objects with equal
// content get separate entries.
GameObjectManager::CacheEntry* GameObjectManager::FindCache(const Prefab* prefab) const {
  for (const auto& e : cacheDic_)
    if (e->prefab.get() == prefab) return e.get();
  return nullptr;
}

// The entry sits behind a unique_ptr, so the returned reference survives later growth of
// cacheDic_. A new entry starts with opened false: warming can create one without HasCache
// reporting a cache.
GameObjectManager::CacheEntry& GameObjectManager::EnsureCache(const std::shared_ptr<Prefab>& prefab) {
  if (CacheEntry* e = FindCache(prefab.get())) return *e;
  auto entry = std::make_unique<CacheEntry>();
  entry->prefab = prefab;
  entry->local = ReadPlacement(*prefab);
  entry->freeList.reserve(4);
  cacheDic_.push_back(std::move(entry));
  return *cacheDic_.back();
}

void GameObjectManager::CreateCache(const std::string& prefabPath, int cacheCount) {
  if (cacheCount <= 0) return;
  CreateCache(Resources::Load<Prefab>(prefabPath), cacheCount);
}

// Adds cacheCount instances to the free list, from the reserve first. With a count of 3 and 2 live
// instances in reserve, both move over and one is instantiated. A failed instantiation is skipped,
// so the list can gain fewer than asked.
void GameObjectManager::CreateCache(const std::shared_ptr<Prefab>& prefab, int cacheCount) {
  if (cacheCount <= 0 || !prefab) return;
  CacheEntry& entry = EnsureCache(prefab);
  entry.opened = true;
  for (int i = 0; i < cacheCount; ++i) {
    GameObject* go = nullptr;
    while (!go && !entry.reserve.empty()) {
      go = entry.reserve.back().get();
      entry.reserve.pop_back();
      if (go && go->dying()) go = nullptr;
    }
    if (!go) {
      go = Instantiate(prefab, transform());
      if (!go) continue;
      // Only fresh instances are counted here; WarmOne counted those from the reserve when it made
      // them.
      ++made_;
      go->SetActive(false);
    }
    entry.freeList.push_back(go);
  }
}

// Takes from the back, so the instance handed back last is reused first. Null means the list held
// nothing usable and is now empty.
GameObject* GameObjectManager::PopFree(CacheEntry& entry) {
  // Instances destroyed by someone else while parked are skipped.
  while (!entry.freeList.empty()) {
    GameObject* go = entry.freeList.back().get();
    entry.freeList.pop_back();
    if (go && !go->dying()) return go;
  }
  return nullptr;
}

// lower_bound yields the first record whose id is not below the key, which may belong to another
// instance, hence the equality test. An unknown id gives end().
std::vector<GameObjectManager::ActiveRecord>::iterator GameObjectManager::FindRecord(int id) {
  auto it = std::lower_bound(activeObjectDic_.begin(), activeObjectDic_.end(), id,
                             [](const ActiveRecord& r, int key) { return r.id < key; });
  return (it != activeObjectDic_.end() && it->id == id) ? it : activeObjectDic_.end();
}

void GameObjectManager::Record(GameObject* go, const CacheEntry& entry) {
  // Records of instances destroyed while handed out are dropped before the
  // vector would grow, so they cannot pile up.
  if (activeObjectDic_.size() == activeObjectDic_.capacity()) {
    std::erase_if(activeObjectDic_, [](const ActiveRecord& r) { return !r.go; });
    // Pruning may have made enough room. With 16 of 16 used and 3 dead, 13 remain and nothing
    // grows; with all 16 alive the capacity becomes 32. The very first record reserves 16.
    if (activeObjectDic_.size() == activeObjectDic_.capacity())
      activeObjectDic_.reserve(std::max<size_t>(16, activeObjectDic_.capacity() * 2));
  }
  int id = go->GetInstanceID();
  // Searched only after the pruning and reserve above, as either would invalidate the iterator.
  // Inserting at this position keeps the ids sorted.
  auto it = std::lower_bound(activeObjectDic_.begin(), activeObjectDic_.end(), id,
                             [](const ActiveRecord& r, int key) { return r.id < key; });
  activeObjectDic_.insert(it, ActiveRecord{id, go, entry.prefab, entry.local});
}

// A reused instance still carries the transform of its last use, so all three local values are
// written again once the new parent is set.
void GameObjectManager::Place(GameObject* go, Transform* parent, const Placement& local) {
  Transform* t = go->transform();
  t->SetParent(parent, false);
  t->SetLocalPosition(local.position);
  t->SetLocalRotation(local.rotation);
  t->SetLocalScale(local.scale);
}

GameObject* GameObjectManager::CreateGameObject(const std::string& prefabPath, Transform* parent, bool applyCache) {
  auto prefab = Resources::Load<Prefab>(prefabPath);
  // A scene is treated like a missing prefab: the overload below receives null, logs once more and
  // returns null.
  if (prefab && prefab->isScene()) prefab.reset();
  if (!prefab) Log::Error(Format("프리팹이 없습니다. {0}", prefabPath));
  return CreateGameObject(prefab, parent, applyCache);
}

GameObject* GameObjectManager::CreateGameObject(const std::shared_ptr<Prefab>& prefab, Transform* parent,
                                                bool applyCache) {
  if (!prefab) {
    Log::Error("프리팹이 null입니다.");
    return nullptr;
  }
  GameObject* go = nullptr;
  if (applyCache) {
    // The first request opens the cache with one instance; later ones add one only when the free
    // list runs dry. The error below is thus reached only if that attempt also yields nothing.
    if (!HasCache(prefab)) CreateCache(prefab, 1);
    CacheEntry* entry = FindCache(prefab.get());
    if (entry) go = PopFree(*entry);
    if (!go && entry) {
      CreateCache(prefab, 1);
      go = PopFree(*entry);
    }
    if (!go) {
      Log::Error(kNoMoreObjects);
      return nullptr;
    }
    Record(go, *entry);
    Place(go, parent, entry->local);
  } else {
    go = Instantiate(prefab, transform());
    if (!go) return nullptr;
    ++made_;
    Place(go, parent, ReadPlacement(*prefab));
  }
  // Activated last, so the object already has its parent and placement when it becomes active.
  go->SetActive(true);
  return go;
}

// The cheap parent and active tests come first, since the scan walks the free list of every entry.
bool GameObjectManager::IsParkedFree(GameObject* go) const {
  if (go->transform()->parent() != transform() || go->activeSelf()) return false;
  for (const auto& e : cacheDic_)
    for (const Ref<GameObject>& r : e->freeList)
      if (r.get() == go) return true;
  return false;
}

void GameObjectManager::DestoyGameObject(GameObject* go) {
  if (!go || !go->IsAlive() || go->dying()) {
    Log::Error("go in null.");
    return;
  }
  auto it = FindRecord(go->GetInstanceID());
  if (it == activeObjectDic_.end()) {
    // A second hand-back of an instance that is already waiting must not
    // destroy a pooled object the free list still counts on.
    if (IsParkedFree(go)) {
      Log::Warning(Format("GameObjectManager: {0} is already back in the pool", go->name()));
      return;
    }
    Log::Error(Format("미 등록된 오브젝트 입니다. name:{0}", go->name()));
    Destroy(go);
    return;
  }
  go->SetActive(false);
  go->transform()->SetParent(transform(), true);
  // Moved out before the erase destroys the record, because the prefab is still needed to find the
  // free list.
  std::shared_ptr<Prefab> prefab = std::move(it->prefab);
  activeObjectDic_.erase(it);
  if (CacheEntry* entry = FindCache(prefab.get())) entry->freeList.push_back(go);
}

// Holds a Ref across the wait instead of a raw pointer. If the instance is destroyed meanwhile,
// the hand-back gets null and only logs.
Routine GameObjectManager::DelayedHandBack(Ref<GameObject> go, float delay) {
  co_await WaitSeconds(delay);
  DestoyGameObject(go.get());
}

void GameObjectManager::DestoyGameObject(GameObject* go, float delay) {
  StartCoroutine(DelayedHandBack(Ref<GameObject>(go), delay));
}

// Destroys only waiting instances, in free lists and reserves. Handed-out ones and their records
// are left alone.
void GameObjectManager::ReleaseCache() {
  for (auto& e : cacheDic_) {
    for (Ref<GameObject>& r : e->freeList) Destroy(r.get());
    for (Ref<GameObject>& r : e->reserve) Destroy(r.get());
  }
  cacheDic_.clear();
}

void GameObjectManager::ReleaseCache(const std::shared_ptr<Prefab>& prefab) {
  if (!prefab) return;
  for (auto it = cacheDic_.begin(); it != cacheDic_.end(); ++it) {
    if ((*it)->prefab != prefab) continue;
    for (Ref<GameObject>& r : (*it)->freeList) Destroy(r.get());
    for (Ref<GameObject>& r : (*it)->reserve) Destroy(r.get());
    cacheDic_.erase(it);
    // Must leave at once: the erase invalidated the loop's iterator.
    return;
  }
}

// Counts free, handed-out and reserved instances together. With a count of 5 and 2 free, 1 out and
// 1 reserved, it makes the fifth, and the next call returns false. A failed instantiation also
// returns false, which ends WarmRoutine's loop for that item instead of retrying forever.
bool GameObjectManager::WarmOne(const WarmItem& item) {
  if (!item.prefab || item.prefab->isScene()) return false;
  CacheEntry& entry = EnsureCache(item.prefab);
  int have = GetCacheCount(item.prefab) + GetActiveGameObjectCount(item.prefab);
  for (const Ref<GameObject>& r : entry.reserve) have += r ? 1 : 0;
  if (have >= item.count) return false;
  GameObject* go = Instantiate(item.prefab, transform());
  if (!go) return false;
  ++made_;
  go->SetActive(false);
  Physics::Prepare(go);
  if (item.prepare) item.prepare(go);
  entry.reserve.push_back(go);
  return true;
}

// The items are taken by value so that the coroutine owns them across its suspensions. The flag
// behind done must outlive the routine.
Routine GameObjectManager::WarmRoutine(std::vector<WarmItem> items, double budgetSeconds, bool* done) {
  using Clock = std::chrono::steady_clock;
  // Room for every hand-out record at once, so the run's first hand-outs do not grow it.
  size_t total = 0;
  for (const WarmItem& item : items) total += static_cast<size_t>(std::max(0, item.count));
  if (activeObjectDic_.capacity() < total) activeObjectDic_.reserve(total);
  for (const WarmItem& item : items) {
    if (!item.prefab || item.prefab->isScene()) continue;
    CacheEntry& entry = EnsureCache(item.prefab);
    auto n = static_cast<size_t>(std::max(0, item.count));
    // Both lists get the full size because CreateCache later moves reserved instances into the
    // free list.
    entry.freeList.reserve(n);
    entry.reserve.reserve(n);
  }
  // On the fixed clock a slice is a count of instances, so every headless run (and every
  // build, sanitizers included) reaches the title on the same frame.
  const bool byCount = Time::realtimeIsFixed();
  auto sliceStart = Clock::now();
  int madeInSlice = 0;
  for (const WarmItem& item : items) {
    while (WarmOne(item)) {
      ++madeInSlice;
      // Tested after each instance, so a slice may overrun by the last one: with a budget of 4 ms
      // and 3 ms per instance, it yields after the second, at 6 ms.
      bool sliceOver = byCount ? madeInSlice >= kWarmPerFixedClockFrame
                               : std::chrono::duration<double>(Clock::now() - sliceStart).count() >= budgetSeconds;
      if (sliceOver) {
        co_await NextFrame();
        // Restarted after the wait; otherwise the time spent outside the routine would count
        // against the new slice.
        sliceStart = Clock::now();
        madeInSlice = 0;
      }
    }
  }
  if (done) *done = true;
}

void GameObjectManager::WarmOverFrames(std::vector<WarmItem> items, double budgetSeconds, bool* done) {
  StartCoroutine(WarmRoutine(std::move(items), budgetSeconds, done));
}

// An entry that was only warmed answers false, so CreateGameObject still goes through CreateCache
// and draws on the reserve.
bool GameObjectManager::HasCache(const std::shared_ptr<Prefab>& prefab) const {
  const CacheEntry* e = prefab ? FindCache(prefab.get()) : nullptr;
  return e && e->opened;
}

// Leaves out the reserve and any dying instance, so it tells how many hand-outs the free list can
// serve right now.
int GameObjectManager::GetCacheCount(const std::shared_ptr<Prefab>& prefab) const {
  const CacheEntry* e = prefab ? FindCache(prefab.get()) : nullptr;
  if (!e) return 0;
  int n = 0;
  for (const Ref<GameObject>& r : e->freeList)
    if (GameObject* go = r.get(); go && !go->dying()) ++n;
  return n;
}

int GameObjectManager::GetActiveGameObjectCount(const std::shared_ptr<Prefab>& prefab) const {
  int n = 0;
  for (const ActiveRecord& r : activeObjectDic_)
    if (r.prefab == prefab && r.go) ++n;
  return n;
}

// Dying instances are not filtered here, unlike in GetCacheCount.
void GameObjectManager::All(std::vector<GameObject*>& result) const {
  for (const auto& e : cacheDic_) {
    for (const Ref<GameObject>& r : e->freeList)
      if (GameObject* go = r.get()) result.push_back(go);
    for (const Ref<GameObject>& r : e->reserve)
      if (GameObject* go = r.get()) result.push_back(go);
  }
  for (const ActiveRecord& r : activeObjectDic_)
    if (GameObject* go = r.go.get()) result.push_back(go);
}

GameObjectManager::Figures GameObjectManager::GetFigures() const {
  Figures f;
  f.made = made_;
  for (const auto& e : cacheDic_) {
    // Free lists and reserves are summed, so this can exceed what GetCacheCount reports for the
    // prefabs.
    for (const Ref<GameObject>& r : e->freeList) f.free += r ? 1 : 0;
    for (const Ref<GameObject>& r : e->reserve) f.free += r ? 1 : 0;
  }
  for (const ActiveRecord& r : activeObjectDic_) f.handedOut += r.go ? 1 : 0;
  return f;
}

void GameObjectManager::OnDestroy() {
  ReleaseCache();
  MonoSingleton<GameObjectManager>::OnDestroy();
}

}  // namespace sg
