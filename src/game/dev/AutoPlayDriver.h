// Plays the game by itself when the process runs with --autoplay: starts a
// run from the title, lets the pilot steer (or nobody, with --no-steer),
// takes every continue offered, returns to the title and starts again, and
// prints one line of figures per run.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/reactive.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"
#include "game/game_flow/GameState.h"

namespace sg {

class GameController;
class PlayerController;
class GamePopup;

class AutoPlayDriver : public Component {
 public:
  struct RunFigures {
    int distance = 0;
    std::map<std::string, int> landings;  // by ground tag
    int flights = 0;
    int falls = 0;
    int continues = 0;
    float seconds = 0;
    int gems = 0;  // picked up in the run (GameController::gemCount)
    int bestCombo = 0, comboTotal = 0;
    int bonusGems = 0;  // paid on top by the result (combo and flight bonuses)
  };
  // Completed runs, for tests and the summary.
  int runsCompleted = 0;
  RunFigures current;
  bool steer = true;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static std::string Describe(int index, const RunFigures& f, bool finished);

 private:
  void Press(const char* path);
  bool PressOpenPopupOk();
  bool PressResultToTitle();

  Ref<GameController> gc_;
  Ref<PlayerController> player_;
  bool active_ = false;
  bool inRun_ = false;
  float waitUntil_ = 0;
  Subscription subs_[4];
  std::vector<GamePopup*> popups_;  // reused by the popup searches
};

}  // namespace sg
