/*
 * Maintains the global list of enabled renderers and each renderer's materials, copied only on
 * demand. allIndex_ mirrors a renderer's place in the list and is -1 outside it, which makes
 * enabling and disabling repeatable. ownCount_ marks the leading materials that are private
 * copies: material() and materials() raise it through MakeOwn, while the setters and ReadFields
 * reset it to zero.
 */
#include "engine/render/renderer.h"

#include "engine/core/with_room.h"
#include "engine/resources/component_registry.h"

namespace sg {

namespace {
std::vector<Renderer*>& RendererRegistry() {
  // Room for every renderer a run shows at once: enabling one in a frame does not grow the list.
  static std::vector<Renderer*> all = WithRoom<Renderer*>(4096);
  return all;
}
}  // namespace

const std::vector<Renderer*>& Renderer::All() { return RendererRegistry(); }

// Leaves the list even if nobody disabled the renderer first, so no dangling pointer remains
// there; after an earlier OnDisable this does nothing.
Renderer::~Renderer() { OnDisable(); }

void Renderer::OnEnable() {
  if (allIndex_ >= 0) return;
  allIndex_ = static_cast<int>(RendererRegistry().size());
  RendererRegistry().push_back(this);
}

void Renderer::OnDisable() {
  if (allIndex_ < 0) return;
  auto& all = RendererRegistry();
  // Swap-remove keeps removal O(1); the renderer sorts what it draws anyway.
  all[allIndex_] = all.back();
  // The moved renderer must learn its new slot: removing A from A B C leaves C B, with C at index
  // 0. If this renderer is itself last, the line writes its own index, so the reset to -1 has to
  // come afterwards.
  all[allIndex_]->allIndex_ = allIndex_;
  all.pop_back();
  allIndex_ = -1;
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  // A static null pointer gives the returned reference something lasting to refer to when there
  // are no materials.
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_[0];
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials_.empty()) materials_.resize(1);
  materials_[0] = std::move(m);
  // The owned range starts at index 0, so putting a shared material there empties it.
  if (ownCount_ > 0) ownCount_ = 0;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> m) {
  materials_ = std::move(m);
  ownCount_ = 0;
}

void Renderer::MakeOwn(size_t upTo) {
  // Starting at ownCount_ leaves earlier copies, and pointers to them, intact: with one of three
  // owned, MakeOwn(3) copies only indices 1 and 2. A null slot gets a default material.
  for (size_t i = ownCount_; i < upTo && i < materials_.size(); ++i) {
    auto copy = materials_[i] ? std::make_shared<Material>(*materials_[i]) : std::make_shared<Material>();
    copy->SetPath((materials_[i] ? materials_[i]->path() : std::string("Default")) + " (Instance)");
    materials_[i] = std::move(copy);
  }
  ownCount_ = std::max(ownCount_, std::min(upTo, materials_.size()));
}

Material* Renderer::material() {
  // Guarantees a slot for MakeOwn to fill, so the result is not null even for a renderer without
  // materials.
  if (materials_.empty()) materials_.resize(1);
  MakeOwn(1);
  return materials_[0].get();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  MakeOwn(materials_.size());
  return materials_;
}

void Renderer::ReadFields(FieldReader& r) {
  std::shared_ptr<Material> one;
  r.Field("material", one);
  if (one) materials_ = {one};
  r.Raw("materials", [&](const nlohmann::json& j) {
    materials_.clear();
    for (auto& e : j) {
      std::string path = e.get<std::string>(), err;
      auto m = Resources::Load<Material>(path, &err);
      if (!m) r.Warn("materials: cannot load " + path + ": " + err);
      // A failed load still takes a null slot, so later materials keep their indices; Collect
      // skips nulls.
      materials_.push_back(std::move(m));
    }
  });
  r.Field("sortingOrder", sortingOrder);
  ownCount_ = 0;
}

void Renderer::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const Renderer&>(other);
  materials_ = o.materials_;
  sortingOrder = o.sortingOrder;
  // A copied object starts from the same look but owns its own copies when the original did.
  ownCount_ = 0;
  // Copies the shared pointers just taken over, so edits on either object do not show on the
  // other.
  if (o.ownCount_ > 0) MakeOwn(o.ownCount_);
}

SG_REGISTER_COMPONENT(MeshRenderer);

}  // namespace sg
