#include "game/world/BlockDressing.h"

#include <string_view>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/game_object.h"

namespace sg {

namespace {

// At least three pieces when split at '_' means at least two underscores.
bool IsDressableGroup(std::string_view name) {
  if (!name.starts_with("BT")) return false;
  size_t first = name.find('_');
  return first != std::string_view::npos && name.find('_', first + 1) != std::string_view::npos;
}

void Dress(Transform* t, const std::shared_ptr<Material>& baseBlock, const std::shared_ptr<Material>& centerBlock,
           const std::shared_ptr<Material>& outerBlock) {
  GameObject* go = t->gameObject();
  const std::shared_ptr<Material>* material = nullptr;
  bool tileX = false;
  if (go->CompareTag("GroundA"))
    material = &centerBlock;
  else if (go->CompareTag("GroundB"))
    material = &baseBlock, tileX = true;
  else if (go->CompareTag("GroundC"))
    material = &outerBlock;
  if (material && *material) {  // a missing material leaves the piece as authored
    if (Renderer* r = go->GetComponent<Renderer>()) {
      r->SetSharedMaterial(*material);
      Vector3 s = t->localScale();
      r->material()->SetTextureScale("_MainTex", Vector2(tileX ? s.x : 1.0f, s.z));
    }
  }
  for (Transform* child : t->children()) Dress(child, baseBlock, centerBlock, outerBlock);
}

}  // namespace

void MakeBlockItem(Transform* tr, int blockLevel, const std::shared_ptr<Material>& baseBlock,
                   const std::shared_ptr<Material>& centerBlock, const std::shared_ptr<Material>& outerBlock) {
  if (!tr || tr->gameObject()->name().size() < 3) return;
  if (IsDressableGroup(tr->gameObject()->name())) Dress(tr, baseBlock, centerBlock, outerBlock);
  for (Transform* child : tr->children()) MakeBlockItem(child, blockLevel, baseBlock, centerBlock, outerBlock);
}

}  // namespace sg
