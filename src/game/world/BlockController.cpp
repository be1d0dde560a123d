/*
 * Decorates the track as it is spawned and shows bonus blocks as the player touches things.
 * BlockController listens to the spawner's create and destroy events: a checkpoint block, known by
 * its name, gets pooled fireworks recorded in effectDic, and that record sends them back when the
 * block goes. Its Awake has to run before AddWarmItems, which needs the prefab loaded there.
 * BonusBlockController works apart from it, driven by the player's collision event and the tag of
 * what was hit.
 */
#include "game/world/BlockController.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "game/audio/SoundController.h"
#include "game/player/PlayerController.h"
#include "game/util/Finder.h"
#include "game/util/NumberRange.h"
#include "game/world/GameObjectManager.h"
#include "engine/resources/resources.h"
#include "game/world/ObjectScrollController.h"

namespace sg {

SG_REGISTER_COMPONENT(BlockController);
SG_REGISTER_COMPONENT(BonusBlockController);

namespace {
constexpr const char* kFireworksPath = "effect/Prefab/Fx_Fireworks";
// "_cp" in any case, without a lowered copy of the name (it runs for every placed block).
bool IsCheckpoint(const std::string& name) {
  // Written as i + 3 <= size so that a name shorter than three characters skips the loop; size - 3
  // would wrap round, being unsigned.
  for (size_t i = 0; i + 3 <= name.size(); ++i)
    if (name[i] == '_' && std::tolower(static_cast<unsigned char>(name[i + 1])) == 'c' &&
        std::tolower(static_cast<unsigned char>(name[i + 2])) == 'p')
      return true;
  return false;
}
}  // namespace

void BlockController::ReadFields(FieldReader& r) { r.Field("scrollController", scrollController); }
void BlockController::CopyFieldsFrom(const Component& other) {
  scrollController = static_cast<const BlockController&>(other).scrollController;
}

void BlockController::Awake() {
  // Checkpoints come in a run: their lists have room from the start.
  effectDic.reserve(8);
  fxSources_.reserve(8);
  if (!scrollController) scrollController = gameObject()->GetComponentInChildren<ObjectScrollController>(true);
  ObjectScrollController* s = scrollController.get();
  // Without a spawner nothing is subscribed or loaded: fireworks_ stays null and AddWarmItems adds
  // nothing.
  if (!s) return;
  s->onCreate.Add(this, [this](GameObject* b) { OnBlockCreated(b); });
  s->onDestroy.Add(this, [this](GameObject* b) { OnBlockDestroyed(b); });
  s->CustomRandomPrefab = [](const std::vector<std::shared_ptr<Prefab>>& list) {
    std::vector<std::shared_ptr<Prefab>> out;
    for (const auto& p : list)
      if (p && p->name().find("_CP") == std::string::npos) out.push_back(p);
    return out;
  };
  effectDic.reserve(16);
  fireworks_ = Resources::Load<Prefab>(kFireworksPath);
  // One name can yield several levels and two templates can yield the same one; the list is sorted
  // but duplicates stay in it.
  checkpointDifficultyList.clear();
  for (const auto& p : s->PrefabList())
    if (p && IsCheckpoint(p->name()))
      for (int level : PublicMethod::GetIndex(p->name())) checkpointDifficultyList.push_back(level);
  std::sort(checkpointDifficultyList.begin(), checkpointDifficultyList.end());
}

void BlockController::AddWarmItems(std::vector<GameObjectManager::WarmItem>& items,
                                   const std::vector<std::pair<std::shared_ptr<Prefab>, int>>& blockCounts) {
  if (!fireworks_) return;
  // The largest single count is taken, not the sum: counts of 2 and 3 for two checkpoint templates
  // warm 3 fireworks. With no checkpoint template the item is still added, with a count of 0.
  int most = 0;
  for (const auto& [prefab, count] : blockCounts)
    if (prefab && IsCheckpoint(prefab->name())) most = std::max(most, count);
  items.push_back({fireworks_, most, {}});
}

void BlockController::OnBlockCreated(GameObject* block) {
  if (!block || !IsCheckpoint(block->name())) return;
  // Counts the checkpoint blocks directly under this controller; the sign shows only while that
  // count is exactly four. SetActive runs either way, so a reused block does not keep the sign
  // state of its last placement.
  int count = 0;
  for (Transform* child : transform()->children())
    if (IsCheckpoint(child->gameObject()->name())) ++count;
  Transform* first = block->transform()->childCount() > 0 ? block->transform()->GetChild(0) : nullptr;
  if (first)
    if (Transform* sign = first->Find("Canvas (1)")) sign->gameObject()->SetActive(count == 4);
  GameObject* fx = fireworks_ ? GameObjectManager::Instance()->CreateGameObject(fireworks_, block->transform(), true)
                              : GameObjectManager::Instance()->CreateGameObject(kFireworksPath, block->transform(), true);
  if (!fx) return;
  // The block's address serves only as a key for OnBlockDestroyed to compare. The fireworks are
  // held through a Ref, which is tested again there in case they are gone by then.
  effectDic.emplace_back(block, fx);
  // A pooled copy keeps the mute of its last use: set it from the switch every time.
  if (SoundController* sound = SoundController::Instance()) {
    fxSources_.clear();
    fx->GetComponentsInChildren(fxSources_, true);
    for (AudioSource* a : fxSources_) a->SetMute(!sound->enableSoundEffect);
  }
}

void BlockController::OnBlockDestroyed(GameObject* block) {
  if (!block || !IsCheckpoint(block->name())) return;
  auto it = std::find_if(effectDic.begin(), effectDic.end(), [block](const auto& e) { return e.first == block; });
  if (it == effectDic.end()) return;
  // Back to the pool rather than destroyed: checkpoints come every few hundred metres
  // and a fresh copy each time would allocate in the middle of a run.
  if (GameObject* fx = it->second.get()) GameObjectManager::Instance()->DestoyGameObject(fx);
  // The entry goes even when its fireworks are already gone: a block placed again at the same
  // address would otherwise match the stale entry first.
  effectDic.erase(it);
}

// ---- bonus blocks ----------------------------------------------------------

void BonusBlockController::ReadFields(FieldReader& r) {
  r.Field("cloudBlockGo", cloudBlockGo);
  r.Field("bonusBlockGo", bonusBlockGo);
}
void BonusBlockController::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const BonusBlockController&>(other);
  cloudBlockGo = o.cloudBlockGo;
  bonusBlockGo = o.bonusBlockGo;
}

