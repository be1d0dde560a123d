// The start-up loading screen: a bar that fills with the start-up progress and
// a screen that goes away when start-up is over. `loadingValue` is the shared
// progress; a value above 1 means start-up has finished.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Image;
class GameObject;

class IntroPresenter : public Component {
 public:
  static inline float loadingValue = 0;

  Ref<GameObject> root;
  Ref<Image> progressImage;

  void Awake() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

}  // namespace sg
