/*
 * Each frame hands the rows the target has passed back to the pool, then places new ones until the
 * band ahead is full. UpdateScroll drives this: PlaceRow works out a row's level, SelectCandidates
 * filters the templates when that level changes, SelectPrefab picks one and the pool supplies the
 * instance. accumulatePosition_ is where the next row goes, currentPosition_ the furthest z the
 * target has reached, and Reset rewinds both. Listeners may change the list while they run, so the
 * loops check it again after each event.
 */
#include "game/world/ObjectScrollController.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "game/util/Format.h"
#include "game/util/NumberRange.h"
#include "game/util/SceneExtension.h"
#include "game/world/GameObjectManager.h"
#include "game/world/PrefabListField.h"

namespace sg {

SG_REGISTER_COMPONENT(ObjectScrollController);

void ObjectScrollController::ReadFields(FieldReader& r) {
  r.Field("gameObjectManager", gameObjectManager);
  r.Field("target", target);
  r.Field("createChance", createChance);
  r.Field("rangePerDifficulty", rangePerDifficulty);
  r.Field("maxDifficulty", maxDifficulty);
  r.Field("currentDifficulty", currentDifficulty);
  r.Field("installRoot", installRoot);
  r.Field("startOffsetPosition", startOffsetPosition);
  r.Field("distancePerObject", distancePerObject);
  r.Field("preloadDistance", preloadDistance);
  r.Field("randomSelection", randomSelection);
  r.Field("prefabDirectoryPath", prefabDirectoryPath);
  ReadPrefabList(r, "prefabList", prefabList);
}

void ObjectScrollController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const ObjectScrollController&>(other);
  CustomRandomPrefab = o.CustomRandomPrefab;
  gameObjectManager = o.gameObjectManager;
  target = o.target;
  createChance = o.createChance;
  rangePerDifficulty = o.rangePerDifficulty;
  maxDifficulty = o.maxDifficulty;
  currentDifficulty = o.currentDifficulty;
  installRoot = o.installRoot;
  startOffsetPosition = o.startOffsetPosition;
  distancePerObject = o.distancePerObject;
  preloadDistance = o.preloadDistance;
  randomSelection = o.randomSelection;
  prefabDirectoryPath = o.prefabDirectoryPath;
  prefabList = o.prefabList;
}

void ObjectScrollController::Awake() {
  // Leftovers from authoring would otherwise sit among the pooled rows.
  if (GameObject* root = installRoot.get()) {
    Transform* rt = root->transform();
    for (int i = rt->childCount() - 1; i >= 0; --i) DestroyImmediate(rt->GetChild(i)->gameObject());
  }
  accumulatePosition_ = startOffsetPosition;
  // The band's rows, and the root they hang from, have room from the start: placing a row grows neither.
  const size_t room = std::max<size_t>(16, static_cast<size_t>(BandRows()));
  installList_.reserve(room);
  if (GameObject* root = installRoot.get()) root->transform()->ReserveChildren(room);
  currentDifficultyPrefabList_.reserve(prefabList.size());

  // Bound to this component's life, not to its enabled flag: the levels and
  // the resets keep following while the game has the spawner switched off.
  WatchEveryFixedStep(
      this,
      [this]() -> std::optional<int> {
        // The watched value is z floored to a whole unit, so a move from 99.2 to 99.9 leaves it at
        // 99. Without a target it is empty and the level stays.
        GameObject* t = target.get();
        if (!t) return std::nullopt;
        float z = t->transform()->position().z;
        return static_cast<int>(std::clamp(std::floor(z), static_cast<float>(INT_MIN), static_cast<float>(INT_MAX)));
      },
      [this](const std::optional<int>& z) {
        if (GameObject* t = target.get(); t && z)
          currentTargetDifficulty_ = GetDifficulty(t->transform()->position().z);
      });
  // Rows already placed follow the old band length, offset or spacing, so a change to one of them
  // drops the rows and starts again from the offset.
  WatchEveryFixedStep(
      this, [this] { return preloadDistance; }, [this](const float&) { Reset(); });
  WatchEveryFixedStep(
      this, [this] { return startOffsetPosition; }, [this](const Vector3&) { Reset(); });
  WatchEveryFixedStep(
      this, [this] { return distancePerObject; }, [this](const Vector3&) { Reset(); });
}

GameObjectManager* ObjectScrollController::Pool() {
  // Looked up on first use: at creation the scene's pool may not be awake yet.
  if (GameObjectManager* m = gameObjectManager.get()) return m;
  gameObjectManager = GameObjectManager::Instance();
  return gameObjectManager.get();
}

// Levels are rangePerDifficulty long: at 100, z 0 to just under 100 is level 1, z 100 is level 2
// and z -1 is level 0. A range of 0, below 0 or NaN gives level 1 everywhere.
int ObjectScrollController::GetDifficulty(float distance) const {
  if (!(rangePerDifficulty > 0)) return 1;
  double level = std::floor(static_cast<double>(distance) / rangePerDifficulty) + 1.0;
  if (!(level > INT_MIN)) return INT_MIN;  // also catches NaN
  if (level > INT_MAX) return INT_MAX;
  return static_cast<int>(level);
}

