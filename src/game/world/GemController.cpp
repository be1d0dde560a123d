/*
 * Puts gems on the track as the spawner creates blocks, draws them to the avatar and counts them
 * on arrival. Layout prefabs are not instantiated: their JSON is parsed once into slots, and each
 * slot receives a pooled gem. A gem sits in installGems with the id of its block until it comes
 * into magnetic range, then moves to playerGems, where each fixed step pulls it closer until
 * Arrive hands it back. Pick-up effects wait in their own list and return to the pool from a frame
 * tick.
 */
#include "game/world/GemController.h"

#include "game/util/SceneExtension.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/util/NumberRange.h"
#include "game/world/BlockController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"
#include "game/world/PrefabListField.h"

namespace sg {

SG_REGISTER_COMPONENT(GemController);

namespace {

// An absent key counts as success and leaves out at its default. False means the key exists but is
// not an array of three numbers; out is untouched then too.
bool ReadVector3(const nlohmann::json& t, const char* key, Vector3& out) {
  auto it = t.find(key);
  if (it == t.end()) return true;
  if (!it->is_array() || it->size() != 3) return false;
  for (const auto& v : *it)
    if (!v.is_number()) return false;
  out = Vector3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
  return true;
}

struct LocalPlacement {
  Vector3 position;
  Quaternion rotation;
  Vector3 scale = Vector3::one();
};

// A node without a transform is valid and keeps the defaults. On false, out may be partly filled,
// so callers must drop it.
bool ReadPlacement(const nlohmann::json& node, LocalPlacement& out) {
  auto it = node.find("transform");
  if (it == node.end()) return true;
  if (!it->is_object()) return false;
  Vector3 euler;
  if (!ReadVector3(*it, "position", out.position) || !ReadVector3(*it, "rotation", euler) ||
      !ReadVector3(*it, "scale", out.scale))
    return false;
  out.rotation = Quaternion::Euler(euler);
  return true;
}

Vector3 Scaled(Vector3 a, Vector3 b) { return Vector3(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace

void GemController::ReadFields(FieldReader& r) {
  r.Field("gameObjectManager", gameObjectManager);
  r.Field("startOffset", startOffset);
  r.Field("currentDifficulty", currentDifficulty);
  r.Field("gameController", gameController);
  r.Field("blockSpawner", blockSpawner);
  r.Field("avatar", avatar);
  ReadPrefabList(r, "prefabList", prefabList);
}

// Copies the references and settings, but not the parsed layouts, the live gem lists or wired_.
// The copy therefore parses its own layouts and subscribes to the spawner itself.
void GemController::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const GemController&>(other);
  gameObjectManager = o.gameObjectManager;
  startOffset = o.startOffset;
  prefabList = o.prefabList;
  currentDifficulty = o.currentDifficulty;
  gameController = o.gameController;
  blockSpawner = o.blockSpawner;
  avatar = o.avatar;
  avatarBody = o.avatarBody;
}

// Fills prefabList from the layout folder. Names from which GetIndex reads no level are left out,
// and so are scenes.
void GemController::SetupInspector() {
  prefabList.clear();
  for (const std::string& name : Resources::List(kLayoutFolder)) {
    if (PublicMethod::GetIndex(name).empty()) continue;
    auto prefab = Resources::Load<Prefab>(std::string(kLayoutFolder) + "/" + name);
    if (prefab && !prefab->isScene()) prefabList.push_back(std::move(prefab));
  }
}

void GemController::Awake() {
  gemPrefab = Resources::Load<Prefab>(kGemPath);
  if (!gemPrefab) Log::Error(std::string("GemController: gem template missing: ") + kGemPath);
  // Held, so a pick-up neither looks the path up nor builds its text.
  getEffectPrefab_ = Resources::Load<Prefab>(kGetEffectPath);
  if (!getEffectPrefab_) Log::Error(std::string("GemController: pick-up effect missing: ") + kGetEffectPath);
  installGems.reserve(128);
  playerGems.reserve(64);
  currentPrefabList.reserve(prefabList.size());
  Wire();
  // After the physics step, so the avatar's position is the one of this step.
  EveryFixedStep(this, [this] {
    GameController* gc = gameController.get();
    // Gems already on their way also stand still outside Ingame, because both halves of the magnet
    // run in this one step.
    if (!isActiveAndEnabled() || !gc || gc->gameState.Value() != GameState::Ingame) return;
    MagnetStep(Time::fixedDeltaTime());
  });
  pendingEffects_.reserve(32);
  // No game state is checked here, so effects still go back to the pool after a run has ended.
  EveryFrame(this, [this] { HandBackEffects(); });
}

// Peers on scene roots after this one are awake only by now.
void GemController::Start() {
  // Only fills in what the call in Awake could not find.
  Wire();
  if (!wired_) Log::Warning("GemController: no block spawner found; the track gets no gems");
  if (!gameController || !avatar) Log::Warning("GemController: no game controller or avatar found; the magnet is off");
}

// Can be called repeatedly: each reference is searched for only while it is empty, so one set in
// the fields wins over the scene search.
void GemController::Wire() {
  Scene* scene = gameObject()->scene();
  if (!gameController && scene) gameController = scene->FindObjectOfType<GameController>(true);
  if (!avatar && scene)
    if (PlayerController* p = scene->FindObjectOfType<PlayerController>(true)) avatar = p->gameObject();
  if (!avatarBody)
    if (GameObject* a = avatar.get()) {
      // The body named by the PlayerController is preferred; the avatar's own Rigidbody is the
      // fallback. It supplies the speed that MagnetStep uses.
      if (PlayerController* p = a->GetComponent<PlayerController>()) avatarBody = p->MyRigidbody();
      if (!avatarBody) avatarBody = a->GetComponent<Rigidbody>();
    }
  if (!blockSpawner && scene)
    if (BlockController* b = scene->FindObjectOfType<BlockController>(true)) blockSpawner = b->scrollController;
  // Guards the subscriptions below. Adding them twice would run OnBlockCreated twice per block and
  // double its gems.
  if (wired_) return;
  if (ObjectScrollController* s = blockSpawner.get()) {
    s->onCreate.Add(this, [this](GameObject* b) { OnBlockCreated(b); });
    s->onDestroy.Add(this, [this](GameObject* b) { OnBlockDestroyed(b); });
    wired_ = true;
  }
}

// Falls back to the singleton and remembers it. The result can still be null, so callers check it.
GameObjectManager* GemController::Pool() {
  if (GameObjectManager* m = gameObjectManager.get()) return m;
  gameObjectManager = GameObjectManager::Instance();
  return gameObjectManager.get();
}

void GemController::RebuildLayouts() {
  layouts_.clear();
  // A snapshot of the list the layouts were built from; SelectLayouts compares against it to
  // notice changes.
  layoutKeys_ = prefabList;
  layouts_.reserve(prefabList.size());
  for (const auto& p : prefabList) {
    Layout l;
    l.prefab = p;
    if (!p) {
      // A null prefab still gets an empty layout, which keeps layouts_ as long as prefabList.
      layouts_.push_back(std::move(l));
      continue;
    }
    l.levels = PublicMethod::GetIndex(p->name());
    // SelectLayouts uses binary_search on these levels, so they must be sorted.
    std::sort(l.levels.begin(), l.levels.end());
    // Slots are the children of the first child, placed in the layout's own frame.
    const nlohmann::json& root = p->json();
    auto children = root.find("children");
    bool ok = true;
    if (children != root.end() && children->is_array() && !children->empty() && (*children)[0].is_object()) {
      const nlohmann::json& holder = (*children)[0];
      LocalPlacement h;
      // A broken holder transform drops all of its slots, since their positions depend on it. A
      // single broken slot further down is skipped and the others are kept.
      ok = ReadPlacement(holder, h);
      auto slots = holder.find("children");
      if (ok && slots != holder.end() && slots->is_array()) {
        for (const nlohmann::json& s : *slots) {
          LocalPlacement sp;
          if (!s.is_object() || !ReadPlacement(s, sp)) {
            ok = false;
            continue;
          }
          Slot slot;
          // Slot positions are scaled, rotated and shifted by the holder. With a holder at (0, 1,
          // 0), scale 2 and no rotation, a slot at (1, 0, 3) ends up at (2, 1, 6). The holder's
          // scale affects only the position; the gem's size comes from the slot alone.
          slot.position = h.position + h.rotation * Scaled(h.scale, sp.position);
          slot.rotation = h.rotation * sp.rotation;
          slot.scale = sp.scale;
          l.slots.push_back(slot);
        }
      }
    }
    if (!ok) Log::Warning("GemController: a gem slot has a broken transform in " + p->path());
    if (l.slots.empty()) Log::Warning("GemController: gem layout without slots: " + p->path());
    layouts_.push_back(std::move(l));
  }
}

// The pointer leads into layouts_ and is invalid after the next RebuildLayouts, so use it at once
// and do not store it.
const GemController::Layout* GemController::LayoutOf(const Prefab* prefab) {
  for (const Layout& l : layouts_)
    if (l.prefab.get() == prefab) return &l;
  return nullptr;
}

// Narrows the choice to layouts listing this level. With layouts for levels {1, 2} and {3}, level
// 2 selects the first only, while level 7 matches none and falls back to both, so blocks do not go
// without gems.
void GemController::SelectLayouts(int level) {
  // Parsed once per template; a level change only filters.
  bool same = layoutKeys_.size() == prefabList.size();
  for (size_t i = 0; same && i < prefabList.size(); ++i) same = layoutKeys_[i] == prefabList[i];
  if (!same) RebuildLayouts();
  currentDifficulty = level;
  currentPrefabList.clear();
  for (const Layout& l : layouts_)
    if (l.prefab && std::binary_search(l.levels.begin(), l.levels.end(), level)) currentPrefabList.push_back(l.prefab);
  if (currentPrefabList.empty())
    for (const auto& p : prefabList)
      if (p) currentPrefabList.push_back(p);
}

void GemController::OnBlockCreated(GameObject* block) {
  if (!isActiveAndEnabled() || !block) return;
  ObjectScrollController* spawner = blockSpawner.get();
  int level = spawner ? spawner->currentDifficulty : currentDifficulty;
  // On the first block layoutKeys_ is still empty, so a filled prefabList triggers the initial
  // selection here. Later blocks cost only this comparison until the level changes.
  if (level != currentDifficulty || layoutKeys_.size() != prefabList.size()) SelectLayouts(level);
  if (currentPrefabList.empty()) {
    Log::Error("보석 프리팹이 존재하지 않습니다.");
    return;
  }
  Transform* bt = block->transform();
  // Blocks placed before startOffset stay without gems.
  if (bt->position().z < startOffset) return;
  const LT_UpgradeTable* row = LT_UpgradeTable::Get(GameSaveFile::Data().currentAvatarTID);
  if (!row) return;
  GameObjectManager* pool = Pool();
  if (!pool || !gemPrefab) return;
  for (Transform* child : bt->children()) {
    GameObject* deck = child->gameObject();
    if (!deck->CompareTag("Deck")) continue;
    // Each deck of the block rolls separately. The roll starts at 1, so a gemGenPercent of 0 never
    // passes, while 30 passes on rolls 1 to 30.
    int r = Random::Range(1, 100);
    if (!(static_cast<float>(r) <= row->gemGenPercent)) continue;
    // Relies on Range leaving out its upper bound; otherwise pick could run past the end of the
    // list.
    int pick = Random::Range(0, static_cast<int>(currentPrefabList.size()));
    const std::shared_ptr<Prefab>& layoutPrefab = currentPrefabList[pick];
    const Layout* layout = LayoutOf(layoutPrefab.get());
    if (!layout) continue;
    // Only the deck's world position is applied, not its rotation or scale. A slot at (2, 1, 6) on
    // a deck at z 40 puts the gem at z 46 when the deck's x and y are 0.
    Vector3 deckPosition = child->position();
    const std::string& layoutName = layoutPrefab->name();
    for (const Slot& slot : layout->slots) {
      GameObject* gem = pool->CreateGameObject(gemPrefab, nullptr, true);
      if (!gem) continue;
      // A reused gem often carries the right name already, and then the rename is skipped.
      if (gem->name() != layoutName) gem->SetName(layoutName);
      Transform* gt = gem->transform();
      gt->SetPosition(slot.position + deckPosition);
      gt->SetRotation(slot.rotation);
      gt->SetLocalScale(slot.scale);
      gem->SetActive(true);
      // Gems have no parent, so the block's instance id is the only link back to it;
      // OnBlockDestroyed matches on that id.
      installGems.push_back({gem, block->GetInstanceID()});
    }
  }
}

// Looks only at installGems. Gems already being drawn to the avatar are in playerGems and finish
// their flight even when their block goes.
void GemController::OnBlockDestroyed(GameObject* block) {
  if (!isActiveAndEnabled() || !block) return;
  GameObjectManager* pool = Pool();
  float blockZ = block->transform()->position().z;
  int owner = block->GetInstanceID();
  // Runs backwards, so an erase shifts only elements that were already visited. MagnetStep does
  // the same.
  for (int i = static_cast<int>(installGems.size()) - 1; i >= 0; --i) {
    GameObject* gem = installGems[i].gem.get();
    // A gem lies ahead of its block's origin, so the z rule alone would leave a
    // block's own gems behind until the next block goes; after a reset of the
    // spawner the last block's gems would stay on the new track.
    bool gone = !gem || gem->transform()->position().z <= blockZ || installGems[i].owner == owner;
    if (!gone) continue;
    if (gem && pool) pool->DestoyGameObject(gem);
    installGems.erase(installGems.begin() + i);
  }
}

// The first loop moves gems within range to playerGems, the second pulls them. A gem caught in
// this step is therefore also moved in this step.
void GemController::MagnetStep(float dt) {
  GameController* gc = gameController.get();
  GameObject* a = avatar.get();
  if (!gc || !a) return;
  Vector3 at = a->transform()->position();
  float range = gc->magneticRange;
  for (int i = static_cast<int>(installGems.size()) - 1; i >= 0; --i) {
    GameObject* gem = installGems[i].gem.get();
    if (!gem) {
      installGems.erase(installGems.begin() + i);
      continue;
    }
    if (Vector3::Distance(at, gem->transform()->position()) <= range) {
      playerGems.push_back(gem);
      installGems.erase(installGems.begin() + i);
    }
  }
  Rigidbody* body = avatarBody.get();
  // Without a body the speed is 0 and so is the step, so caught gems wait where they are unless
  // they lie exactly on the avatar.
  float speed = body ? body->velocity().magnitude() : 0.0f;
  for (int i = static_cast<int>(playerGems.size()) - 1; i >= 0; --i) {
    GameObject* gem = playerGems[i].get();
    if (!gem) {
      playerGems.erase(playerGems.begin() + i);
      continue;
    }
    Transform* gt = gem->transform();
    Vector3 d = at - gt->position();
    float dist = d.magnitude();
    // The pull grows with the avatar's own speed. With dt 0.02, speed 10 and a scale of 2 the step
    // is 0.4: a gem 1.0 away covers 40 percent of the gap, and one 0.3 away arrives.
    float stepLength = dt * speed * gc->magneticSpeedScale;
    if (dist > 0 && stepLength < dist) {
      gt->SetPosition(gt->position() + d * (stepLength / dist));
      continue;
    }
    // A gem right on her (dist 0) has no direction left and arrives as well.
    gt->SetPosition(at);
    // Taken off the list before Arrive hands the gem back, so playerGems no longer refers to an
    // instance the pool may give out again.
    playerGems.erase(playerGems.begin() + i);
    Arrive(gem);
  }
}

// Sizes the gem stock for the largest layout on every row: 12 slots and 3 rows ask for 36 gems,
// and a row count below 1 is taken as 1. Layouts are parsed here if needed, as warming may come
// before the first block.
void GemController::AddWarmItems(std::vector<GameObjectManager::WarmItem>& items, int rows) {
  bool same = layoutKeys_.size() == prefabList.size();
  for (size_t i = 0; same && i < prefabList.size(); ++i) same = layoutKeys_[i] == prefabList[i];
  if (!same) RebuildLayouts();
  size_t slots = 0;
  for (const Layout& l : layouts_) slots = std::max(slots, l.slots.size());
  // A gem is renamed to its layout at each hand-out: its name gets room for the longest.
  size_t longest = 0;
  for (const auto& p : currentPrefabList)
    if (p) longest = std::max(longest, p->name().size());
  for (const auto& p : prefabList)
    if (p) longest = std::max(longest, p->name().size());
  // The name length is captured by value because the pool calls this later, after this method has
  // returned.
  if (gemPrefab)
    items.push_back({gemPrefab, static_cast<int>(slots) * std::max(1, rows),
                     [longest](GameObject* gem) { gem->ReserveName(longest); }});
  // A line of gems drawn in together: each pick-up keeps its effect for kGetEffectSeconds.
  if (getEffectPrefab_) items.push_back({getEffectPrefab_, 40, {}});
  // The pick-up effects play on the avatar: its child list has room for all of them.
  if (GameObject* a = avatar.get())
    a->transform()->ReserveChildren(static_cast<size_t>(a->transform()->childCount()) + 40);
  pendingEffects_.reserve(48);
}

void GemController::HandBackEffects() {
  if (pendingEffects_.empty()) return;
  double now = Time::timeAsDouble();
  GameObjectManager* pool = Pool();
  // No increment in the loop header: an erase moves the next entry into position i, which must
  // then be tested as well.
  for (size_t i = 0; i < pendingEffects_.size();) {
    if (pendingEffects_[i].due > now) {
      ++i;
      continue;
    }
    if (pool) pool->DestoyGameObject(pendingEffects_[i].fx.get());
    // The entry goes even if its effect was destroyed in the meantime; the pool then just logs the
    // null.
    pendingEffects_.erase(pendingEffects_.begin() + static_cast<long>(i));
  }
}

// Plays the effect, returns the gem and counts it. The counting does not depend on the pool, so a
// missing effect or pool costs the player no gem.
void GemController::Arrive(GameObject* gem) {
  GameObjectManager* pool = Pool();
  if (pool && getEffectPrefab_) {
    if (GameObject* fx = pool->CreateGameObject(getEffectPrefab_, avatar ? avatar->transform() : nullptr, true)) {
      SceneExtension::PlayEffect(fx);
      // Handed back by our own frame tick: a delayed routine per gem would allocate.
      pendingEffects_.push_back({fx, Time::timeAsDouble() + kGetEffectSeconds});
    }
  }
  // DestoyGameObject deactivates a recorded gem too, but this also hides it when there is no pool.
  gem->SetActive(false);
  if (pool) pool->DestoyGameObject(gem);
  if (GameController* gc = gameController.get()) gc->gemCount += 1;
  // Two separate counters go up together, one on the GameController and one in the save data.
  GameSaveFile::Data().gemCount += 1;
  if (SoundController* s = SoundController::Instance()) s->PlayOneShot("get_gem");
}

}  // namespace sg
