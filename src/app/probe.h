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
  ShopButton = 5,
  OptionButton = 6,
  FreeGemButton = 7,
  BoosterBuy = 8,
  BoosterOn = 9,
  PauseContinue = 10,
  PauseRestart = 11,
  PauseMainMenu = 12,
  ResultToTitle = 13,
  OptionClose = 14,
  OptionSound = 15,
  OptionMusic = 16,
  CloudLoad = 17,
  CloudSave = 18,
  // The options' language buttons: LanguageFirst + the ELanguage number (0 Korean ... 15 Vietnamese).
  LanguageFirst = 100,
};

// The game state's number, or -1 before the game controller exists.
int ProbeGameState();
// The run's distance so far.
int ProbeDistance();
// Centre of a shown button in drawable pixels from the top left; false when it is not shown.
bool ProbeButton(ProbeTarget target, float& x, float& y);
// One line with the state, the language and every button: "state=1 distance=0 language=2 start=270,610
// ok=-1,-1 ... lang5=..." (-1,-1: not shown).
std::string ProbeLine();

}  // namespace sg::app
