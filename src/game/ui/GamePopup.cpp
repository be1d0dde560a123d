/*
 * Builds a message box from a design and runs it from opening to closing. Create makes the copy,
 * Awake wires the buttons and the animation group, the chained setters fill it in, and Open shows
 * it and starts the countdown, if there is one. A press or the end of the countdown takes the
 * subscribed action out, runs it and, unless automatic closing is off for presses, goes on to
 * Close, which locks the buttons and plays the animation backwards. Subscribe before Open, because
 * subscribing removes the countdown.
 */
#include "game/ui/GamePopup.h"

#include "game/world/GameObjectManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/ui/ButtonEscape.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"
#include "game/util/SceneExtension.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(GamePopup);

void GamePopup::ReadFields(FieldReader& r) {
  r.Field("title", title);
  r.Field("text", text);
  r.Field("okButton", okButton);
  r.Field("cancelButton", cancelButton);
  r.Field("indicator", indicator);
  r.Field("delayCloseIconRoot", delayCloseIconRoot);
  r.Field("delayCloseTimeText", delayCloseTimeText);
  r.Field("noadIconRoot", noadIconRoot);
  r.Field("delayCloseTime", delayCloseTime);
  r.Field("enableAutoClose", enableAutoClose);
}

GamePopup* GamePopup::Popup_OneButton() { return Create(kOneButtonPath); }
GamePopup* GamePopup::Popup_TwoButton() { return Create(kTwoButtonPath); }

GameObject* GamePopup::CreatePopupObject(std::string_view path, Transform* parent) {
  // Popups are never pooled: each is a fresh copy that goes away when it closes.
  GameObjectManager* pool = GameObjectManager::Instance();
  return pool ? pool->CreateGameObject(std::string(path), parent, false) : nullptr;
}

GamePopup* GamePopup::Create(const char* path) {
  GameObject* parent = Finder::Find(kParentPath);
  // Outside the canvas the popup is neither drawn nor pressable, but callers chain on the result.
  if (!parent) Log::Warning(std::string("GamePopup: no \"") + kParentPath + "\" in the scene; " + path + " made at the root");
  GameObject* go = CreatePopupObject(path, parent ? parent->transform() : nullptr);
  if (!go) return nullptr;
  GamePopup* popup = go->GetComponent<GamePopup>();
  if (!popup) {
    Log::Error(std::string("GamePopup: the design '") + path + "' has no GamePopup component");
    // Without the component nothing here could close the copy, so it must not stay in the scene.
    DestroyImmediate(go);
    return nullptr;
  }
  return popup;
}

void GamePopup::Awake() {
  if (GameObject* icon = noadIconRoot.get()) icon->SetActive(false);

  // A design with its own TweenPlay keeps that group's settings, including what happens on
  // completion. Only an added group is set here to deactivate and destroy the popup at the end.
  TweenPlay* group = gameObject()->GetComponent<TweenPlay>();
  if (!group) {
    group = gameObject()->AddComponent<TweenPlay>();
    group->enableOnPlay = true;
    group->isCompleteThenDeactive = true;
    group->isCompleteThenDestroy = true;
    ownsTweenGroup_ = true;
  }
  group->Setup();
  tweenGroup = group;

  if (Button* ok = okButton.get()) ok->onClick.Add(this, [this] { OkPressed(); });
  if (Button* cancel = cancelButton.get())
    cancel->onClick.Add(this, [this] { CancelPressed(); });
  // True while the popup is not open: Open clears it and Close sets it again.
  IsReady = true;
}

GamePopup* GamePopup::SetTitle(std::string_view value) {
  if (Text* label = title.get()) label->SetText(std::string(value));
  return this;
}

GamePopup* GamePopup::SetText(std::string_view value) {
  if (Text* label = text.get()) label->SetText(std::string(value));
  return this;
}

GamePopup* GamePopup::OnOkSubscribe(std::function<void()> action) {
  // Drops a countdown already running, so the popup then waits for a press. A second subscription
  // replaces the first.
  ClearDelayTime();
  onOk = std::move(action);
  return this;
}

GamePopup* GamePopup::OnCancelSubscribe(std::function<void()> action) {
  ClearDelayTime();
  onCancel = std::move(action);
  return this;
}

GamePopup* GamePopup::EnableAutoClose(bool value) {
  enableAutoClose = value;
  return this;
}

