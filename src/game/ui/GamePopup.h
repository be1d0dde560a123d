// The game's message box: a text, an OK button and, in the two-button design,
// a cancel button. Filled in with chained calls, opened, and left alone: it
// closes itself on a press (or when its countdown runs out) and, when it
// brought its own animation group, is destroyed once the closing animation
// has run.
//
//   GamePopup::Popup_TwoButton()->SetText(...)->OnOkSubscribe(...)->Open(0);
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;
class Text;
class TweenPlay;
class GameObject;
class Transform;

class GamePopup : public Component {
 public:
  static constexpr const char* kOneButtonPath = "Prefabs_UI/GamePopup_OneButton";
  static constexpr const char* kTwoButtonPath = "Prefabs_UI/GamePopup_TwoButton";
  static constexpr const char* kParentPath = "Canvas_Ui";

  std::function<void()> onOk;
  std::function<void()> onCancel;
  Ref<Text> title;
  Ref<Text> text;
  Ref<Button> okButton;
  Ref<Button> cancelButton;
  Ref<GameObject> indicator;
  Ref<GameObject> delayCloseIconRoot;
  Ref<Text> delayCloseTimeText;
  Ref<GameObject> noadIconRoot;
  float delayCloseTime = 0;
  bool isOpen = false;
  bool enableAutoClose = true;
  Ref<TweenPlay> tweenGroup;
  bool IsReady = false;

  // A new popup under "Canvas_Ui"; null when the design is missing or has no GamePopup.
  static GamePopup* Popup_OneButton();
  static GamePopup* Popup_TwoButton();

  GamePopup* SetTitle(std::string_view value);
  GamePopup* SetText(std::string_view value);
  GamePopup* OnOkSubscribe(std::function<void()> action);
  GamePopup* OnCancelSubscribe(std::function<void()> action);
  GamePopup* EnableAutoClose(bool value);
  GamePopup* VisibleNoadIcon(bool value);
  // Shows the popup; a positive delay closes it (as a cancel) after that many real seconds.
  GamePopup* Open(float delayClose);
  void Close();
  void ClearDelayTime();
  void SetIndicator(GameObject* value);

  // True when the popup added its own animation group (and so destroys itself after closing).
  bool ownsTweenGroup() const { return ownsTweenGroup_; }

  void Awake() override;
  void FixedUpdate() override;
  void ReadFields(FieldReader& r) override;

 private:
  static GamePopup* Create(const char* path);
  // The one place that makes the copy of a popup design.
  static GameObject* CreatePopupObject(std::string_view path, Transform* parent);
  void OkPressed();
  void CancelPressed();
  void ShowCountdown();
  void SetPressable(bool on);

  bool ownsTweenGroup_ = false;
};

}  // namespace sg
