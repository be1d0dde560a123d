// The language controls of the options screen: one button or toggle per
// language. Each names its language in that language and switches to it when
// pressed.
#pragma once

#include <string>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/localization/ELanguage.h"

namespace sg {

class Button;
class GameObject;
class Text;
class Toggle;
class FieldReader;

// On a button with two children: the label "language" and the marker "button_on",
// shown while this button's language is the current one.
class GameLanguageButtonPresenter : public Component {
 public:
  ELanguage language = ELanguage::None;
  std::string stringId = "LanguageText";
  Ref<Text> text;

  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<Button> button_;
  Ref<GameObject> buttonOn_;
};

class GameLanguageTogglePresenter : public Component {
 public:
  ELanguage language = ELanguage::None;
  std::string stringId;
  Ref<Text> text;

  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  Ref<Toggle> toggle_;
};

}  // namespace sg
