#include "game/localization/GameLanguagePresenters.h"

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/localization/GameLanguage.h"

namespace sg {

SG_REGISTER_COMPONENT(GameLanguageButtonPresenter);
SG_REGISTER_COMPONENT(GameLanguageTogglePresenter);

namespace {

// "language": "German" or 5 in a screen design.
void ReadLanguage(FieldReader& r, ELanguage& v) {
  r.Field("language", v,
          {{"Korean", ELanguage::Korean},
           {"Japanese", ELanguage::Japanese},
           {"English", ELanguage::English},
           {"French", ELanguage::French},
           {"Italian", ELanguage::Italian},
           {"German", ELanguage::German},
           {"Spanish", ELanguage::Spanish},
           {"ChineseSimplified", ELanguage::ChineseSimplified},
           {"ChineseTraditional", ELanguage::ChineseTraditional},
           {"Indonesian", ELanguage::Indonesian},
           {"Portuguese", ELanguage::Portuguese},
           {"Russian", ELanguage::Russian},
           {"Thai", ELanguage::Thai},
           {"Turkish", ELanguage::Turkish},
           {"Arabic", ELanguage::Arabic},
           {"Vietnamese", ELanguage::Vietnamese},
           {"None", ELanguage::None}});
}

GameObject* Child(const Component* c, const char* name) {
  Transform* t = c->transform()->Find(name);
  return t ? t->gameObject() : nullptr;
}

}  // namespace

void GameLanguageButtonPresenter::ReadFields(FieldReader& r) {
  ReadLanguage(r, language);
  r.Field("stringId", stringId);
}

void GameLanguageButtonPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const GameLanguageButtonPresenter&>(other);
  language = o.language;
  stringId = o.stringId;
}

void GameLanguageButtonPresenter::Awake() {
  if (GameObject* label = Child(this, "language")) text = label->GetComponent<Text>();
  button_ = gameObject()->GetComponent<Button>();
  buttonOn_ = Child(this, "button_on");

  // Per physics step: exactly one button of a full set shows its marker.
  WatchEveryFixedStep(
      this, [] { return GameLanguage::language.Value(); },
      [this](const ELanguage& current) {
        if (GameObject* marker = buttonOn_.get()) marker->SetActive(current == language);
      });
  if (Button* b = button_.get()) b->onClick.Add(this, [this] { GameLanguage::ChangeLanguage(language); });
}

// The options screen sets `language` right after adding the component, so the
// label waits for Start. It names the button's own language, not the current
// one, and so never needs rewriting.
void GameLanguageButtonPresenter::Start() {
  if (Text* label = text.get()) label->SetText(GameLanguage::GetText(stringId, language));
}

void GameLanguageTogglePresenter::ReadFields(FieldReader& r) {
  ReadLanguage(r, language);
  r.Field("stringId", stringId);
  r.Field("text", text);
}

void GameLanguageTogglePresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const GameLanguageTogglePresenter&>(other);
  language = o.language;
  stringId = o.stringId;
}

void GameLanguageTogglePresenter::Start() {
  toggle_ = gameObject()->GetComponent<Toggle>();
  if (Toggle* t = toggle_.get()) {
    // Set once, before our own subscription; it does not follow later changes.
    t->SetIsOn(language == GameLanguage::language.Value());
    auto onValue = [this](bool on) {
      if (on) GameLanguage::ChangeLanguage(language);
    };
    t->onValueChanged.Add(this, onValue);
    // The subscription reports the current value at once, so the current
    // language's toggle stores its language again.
    onValue(t->isOn());
  }
  if (Text* label = text.get()) label->SetText(GameLanguage::GetText(stringId, language));
}

}  // namespace sg