// Listeners get a block before the pool does, while it is still in place and listed. Entries whose
// object is already gone are passed over without an event.
void ObjectScrollController::ClearInstallList() {
  GameObjectManager* pool = Pool();
  for (int i = static_cast<int>(installList_.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<int>(installList_.size())) continue;  // a listener shortened the list
    GameObject* go = installList_[i].get();
    if (!go) continue;
    onDestroy.Invoke(go);
    if (pool) pool->DestoyGameObject(go);
  }
  installList_.clear();
}

// Only empties and rewinds; the next UpdateScroll fills the band again. The -1 differs from the
// level of a row at z 0 or beyond, so the first such row selects its candidates afresh.
void ObjectScrollController::Reset() {
  ClearInstallList();
  currentPosition_ = 0;
  currentTargetDifficulty_ = 1;
  currentDifficulty = -1;
  accumulatePosition_ = startOffsetPosition;
}

// The index must lie within prefabList. The reference holds until a later call finds the list
// changed and parses it again.
const std::vector<int>& ObjectScrollController::LevelsOf(size_t index) {
  // The range parse is costly and a level change visits every template, so
  // the parsed ranges are kept until prefabList itself changes.
  bool same = levelKeys_.size() == prefabList.size();
  for (size_t i = 0; same && i < prefabList.size(); ++i) same = levelKeys_[i] == prefabList[i];
  if (!same) {
    levelKeys_.clear();
    levels_.clear();
    for (const auto& p : prefabList) {
      levelKeys_.push_back(p);
      levels_.push_back(p ? PublicMethod::GetIndex(p->name()) : std::vector<int>{});
    }
  }
  return levels_[index];
}

// Above 0, maxDifficulty makes the levels repeat: at 5, level 4 looks for tag 4, level 5 for tag 0
// and level 7 for tag 2. The list can still end up empty after the fallback, and rows of that
// level are then left out.
void ObjectScrollController::SelectCandidates(int level) {
  currentDifficultyPrefabIndex_ = 0;
  int tag = maxDifficulty > 0 ? level % maxDifficulty : level;
  currentDifficultyPrefabList_.clear();
  for (size_t i = 0; i < prefabList.size(); ++i) {
    const std::vector<int>& levels = LevelsOf(i);
    if (prefabList[i] && std::find(levels.begin(), levels.end(), tag) != levels.end())
      currentDifficultyPrefabList_.push_back(prefabList[i]);
  }
  if (currentDifficultyPrefabList_.empty()) {
    if (CustomRandomPrefab) {
      PrefabArray custom = CustomRandomPrefab(prefabList);
      for (auto& p : custom)
        if (p) currentDifficultyPrefabList_.push_back(std::move(p));
    } else {
      for (const auto& p : prefabList)
        if (p) currentDifficultyPrefabList_.push_back(p);
    }
  }
  // The level before wrapping, since PlaceRow compares it with what GetDifficulty returns.
  currentDifficulty = level;
}

// With the header's values, 30 ahead at a spacing of 18 gives 1.67, rounded up to 2, plus 3: 5
// rows.
int ObjectScrollController::BandRows() const {
  if (!(distancePerObject.z > 0) || !std::isfinite(preloadDistance)) return 0;
  return static_cast<int>(std::ceil(std::max(0.0f, preloadDistance) / distancePerObject.z)) + 3;
}

std::vector<std::pair<std::shared_ptr<Prefab>, int>> ObjectScrollController::WarmCounts() {
  std::vector<std::pair<std::shared_ptr<Prefab>, int>> counts;
  int rows = BandRows();
  if (rows <= 0 || prefabList.empty()) return counts;
  int tags = maxDifficulty;
  if (tags <= 0) {
    // Levels past the last tagged one take the fallback candidates: one tag more covers them.
    for (size_t i = 0; i < prefabList.size(); ++i)
      for (int level : LevelsOf(i)) tags = std::max(tags, level + 1);
    // With 6 as the highest tag, tags goes from 7 to 8: the loop visits 0 to 7, and 7 stands for
    // the levels beyond.
    tags += 1;
  }
  auto add = [&counts](const std::shared_ptr<Prefab>& p, int n) {
    for (auto& c : counts)
      if (c.first == p) {
        c.second = std::max(c.second, n);
        return;
      }
    counts.emplace_back(p, n);
  };
  for (int tag = 0; tag < tags; ++tag) {
    PrefabArray candidates;
    for (size_t i = 0; i < prefabList.size(); ++i) {
      const std::vector<int>& levels = LevelsOf(i);
      if (prefabList[i] && std::find(levels.begin(), levels.end(), tag) != levels.end())
        candidates.push_back(prefabList[i]);
    }
    if (candidates.empty()) {
      if (CustomRandomPrefab) candidates = CustomRandomPrefab(prefabList);
      else candidates = prefabList;
      std::erase(candidates, nullptr);
    }
    if (candidates.empty()) continue;
    // Every row finds a waiting instance among the candidates when they hold `rows` in all,
    // but a row takes a new one whenever the first of the shuffle has none waiting: twice
    // the even share covers what the seeds we play need, without a band of every template.
    int share = (rows + static_cast<int>(candidates.size()) - 1) / static_cast<int>(candidates.size());
    // Ten rows over four candidates make a share of 3, so 7 of each. A single candidate has a
    // share of 10, and the cap keeps it at 10.
    int each = std::min(rows, 2 * share + 1);
    for (const auto& p : candidates) add(p, each);
  }
  return counts;
}

