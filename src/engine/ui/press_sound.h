// Plays a clip whenever a button on this object or below it is pressed.
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/reactive.h"

namespace sg {

class PressSound : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.0f;
  // Counts presses heard (the showcase shows it; tests read it).
  int presses = 0;

  void ReadFields(FieldReader& r) override;
  void Start() override;
  void OnDestroy() override;

 private:
  std::vector<Subscription> subscriptions_;
};

}  // namespace sg
