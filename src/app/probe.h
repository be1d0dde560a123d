// What the browser and window tests ask the running game: the game state and
// where its buttons are on the screen, so that they can touch them like a player.
#pragma once

#include <string>

namespace sg::app {

enum class ProbeTarget {
  StartButton = 0,
  PopupOk = 1,
  PopupCancel = 2,
  ContinueButton = 3,
  PauseButton = 4,
  // The title's shop button and the shop's own; slots follow from ShopSlot0 on.
  ShopButton = 5,
  ShopClose = 6,
  ShopLeft = 7,
  ShopRight = 8,
  ShopSelect = 9,
  ShopBuy = 10,
  ShopSlot0 = 11,  // .. 18
  // The game service's buttons and screens.
  LoginButton = 19,
  AchievementsButton = 20,
  LeaderboardButton = 21,
  ServiceClose = 22,
  CloudConfirm = 23,
  // The house ad on the screen and the title's video offer.
  AdClose = 24,
  AdKeepWatching = 25,
  AdCloseAnyway = 26,
  VideoOffer = 27,
  // The screens of the run and around it (a range of their own, clear of other screens' targets).
  TitleOption = 41,
  TitleFreeGem = 42,
  BoosterBuy = 43,
  BoosterOn = 44,
  PauseContinue = 45,
  PauseRestart = 46,
  PauseMainMenu = 47,
  ResultToTitle = 48,
  OptionClose = 49,
  OptionSound = 50,
  OptionMusic = 51,
  OptionCloudLoad = 52,
  OptionCloudSave = 53,
  // The options' language buttons: LanguageFirst + the ELanguage number (0 Korean ... 15 Vietnamese).
  LanguageFirst = 100,
};
constexpr int kProbeTargetCount = static_cast<int>(ProbeTarget::VideoOffer) + 1;

// The game state's number, or -1 before the game controller exists.
int ProbeGameState();
// The run's distance so far.
int ProbeDistance();
// Centre of a shown button in drawable pixels from the top left; false when it is not shown.
bool ProbeButton(ProbeTarget target, float& x, float& y);
// One line with the state, the language, the avatar progress and every button: "state=1 distance=0
// language=2 unlock=1 ... start=270,610 ok=-1,-1 ... lang5=..." (-1,-1: not shown).
std::string ProbeLine();

}  // namespace sg::app
