// The buttons that reach the game service: the achievement and leaderboard
// buttons (one for iOS, one for every other platform, either may be absent),
// the sign-in button whose label says what pressing it does, and — until the
// options screen carries them — the two cloud buttons on the title.
#pragma once

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class Button;
class Text;

class AchievementPresenter : public Component {
 public:
  Ref<Button> showButton, showButtoniOS;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class LeaderboardPresenter : public Component {
 public:
  Ref<Button> button, buttoniOS;
  void Awake() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;
};

class SocialLoginPresenter : public Component {
 public:
  Ref<Button> loginButton;
  Ref<Text> loginStateText;
  void Awake() override;
  void Start() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  void SetLabel(bool login);
  WatchHandle languageWatch_, loginWatch_;
};

}  // namespace sg
