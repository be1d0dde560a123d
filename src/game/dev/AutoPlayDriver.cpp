/*
 * Drives the game through its own buttons and collects figures for each run. Start finds the
 * controllers and subscribes to game state, result and collision events; those handlers fill the
 * current figures, while Update refreshes the running values and presses whatever the present
 * state calls for. The inRun_ flag spans a run from its first Ingame state to its result, across
 * falls and continues. Both sides share waitUntil_, which holds back the next press after a state
 * change or a press.
 */
#include "game/dev/AutoPlayDriver.h"

#include <cstdio>

#include "engine/app/engine.h"
#include "engine/physics/collider.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "engine/ui/widgets.h"
#include "game/game_flow/GameController.h"
#include "game/player/PlayerController.h"
#include "game/ui/GamePopup.h"
#include "game/ui/GameResultPresenter.h"
#include "game/ui/IntroPresenter.h"
#include "game/util/Finder.h"
#include "game/util/Format.h"

namespace sg {

SG_REGISTER_COMPONENT(AutoPlayDriver);

namespace {
// Long enough for a popup's opening animation, short enough to keep soak runs busy.
constexpr float kReactionSeconds = 0.6f;
}  // namespace

std::string AutoPlayDriver::Describe(int index, const RunFigures& f, bool finished) {
  auto n = [&f](const char* tag) {
    auto it = f.landings.find(tag);
    return it == f.landings.end() ? 0 : it->second;
  };
  // Sums the tags without a column of their own: two landings on GroundSlope and one on
  // GroundBonus print as other=3.
  int other = 0;
  for (auto& [tag, count] : f.landings)
    if (tag != "GroundA" && tag != "GroundB" && tag != "GroundC" && tag != "Ground") other += count;
  return Format(
      "run {0}{1}: distance={2} landings GroundA={3} GroundB={4} GroundC={5} Ground={6} other={7} flights={8} "
      "falls={9} continues={10} time={11:F1}s gems={12} bestCombo={13} comboTotal={14} bonusGems={15}",
      index, finished ? "" : " (unfinished)", f.distance, n("GroundA"), n("GroundB"), n("GroundC"), n("Ground"),
      other, f.flights, f.falls, f.continues, f.seconds, f.gems, f.bestCombo, f.comboTotal, f.bonusGems);
}

void AutoPlayDriver::Start() {
  Engine* engine = Engine::Instance();
  active_ = engine && engine->options().autoplay;
  if (!active_) {
    // --pilot: only the auto-play switch; the buttons stay the player's.
    if (engine && engine->options().pilot) {
      if (GameController* gc = gameObject()->scene()->FindObjectOfType<GameController>(true)) gc->autoPlayMode = true;
      if (PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>(true))
        pc->pilotSkill = engine->options().skill;
    }
    // Without --autoplay the driver takes no subscriptions, and active_ stays false, so Update and
    // OnDestroy do nothing even if they are called.
    SetEnabled(false);
    return;
  }
  steer = !engine->options().noSteer;
  if (PlayerController* pc = gameObject()->scene()->FindObjectOfType<PlayerController>(true))
    pc->pilotSkill = engine->options().skill;
  gc_ = gameObject()->scene()->FindObjectOfType<GameController>(true);
  player_ = gameObject()->scene()->FindObjectOfType<PlayerController>(true);
  GameController* gc = gc_.get();
  PlayerController* p = player_.get();
  if (!gc || !p) return;
  // The ground tags at zero from the start: a landing on a new tag would add a node in a run.
  for (const char* tag : {"Ground", "GroundA", "GroundB", "GroundC", "GroundSlope", "GroundSpecial", "GroundBonus"})
    current.landings[tag];
  subs_[0] = gc->gameState.Subscribe(this, [this](const GameState& s) {
    // A continue brings the state back to Ingame with inRun_ still set, so the figures carry on
    // instead of starting again from zero.
    if (s == GameState::Ingame && !inRun_) {
      inRun_ = true;
      // The tags seen so far stay in the map at zero: no new node per tag in every run.
      auto landings = std::move(current.landings);
      for (auto& entry : landings) entry.second = 0;
      // The map has to be moved out before this line, because the assignment replaces every
      // figure, the landings included.
      current = RunFigures{};
      current.landings = std::move(landings);
    }
    if (s == GameState::GameOver && inRun_) ++current.falls;
    if (s == GameState::GameContinueStandBy) ++current.continues;
    waitUntil_ = Time::realtimeSinceStartup() + kReactionSeconds;
  });
  // The result is the only place that counts a run as completed. It overwrites the running values
  // with the controller's final ones before the line is printed.
  subs_[1] = gc->onGameResult.Add(this, [this] {
    if (GameController* g = gc_.get()) {
      current.distance = g->CurrentPlayerDistance;
      current.seconds = g->CurrentPlayTime;
      current.gems = g->gemCount;
      current.bestCombo = g->BestComboCount;
      current.comboTotal = g->TotalComboCount;
      // The two bonuses are percentages of the gems picked up: 20 and 30 with 31 gems give 0.5 *
      // 31 = 15.5, cut to 15.
      float ratio = static_cast<float>(g->TotalFlyGemBonus + g->TotalComboGemBonus) * 0.01f;
      current.bonusGems = ratio > 0 ? static_cast<int>(ratio * static_cast<float>(g->gemCount)) : 0;
    }
    ++runsCompleted;
    std::printf("%s\n", Describe(runsCompleted, current, true).c_str());
    // Flushed per run, so a log fed through a pipe has the line even if the process is killed
    // later.
    std::fflush(stdout);
    inRun_ = false;
    waitUntil_ = Time::realtimeSinceStartup() + kReactionSeconds;
  });
  subs_[2] = p->onCollisionEnterDeck.Add(this, [this](const Collision& c) {
    GameController* g = gc_.get();
    if (c.gameObject && g && g->gameState.Value() == GameState::Ingame) ++current.landings[c.gameObject->tag()];
  });
  subs_[3] = p->onCollisionEnter.Add(this, [this](const Collision& c) {
    GameController* g = gc_.get();
    // The start ramp's slope only sets the run off; slopes on the track launch flights.
    if (c.gameObject && g && g->gameState.Value() == GameState::Ingame && c.gameObject->CompareTag("GroundSlope") &&
        c.gameObject->transform()->position().z > 20)
      ++current.flights;
  });
}

void AutoPlayDriver::Press(const char* path) {
  if (Button* b = Finder::Find<Button>(path)) b->Press();
}

// Presses at most one button per call; with several popups open the others wait for later calls.
bool AutoPlayDriver::PressOpenPopupOk() {
  popups_.clear();
  gameObject()->scene()->FindObjectsOfType(popups_);
  for (GamePopup* p : popups_)
    if (p->isOpen && p->okButton) {
      p->okButton->Press();
      return true;
    }
  return false;
}

// On the result: its button, then a store-review question on the way is declined.
bool AutoPlayDriver::PressResultToTitle() {
  Scene* s = gameObject()->scene();
  GameResultPresenter* result = s ? s->FindObjectOfType<GameResultPresenter>() : nullptr;
  // False means only that no result presenter was found. Once there is one the answer is true,
  // even if no button could be pressed, and Update then skips PressOpenPopupOk.
  if (!result) return false;
  popups_.clear();
  s->FindObjectsOfType(popups_);
  for (GamePopup* p : popups_)
    if (p->isOpen) {
      // An open popup is dealt with before the title button, which waits for a later call. OK is
      // pressed only when the popup has no cancel button.
      if (Button* b = (p->cancelButton ? p->cancelButton : p->okButton).get()) b->Press();
      return true;
    }
  if (result->gotoTitleButton) result->gotoTitleButton->Press();
  return true;
}

void AutoPlayDriver::Update() {
  GameController* gc = gc_.get();
  PlayerController* p = player_.get();
  if (!active_ || !gc || !p) return;
  if (inRun_) {
    // Keeps the furthest distance, so a lower reading later in the run cannot shrink it.
    current.distance = std::max(current.distance, gc->CurrentPlayerDistance);
    current.seconds = gc->CurrentPlayTime;
    current.gems = gc->gemCount;
  }
  if (Time::realtimeSinceStartup() < waitUntil_) return;
  switch (gc->gameState.Value()) {
    case GameState::Title:
      // Returns without setting a wait, so the title is checked again on the next update until
      // loading is done.
      if (!GameController::LoadedApp || IntroPresenter::loadingValue <= 1 || !p->LoadedCharacter()) return;
      // Set again before every start, so a change made to the switch during one run does not last
      // into the next.
      gc->autoPlayMode = steer;
      if (Button* b = Finder::Find<Button>("Canvas_Ui/Main_Ui/UnderUi/Root/Start (1)")) b->Press();
      else gc->GameStart();
      waitUntil_ = Time::realtimeSinceStartup() + kReactionSeconds;
      break;
    case GameState::GameOver:
      if (PressResultToTitle() || PressOpenPopupOk()) waitUntil_ = Time::realtimeSinceStartup() + kReactionSeconds;
      break;
    case GameState::GameContinueStandBy:
      Press("Canvas_Ui/GameContinue/ContinueButton");
      waitUntil_ = Time::realtimeSinceStartup() + kReactionSeconds;
      break;
    default:
      break;
  }
}

void AutoPlayDriver::OnDestroy() {
  if (active_ && inRun_) {
    // The run in progress takes the next number: after three completed runs it prints as run 4
    // (unfinished).
    std::printf("%s\n", Describe(runsCompleted + 1, current, false).c_str());
    std::fflush(stdout);
  }
}

}  // namespace sg
