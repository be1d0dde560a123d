#include "game/ui/OptionPresenter.h"

#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/ui/widgets.h"
#include "game/audio/SoundController.h"
#include "game/game_flow/GameController.h"
#include "game/localization/GameLanguagePresenters.h"
#include "game/services/CloudPresenter.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(OptionPresenter);

void OptionPresenter::ReadFields(FieldReader& r) {
  r.Field("cloudLoadButtton", cloudLoadButtton);
  r.Field("cloudSaveButtton", cloudSaveButtton);
}

void OptionPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const OptionPresenter&>(other);
  cloudLoadButtton = o.cloudLoadButtton;
  cloudSaveButtton = o.cloudSaveButtton;
}

void OptionPresenter::Awake() {
  // Button n is the language numbered n - 1, in the order of ELanguage.
  for (int n = 1; n <= 16; ++n) {
    std::string path = Format(kLanguagePath, n);
    GameObject* go = screen::At(gameObject(), path);
    if (!go) {
      screen::ReportMissing(gameObject(), "language button", path);
      continue;
    }
    auto* presenter = go->GetComponent<GameLanguageButtonPresenter>();
    if (!presenter) presenter = go->AddComponent<GameLanguageButtonPresenter>();
    presenter->language = static_cast<ELanguage>(n - 1);
  }

  if (Button* own = gameObject()->GetComponent<Button>()) {
    SceneExtension::SetComponent<ButtonEscape>(own);
    own->onClick.Add(this, [this] { Close(); });
  } else {
    screen::ReportMissing(gameObject(), "backdrop button", "");
  }

  SoundController* sound = screen::Sound();
  if (Toggle* t = screen::ToggleAt(gameObject(), kSoundPath)) {
    t->SetIsOn(!sound || sound->enableSoundEffect);  // before our handler: the switch shows it, nothing is written
    t->onValueChanged.Add(this, [](bool on) {
      if (SoundController* s = screen::Sound()) s->enableSoundEffect = on;
    });
  }
  if (Toggle* t = screen::ToggleAt(gameObject(), kMusicPath)) {
    t->SetIsOn(!sound || sound->enableBGM);
    t->onValueChanged.Add(this, [](bool on) {
      if (SoundController* s = screen::Sound()) s->enableBGM = on;
    });
  }
}

// Each press opens a new dialog over the options, which stay open beneath it. Without the
// dialog's screen the buttons are shown disabled.
void OptionPresenter::Start() {
  if (Button* b = cloudLoadButtton.get()) b->onClick.Add(this, [] { CloudPresenter::Open(CloudActionType::Load); });
  if (Button* b = cloudSaveButtton.get()) b->onClick.Add(this, [] { CloudPresenter::Open(CloudActionType::Save); });
  bool cloud = Resources::Load<Prefab>(CloudPresenter::kPath) != nullptr;
  for (Button* b : {cloudLoadButtton.get(), cloudSaveButtton.get()})
    if (b) b->interactable = cloud;
}

void OptionPresenter::Close() {
  // The first press closes; taps during the closing animation do nothing.
  if (closing_) return;
  closing_ = true;
  TweenPlay::Play(static_cast<Component*>(this), false);
  if (GameController* c = screen::Controller()) c->GotoTitle();
}

}  // namespace sg
