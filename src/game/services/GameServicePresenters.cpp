/*
 * Connects buttons in the scene to the game service. In Awake the achievement and leaderboard
 * presenters show the button meant for the current service platform and hide its twin; a press
 * looks the implementation up afresh, so one that was replaced is picked up and a missing one
 * makes the press do nothing. The sign-in presenter signs in or out depending on the current
 * state. Its press handler does not touch the label: two watches set it when the language or the
 * sign-in state changes.
 */
#include "game/services/GameServicePresenters.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/localization/GameLanguage.h"
#include "game/services/GameServiceManager.h"
#include "game/ui/GamePopup.h"
#include "game/util/Format.h"
#include "game/util/PublicMethodScene.h"
#include "platform/services/game_service_backend.h"
#include "game/services/GameServiceCommon.h"

namespace sg {

SG_REGISTER_COMPONENT(AchievementPresenter);
SG_REGISTER_COMPONENT(LeaderboardPresenter);
SG_REGISTER_COMPONENT(SocialLoginPresenter);

namespace {

// The popup of the iOS buttons when sign-in did not succeed.
void NotSignedInPopupIOS() {
  // This is handed over as onLogin, which runs whatever the sign-in step's result, so success has
  // to be ruled out here before the popup opens.
  if (GameServiceManager::Instance().IsLogin()) return;
  if (GamePopup* p = GamePopup::Popup_OneButton())
    p->SetText(GameLanguage::GetText("Game_PopUpText_CenterNotLoginIOS"))->Open(0);
}

// Shows the button meant for this platform and wires it; hides the other.
void WireButton(Component* owner, Button* button, bool forIOS, std::function<void()> onPress) {
  if (!button) return;
  // Equal flags mean a match: on Android the button with forIOS false is shown (false == false)
  // and the iOS one hidden. The platform is read once, when the owner awakes; a later override
  // does not swap the buttons.
  bool show = forIOS == GameServiceManager::IsServiceIOS();
  button->gameObject()->SetActive(show);
  button->onClick.Add(owner, std::move(onPress));
}

}  // namespace

// ---- achievements and leaderboard ------------------------------------------------------

void AchievementPresenter::ReadFields(FieldReader& r) {
  r.Field("showButton", showButton);
  r.Field("showButtoniOS", showButtoniOS);
}
void AchievementPresenter::CopyFieldsFrom(const Component& other) {
  // The cast is unchecked, so `other` must be an AchievementPresenter. The references alone are
  // copied; press handlers are added by each component's own Awake.
  const auto& o = static_cast<const AchievementPresenter&>(other);
  showButton = o.showButton;
  showButtoniOS = o.showButtoniOS;
}

void AchievementPresenter::Awake() {
  WireButton(this, showButton.get(), false, [] {
    if (GameServiceImpl* s = GameServiceManager::Instance().Service()) s->ShowAchievement([] {});
  });
  WireButton(this, showButtoniOS.get(), true, [] {
    if (GameServiceImpl* s = GameServiceManager::Instance().Service()) s->ShowAchievement(NotSignedInPopupIOS);
  });
}

void LeaderboardPresenter::ReadFields(FieldReader& r) {
  r.Field("button", button);
  r.Field("buttoniOS", buttoniOS);
}
void LeaderboardPresenter::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const LeaderboardPresenter&>(other);
  button = o.button;
  buttoniOS = o.buttoniOS;
}

void LeaderboardPresenter::Awake() {
  WireButton(this, button.get(), false, [] {
    if (GameServiceImpl* s = GameServiceManager::Instance().Service()) s->ShowLeaderBoard("", [] {});
  });
  WireButton(this, buttoniOS.get(), true, [] {
    if (GameServiceImpl* s = GameServiceManager::Instance().Service()) s->ShowLeaderBoard("", NotSignedInPopupIOS);
  });
}

// ---- sign-in -----------------------------------------------------------------------------

void SocialLoginPresenter::ReadFields(FieldReader& r) {
  r.Field("loginButton", loginButton);
  r.Field("loginStateText", loginStateText);
}
void SocialLoginPresenter::CopyFieldsFrom(const Component& other) {
  // The two watches are left out of the copy: they capture the component that made them, and Start
  // makes a fresh pair.
  const auto& o = static_cast<const SocialLoginPresenter&>(other);
  loginButton = o.loginButton;
  loginStateText = o.loginStateText;
}

void SocialLoginPresenter::Awake() { gameObject()->SetActive(true); }

void SocialLoginPresenter::SetLabel(bool login) {
  // The label names the action, not the state: signed in shows the logout text.
  PublicMethod::SetText(loginStateText.get(), GameLanguage::GetText(login ? "FEATURED_TEXT_LOGOUT" : "FEATURED_TEXT_LOGIN"));
}

void SocialLoginPresenter::Start() {
  languageWatch_ = WatchEveryFrame(
      this, [] { return GameLanguage::language.Value(); },
      [this](const ELanguage&) { SetLabel(GameServiceManager::Instance().IsLogin()); });
  // Sign-in can end well after the press, or start elsewhere in the game, so the label follows the
  // state rather than the button.
  loginWatch_ = WatchEveryFixedStep(
      this, [] { return GameServiceManager::Instance().IsLogin(); }, [this](const bool& login) { SetLabel(login); });
  if (Button* b = loginButton.get())
    b->onClick.Add(this, [] {
      Log::Info("Login button on click");
      platform::GameServiceBackend* social = GameServiceCommon::Social();
      // Logged for diagnosis only, with a null platform counting as not authenticated. The choice
      // below rests on the manager's IsLogin.
      Log::Info(Format("Social authenticated:{0}", social && social->IsAuthenticated()));
      GameServiceManager& manager = GameServiceManager::Instance();
      if (manager.IsLogin()) {
        Log::Info("Social Logout");
        manager.Logout([] {});
      } else {
        Log::Info("Social Login");
        manager.Login([](EResult) {});
      }
    });
}

}  // namespace sg