void BonusBlockController::Awake() {
  PlayerController* player = gameObject()->scene()->FindObjectOfType<PlayerController>(true);
  if (player) {
    player->onCollisionEnter.Add(this, [this](const Collision& c) { OnPlayerCollisionEnter(c); });
    playerCloudPoint_ = Finder::Find(player->gameObject(), "CloudPoint");
    playerBonusPoint_ = Finder::Find(player->gameObject(), "BonusPoint");
  }
  // Both blocks start hidden whether or not a player was found.
  if (GameObject* c = cloudBlockGo.get()) c->SetActive(false);
  if (GameObject* b = bonusBlockGo.get()) b->SetActive(false);
}

// A "GroundSpecial" contact places and shows both blocks, a "GroundBonus" contact leaves them as
// they are, and anything else, a null object included, hides them. In the run special, bonus,
// bonus, plain they stay up until the fourth contact.
void BonusBlockController::OnPlayerCollisionEnter(const Collision& collision) {
  GameObject* other = collision.gameObject;
  if (other && other->CompareTag("GroundSpecial")) {
    if (GameObject* c = cloudBlockGo.get()) {
      // Moved before it is activated, so it does not show up at its last place first. The point is
      // read at this contact and not followed afterwards; without a point the block appears where
      // it stands.
      if (playerCloudPoint_) c->transform()->SetPosition(playerCloudPoint_->transform()->position());
      c->SetActive(true);
    }
    if (GameObject* b = bonusBlockGo.get()) {
      if (playerBonusPoint_) b->transform()->SetPosition(playerBonusPoint_->transform()->position());
      b->SetActive(true);
    }
    return;
  }
  if (other && other->CompareTag("GroundBonus")) return;
  if (GameObject* c = cloudBlockGo.get()) c->SetActive(false);
  if (GameObject* b = bonusBlockGo.get()) b->SetActive(false);
}

}  // namespace sg
