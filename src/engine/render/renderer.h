// Renderers draw an object with materials. `sharedMaterial` is the asset many
// renderers use; `material()` gives this renderer its own copy, made once, so
// changing it never shows on other objects.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/material.h"
#include "engine/scene/component.h"

namespace sg {

class Renderer : public Component {
 public:
  ~Renderer() override;

  const std::shared_ptr<Material>& sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> m);
  const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return materials_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> m);
  // This renderer's own copy of the first material (made at the first call).
  Material* material();
  // Own copies of every material.
  const std::vector<std::shared_ptr<Material>>& materials();
  bool HasOwnMaterials() const { return ownCount_ > 0; }

  int sortingOrder = 0;  // among transparent renderers: higher draws later

  void OnEnable() override;
  void OnDisable() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

  // Every enabled renderer on an active object, in the order they were enabled.
  static const std::vector<Renderer*>& All();

 private:
  void MakeOwn(size_t upTo);
  std::vector<std::shared_ptr<Material>> materials_;
  size_t ownCount_ = 0;  // materials_[0..ownCount_) are this renderer's copies
  int allIndex_ = -1;
};

class MeshRenderer : public Renderer {};

}  // namespace sg
