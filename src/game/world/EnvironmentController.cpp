#include "game/world/EnvironmentController.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "game/world/ObjectScrollController.h"

namespace sg {

SG_REGISTER_COMPONENT(EnvironmentController);

void EnvironmentController::ReadFields(FieldReader& r) { r.Field("scrollController", scrollController); }
void EnvironmentController::CopyFieldsFrom(const Component& other) {
  scrollController = static_cast<const EnvironmentController&>(other).scrollController;
}

void EnvironmentController::Awake() {
  if (!scrollController) scrollController = gameObject()->GetComponentInChildren<ObjectScrollController>(true);
}

}  // namespace sg