// Random mode reorders the candidate list itself, and with no instance waiting takes its first
// template. Otherwise the templates are taken in turn, the index carrying over from row to row.
// Null means there are no candidates.
std::shared_ptr<Prefab> ObjectScrollController::SelectPrefab() {
  if (currentDifficultyPrefabList_.empty()) return nullptr;
  if (randomSelection) {
    SceneExtension::Shuffle(currentDifficultyPrefabList_);
    // Waiting instances are preferred to making new ones.
    if (GameObjectManager* pool = Pool())
      for (const auto& p : currentDifficultyPrefabList_)
        if (pool->GetCacheCount(p) > 0) return p;
    return currentDifficultyPrefabList_.front();
  }
  if (currentDifficultyPrefabIndex_ < 0 ||
      currentDifficultyPrefabIndex_ >= static_cast<int>(currentDifficultyPrefabList_.size()))
    currentDifficultyPrefabIndex_ = 0;
  auto p = currentDifficultyPrefabList_[currentDifficultyPrefabIndex_];
  currentDifficultyPrefabIndex_ =
      (currentDifficultyPrefabIndex_ + 1) % static_cast<int>(currentDifficultyPrefabList_.size());
  return p;
}

// The level comes from the row's own z, not the target's, so rows ahead can already belong to the
// next level.
void ObjectScrollController::PlaceRow() {
  int level = GetDifficulty(accumulatePosition_.z);
  if (level != currentDifficulty) SelectCandidates(level);

  bool place = createChance >= 1;
  if (!place) {
    // A chance of 0.25 becomes 25 and places the row on a draw of 25 or less; 0 never places one,
    // as the draw starts at 1.
    int r = Random::Range(1, 100);
    place = static_cast<int>(createChance * 100) >= r;
  }
  if (place) {
    if (auto t = SelectPrefab()) {
      GameObjectManager* pool = Pool();
      GameObject* root = installRoot.get();
      GameObject* go = pool ? pool->CreateGameObject(t, root ? root->transform() : nullptr, true) : nullptr;
      if (go) {
        go->transform()->SetPosition(Vector3(0, accumulatePosition_.y, accumulatePosition_.z));
        // Positioned and listed before the event, so a listener finds the block in its place and
        // in InstallList().
        installList_.push_back(go);
        onCreate.Invoke(go);
      }
    }
  }
  // Moves on even when nothing was placed: the gap stays in the track and the loop in UpdateScroll
  // can end.
  accumulatePosition_ += distancePerObject;
}

// Hands back before it places, so an instance freed in this frame can serve a new row in the same
// one.
void ObjectScrollController::UpdateScroll() {
  GameObject* t = target.get();
  if (!t) return;
  float targetZ = t->transform()->position().z;
  // Only a new furthest z counts: a target moving back releases nothing and leaves the band's end
  // where it was.
  if (targetZ > currentPosition_) {
    GameObjectManager* pool = Pool();
    for (int i = static_cast<int>(installList_.size()) - 1; i >= 0; --i) {
      if (i >= static_cast<int>(installList_.size())) continue;
      GameObject* go = installList_[i].get();
      if (!go) {  // destroyed by someone else: only forget it
        installList_.erase(installList_.begin() + i);
        continue;
      }
      if (!(targetZ > go->transform()->position().z + distancePerObject.z)) continue;
      onDestroy.Invoke(go);
      // Searched for again because a listener may have changed the list, which would make i stale.
      auto it = std::find(installList_.begin(), installList_.end(), Ref<GameObject>(go));
      if (it != installList_.end()) installList_.erase(it);
      if (pool) pool->DestoyGameObject(go);
    }
    currentPosition_ = targetZ;
  }
  // A spacing that does not move forward would never leave the preload band.
  if (!(distancePerObject.z > 0) || !std::isfinite(preloadDistance)) {
    if (!reportedBadSpacing_)
      Log::Error(
          Format("ObjectScrollController {0}: distancePerObject.z must be above 0 and preloadDistance finite; "
                 "rows are not placed",
                 name()));
    reportedBadSpacing_ = true;
    return;
  }
  // From position 0 and a zero offset, with 30 ahead and a spacing of 18, rows go to z 0 and 18
  // and the loop stops at 36.
  reportedBadSpacing_ = false;
  while (accumulatePosition_.z < currentPosition_ + preloadDistance) PlaceRow();
}

}  // namespace sg
