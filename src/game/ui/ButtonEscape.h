// Routes the back key to the topmost panel: every shown ButtonEscape joins one
// list in the order of showing, and the back key presses the button of the one
// that joined last (once per press), then drops it from the list.
#pragma once

#include <vector>

#include "engine/scene/component.h"

namespace sg {

class ButtonEscape : public Component {
 public:
  static constexpr const char* kIndicatorPath = "Canvas_Ui/Indicator";

  // Shown and not yet used, oldest first.
  static const std::vector<ButtonEscape*>& ButtonEscapeList() { return buttonEscapeList; }
  // True in the frame in which a ButtonEscape took the back key, so that no
  // other back-key handler acts on the same press.
  static bool HandledThisFrame();
  // The back key may act: start-up is over and the busy indicator is not shown.
  static bool BackKeyAllowed();
  // A new engine starts: no button listed, no press taken.
  static void ResetForNewEngine();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  static bool Remove(ButtonEscape* b);
  static inline std::vector<ButtonEscape*> buttonEscapeList;
  static inline int handledFrame_ = -1;
};

}  // namespace sg
