#include "game/ui/ButtonEscape.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "engine/ui/widgets.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"

namespace sg {

SG_REGISTER_COMPONENT(ButtonEscape);

bool ButtonEscape::HandledThisFrame() { return handledFrame_ == Time::frameCount(); }

// The frame clock restarts with each engine: a press kept from an earlier one would make this
// one's same-numbered frame look handled.
void ButtonEscape::ResetForNewEngine() {
  buttonEscapeList.clear();
  handledFrame_ = -1;
}

bool ButtonEscape::BackKeyAllowed() {
  if (IntroPresenter::loadingValue <= 1) return false;
  GameObject* busy = Finder::Find(kIndicatorPath);
  return !(busy && busy->activeSelf());
}

bool ButtonEscape::Remove(ButtonEscape* b) {
  auto it = std::find(buttonEscapeList.begin(), buttonEscapeList.end(), b);
  if (it == buttonEscapeList.end()) return false;
  buttonEscapeList.erase(it);
  return true;
}

void ButtonEscape::OnEnable() {
  Remove(this);
  buttonEscapeList.push_back(this);
  Log::Info(Format("ButtonEscape.OnEnable(), listCount:{0}, name:{1}", buttonEscapeList.size(),
                   SceneExtension::GetHierarchy(gameObject())));
}

void ButtonEscape::OnDisable() {
  if (!Remove(this)) return;
  Log::Info(Format("ButtonEscape.OnDisable(), listCount:{0}, name:{1}", buttonEscapeList.size(),
                   SceneExtension::GetHierarchy(gameObject())));
}

// The list holds plain pointers; a component must never stay in it past its life.
void ButtonEscape::OnDestroy() { Remove(this); }

void ButtonEscape::Update() {
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  // One press acts once: the button that fired may reveal or leave another one last in the list.
  if (HandledThisFrame()) return;
  if (IntroPresenter::loadingValue <= 1) return;
  if (buttonEscapeList.empty() || buttonEscapeList.back() != this) return;
  if (GameObject* busy = Finder::Find(kIndicatorPath); busy && busy->activeSelf()) return;

  handledFrame_ = Time::frameCount();
  Log::Info(Format("ButtonEscape.GetKeyDown(), listCount:{0}, name:{1}", buttonEscapeList.size(),
                   SceneExtension::GetHierarchy(gameObject())));
  // Out of the list before the press: its handlers may hide or destroy this very object.
  Remove(this);
  if (Button* button = gameObject()->GetComponent<Button>()) button->Press();
}

}  // namespace sg
