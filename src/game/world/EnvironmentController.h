// Owns the background spawner (islands and clouds beside the track).
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class ObjectScrollController;

class EnvironmentController : public Component {
 public:
  Ref<ObjectScrollController> scrollController;

  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
