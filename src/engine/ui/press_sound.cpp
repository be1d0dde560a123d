/*
 * Subscribes to the buttons found on or below the object at Start, then counts each press and
 * plays the clip through an AudioSource, which is added if the object has none.
 */
#include "engine/ui/press_sound.h"

#include "engine/resources/component_registry.h"
#include "engine/ui/widgets.h"

namespace sg {

void PressSound::ReadFields(FieldReader& r) {
  r.Field("clip", clip);
  r.Field("volume", volume);
}

void PressSound::Start() {
  AudioSource* source = gameObject()->GetComponent<AudioSource>();
  if (!source) source = gameObject()->AddComponent<AudioSource>();
  std::vector<Button*> buttons;
  gameObject()->GetComponentsInChildren<Button>(buttons, true);
  Ref<AudioSource> src(source);
  for (Button* b : buttons)
    subscriptions_.push_back(b->onClick.Add(this, [this, src] {
      ++presses;
      if (src && clip) src->PlayOneShot(clip, volume);
    }));
}

void PressSound::OnDestroy() {
  // The callbacks capture this, so they must not outlive the component.
  for (auto& s : subscriptions_) s.Dispose();
  subscriptions_.clear();
}

SG_REGISTER_COMPONENT(PressSound);

}  // namespace sg
