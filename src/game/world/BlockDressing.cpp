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

// Pooled blocks are dressed on every placement: a renderer that already holds
// its own copy of this material is refilled from it instead of getting a new
// copy, which is the same result without an allocation per placement.
bool IsCopyOf(const Material& own, const Material& source) {
  std::string_view p = own.path(), s = source.path();
  if (!p.starts_with(s)) return false;
  p.remove_prefix(s.size());
  return p.empty() || p == " (Instance)";
}

Material* OwnCopyOf(Renderer& r, const std::shared_ptr<Material>& source) {
  // Tiling lives in "_MainTex_ST"; giving the shared material the default
  // value once lets every refill keep that slot instead of adding it anew.
  if (!source->HasProperty("_MainTex_ST")) source->SetTextureScale("_MainTex", Vector2(1, 1));
  if (r.HasOwnMaterials() && r.sharedMaterial() && IsCopyOf(*r.sharedMaterial(), *source)) {
    Material* own = r.material();
    *own = *source;
    return own;
  }
  r.SetSharedMaterial(source);
  return r.material();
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
      Vector3 s = t->localScale();
      OwnCopyOf(*r, *material)->SetTextureScale("_MainTex", Vector2(tileX ? s.x : 1.0f, s.z));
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
