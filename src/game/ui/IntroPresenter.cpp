#include "game/ui/IntroPresenter.h"

#include "engine/render/lighting.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/graphic.h"

namespace sg {

SG_REGISTER_COMPONENT(IntroPresenter);

void IntroPresenter::ReadFields(FieldReader& r) {
  r.Field("root", root);
  r.Field("progressImage", progressImage);
}

void IntroPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const IntroPresenter&>(other);
  root = o.root;
  progressImage = o.progressImage;
}

void IntroPresenter::Awake() {
  if (GameObject* r = root.get()) r->SetActive(true);
  // The loading screen is opaque and fills the view: nothing under it is drawn while it shows.
  RenderSettings::screenCover = root;
}

void IntroPresenter::FixedUpdate() {
  if (Image* bar = progressImage.get()) bar->fillAmount = loadingValue;
  if (GameObject* r = root.get()) {
    bool show = loadingValue <= 1;
    if (r->activeSelf() != show) r->SetActive(show);
  }
}

}  // namespace sg