GamePopup* GamePopup::VisibleNoadIcon(bool value) {
  if (GameObject* icon = noadIconRoot.get()) icon->SetActive(value);
  return this;
}

void GamePopup::SetIndicator(GameObject* value) {
  // Null is ignored and the indicator set before stays.
  if (value) indicator = value;
}

void GamePopup::ClearDelayTime() {
  delayCloseTime = 0;
  if (GameObject* root = delayCloseIconRoot.get()) root->SetActive(false);
}

GamePopup* GamePopup::Open(float delayClose) {
  // A second call while open changes nothing, not even the delay.
  if (isOpen) return this;
  // No portable call stack without platform help: the popup and its delay say where it came from.
  Log::Info(Format("GamePopup.Open(), StackTrace:{0}",
                   Format("GamePopup.Open({0}) on {1}", delayClose, SceneExtension::GetHierarchy(gameObject()))));
  isOpen = true;
  gameObject()->SetActive(true);
  SetPressable(true);
  if (TweenPlay* group = tweenGroup.get()) group->Play();
  // A negative delay means no countdown, the same as 0. The value given here replaces the 0 left
  // by the subscriptions.
  delayCloseTime = delayClose < 0 ? 0 : delayClose;
  if (GameObject* root = delayCloseIconRoot.get()) root->SetActive(delayCloseTime > 0);
  if (delayCloseTime > 0) ShowCountdown();
  IsReady = false;
  return this;
}

void GamePopup::Close() {
  // Makes a repeated Close harmless: an action may close the popup itself before OkPressed,
  // CancelPressed or FixedUpdate gets to its own Close.
  if (!isOpen) return;
  isOpen = false;
  delayCloseTime = 0;
  // A closing popup is still on screen for its animation: none of its presses
  // may act any more, and its back-key markers leave the list now.
  onOk = nullptr;
  onCancel = nullptr;
  SetPressable(false);
  if (TweenPlay* group = tweenGroup.get()) group->PlayBackwards(true);
  if (GameObject* busy = indicator.get()) busy->SetActive(false);
  IsReady = true;
}

void GamePopup::ShowCountdown() {
  // Rounded up, so 2.1 seconds left read as 3, and 0 appears only when the time is over.
  if (Text* label = delayCloseTimeText.get())
    label->SetText(std::to_string(static_cast<int>(std::ceil(delayCloseTime))));
}

void GamePopup::FixedUpdate() {
  if (delayCloseTime <= 0) return;
  // Inside a fixed step this is the step's length, so the countdown follows real seconds at any frame rate.
  delayCloseTime = std::max(0.0f, delayCloseTime - Time::unscaledDeltaTime());
  ShowCountdown();
  if (delayCloseTime > 0) return;
  // Running out counts as cancel, whatever enableAutoClose says.
  Ref<GamePopup> self(this);
  // Taken out before it runs, so it cannot run twice. The action may destroy the popup, so self is
  // tested before a member is touched again.
  if (onCancel) {
    std::function<void()> action = std::move(onCancel);
    onCancel = nullptr;
    action();
    if (!self) return;
  }
  Close();
}

void GamePopup::SetPressable(bool on) {
  // Either button may be missing from a design, hence the null test. The back-key marker is
  // switched together with its button, so the back key does not press a locked one.
  for (const Ref<Button>& b : {okButton, cancelButton})
    if (Button* button = b.get()) {
      button->interactable = on;
      if (ButtonEscape* escape = button->gameObject()->GetComponent<ButtonEscape>()) escape->SetEnabled(on);
    }
}

void GamePopup::OkPressed() {
  if (!isOpen) return;
  Ref<GamePopup> self(this);
  if (onOk) {
    // Cleared before it runs so that an action which subscribes a new one keeps it.
    std::function<void()> action = std::move(onOk);
    onOk = nullptr;
    action();
    if (!self) return;
    // With enableAutoClose off the popup can stay open with the indicator showing, and a further
    // OK press does nothing until a new action is subscribed.
    if (GameObject* busy = indicator.get()) busy->SetActive(true);
  }
  if (enableAutoClose) Close();
}

void GamePopup::CancelPressed() {
  if (!isOpen) return;
  Ref<GamePopup> self(this);
  // The same order as in OkPressed, but this path does not show the indicator.
  if (onCancel) {
    std::function<void()> action = std::move(onCancel);
    onCancel = nullptr;
    action();
    if (!self) return;
  }
  if (enableAutoClose) Close();
}

}  // namespace sg
