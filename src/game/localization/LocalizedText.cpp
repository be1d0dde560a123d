/*
 * Keeps a label in step with its text key and the current language. The per-frame watch, a changed
 * key and SubscribeAll all end in Refresh, which looks the key up through GameLanguage.
 */
#include "game/localization/LocalizedText.h"

#include <vector>

#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "game/localization/GameLanguage.h"

namespace sg {

SG_REGISTER_COMPONENT(LocalizedText);

void LocalizedText::ReadFields(FieldReader& r) { r.Field("stringId", stringId); }

void LocalizedText::CopyFieldsFrom(const Component& other) {
  stringId = static_cast<const LocalizedText&>(other).stringId;
}

void LocalizedText::Awake() {
  text_ = gameObject()->GetComponent<Text>();
  // Polled once per frame: the first evaluation writes the label, then every change.
  watch_ = WatchEveryFrame(
      this, [] { return GameLanguage::language.Value(); }, [this](const ELanguage&) { Refresh(); });
}

void LocalizedText::Refresh() {
  if (Text* label = text_.get()) label->SetText(GameLanguage::GetText(stringId));
}

void LocalizedText::SetText(std::string newStringId) {
  stringId = std::move(newStringId);
  // The key may be set before Awake has run, so the label is looked up here when it is not known
  // yet.
  if (!text_) text_ = gameObject()->GetComponent<Text>();
  Refresh();
}

void LocalizedText::SetText(Text* label, std::string_view id) {
  if (label) label->SetText(GameLanguage::GetText(id));
}

// GameLanguage calls this when a language's column arrives late: the language value is then the
// same as before, so a watch comparing values sees no change.
void LocalizedText::SubscribeAll() {
  Scene* scene = Scene::Current();
  if (!scene) return;
  std::vector<LocalizedText*> all;
  scene->FindObjectsOfType(all, true);
  for (LocalizedText* t : all) t->Refresh();
}

}  // namespace sg
