/*
 * Shows a run's figures and popups by watching the game controller's counters and the save, and
 * turns button presses into controller calls. Most presenters do their set-up in Awake, where they
 * hand a getter and a handler to a watch; the handler then writes the text, restarts a tween or
 * plays a clip. The controller is looked up again at each use and not kept, and a counter's getter
 * gives 0 while there is none. Both badges follow the avatar through PlaceOverWorldPoint, called
 * again as the avatar moves.
 */
#include "game/ui/IngamePresenters.h"

#include <algorithm>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/audio/SoundController.h"
#include "game/game_flow/GameController.h"
#include "game/persistence/GameSaveFile.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/ScreenUtil.h"
#include "game/util/Extension.h"
#include "game/util/Finder.h"
#include "game/util/SceneExtension.h"
#include "game/util/TweenPlay.h"

namespace sg {

SG_REGISTER_COMPONENT(IngamePresenter);
SG_REGISTER_COMPONENT(GameScorePresenter);
SG_REGISTER_COMPONENT(GemPresenter);
SG_REGISTER_COMPONENT(GameComboBonusPresenter);
SG_REGISTER_COMPONENT(GameFlyBonusPresenter);
SG_REGISTER_COMPONENT(GamePausePresenter);
SG_REGISTER_COMPONENT(GameContinuePresenter);
SG_REGISTER_COMPONENT(ComboSoundPresenter);

namespace {
// The reference is taken by value because the coroutine outlives the call that started it. It is
// resolved only after the wait, so an object that is gone by then is skipped.
Routine ShowAfter(Ref<GameObject> go, float seconds) {
  co_await WaitSeconds(seconds);
  if (GameObject* g = go.get()) g->SetActive(true);
}

// What a run shows later (the pause button after a second, the badges) wakes with the
// panel, so its first show in a run's steady frames does no first-time work.
void WakeHidden(GameObject* go) {
  if (go && go->scene()) go->scene()->Awaken(go);
}
}  // namespace

// ---- pause button -----------------------------------------------------------------

void IngamePresenter::Awake() {
  // Kept for OnEnable, which hides the button and shows it again later.
  stop_ = screen::At(gameObject(), "stop");
  screen::OnPress(this, "stop", [] {
    if (GameController* c = screen::Controller()) c->GamePause();
  });
  WakeHidden(stop_.get());
}

// A tap right at the start of a run, or right after a continue, cannot pause.
void IngamePresenter::OnEnable() {
  GameObject* stop = stop_.get();
  if (!stop) return;
  // Each enable hides the button anew and starts another wait of kPauseButtonDelay, 1 second.
  stop->SetActive(false);
  StartCoroutine(ShowAfter(stop_, kPauseButtonDelay));
}

// ---- distance, best and gems ------------------------------------------------------

void GameScorePresenter::ReadFields(FieldReader& r) {
  r.Field("currentScoreText", currentScoreText);
  r.Field("bestScore", bestScore);
}
void GameScorePresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const GameScorePresenter&>(other);
  currentScoreText = o.currentScoreText;
  bestScore = o.bestScore;
}

void GameScorePresenter::Awake() {
  // Waits for the save to be loaded (checked once a frame), then follows it.
  waitForLoad_ = WatchEveryFrame(
      this, [] { return GameController::LoadedApp; },
      [this](const bool& loaded) {
        if (loaded) Wire();
      });
}

void GameScorePresenter::Wire() {
  // Both watches below must be registered once only, so a repeated "loaded" signal stops here.
  if (wired_) return;
  wired_ = true;
  waitForLoad_.Dispose();  // loaded once is enough: no reason to look every frame after
  // Reads the save at each call instead of keeping a copy, so both watches below see a record
  // saved in the meantime.
  auto best = [] { return static_cast<int>(GameSaveFile::Data().bestScore); };
  WatchEveryFixedStep(
      this,
      [] {
        GameController* c = screen::Controller();
        return c ? c->CurrentPlayerDistance : 0;
      },
      [this, best](const int& distance) {
        // With a record of 500, a distance of 300 shows 300 here and 500 as the best; a distance
        // of 620 shows 620 in both.
        if (Text* t = currentScoreText.get()) t->SetText(Extension::ToNumberString(distance));
        // A run that beats the record shows it counting up before it is saved.
        if (Text* t = bestScore.get()) t->SetText(Extension::ToNumberString(std::max(distance, best())));
      });
  // Follows the saved record by itself, since it can change while the distance stands still.
  WatchEveryFixedStep(this, best, [this](const int& saved) {
    if (Text* t = bestScore.get()) t->SetText(Extension::ToNumberString(saved));
  });
}

void GemPresenter::ReadFields(FieldReader& r) { r.Field("currentGemText", currentGemText); }
void GemPresenter::CopyFieldsFrom(const Component& other) {
  currentGemText = static_cast<const GemPresenter&>(other).currentGemText;
}

void GemPresenter::Awake() {
  // The count comes from the save and not from the controller, so the label follows gems gained or
  // spent without the code that changes them calling this presenter.
  WatchEveryFixedStep(
      this, [] { return GameSaveFile::Data().gemCount; },
      [this](const int& gems) {
        if (Text* t = currentGemText.get()) t->SetText(Extension::ToNumberString(gems));
      });
}

// ---- badges over the avatar -------------------------------------------------------

void PlaceOverWorldPoint(RectTransform* badge, const Transform* pivot) {
  Camera* cam = Camera::main();
  auto* parent = badge ? dynamic_cast<RectTransform*>(badge->parent()) : nullptr;
  Canvas* canvas = badge ? badge->canvas() : nullptr;
  // With a piece missing the badge keeps its last position.
  if (!cam || !pivot || !parent || !canvas) return;
  // Viewport to canvas units, then into the parent's box (the safe area may move it).
  Vector3 vp = cam->WorldToViewportPoint(pivot->position());
  // A viewport point runs from 0 to 1 across the view, so on a canvas of 1000 x 500 the point
  // (0.5, 0.6) becomes (500, 300).
  Vector2 size = canvas->size();
  Vector2 point{vp.x * size.x, vp.y * size.y};
  Rect box = parent->CanvasRect();
  UiAffine map = parent->LocalToCanvas();
  // anchoredPosition counts from the anchor, so the anchor's own canvas point is needed first. For
  // a parent box at (0, 0) of 1000 x 500 and an anchorMin of (0.5, 0.5) it is (500, 250). Only
  // anchorMin is read.
  Vector2 anchor{box.x + box.width * badge->anchorMin.x, box.y + box.height * badge->anchorMin.y};
  // A scale of 0 counts as 1, which keeps the division below defined.
  float sx = map.scale.x != 0 ? map.scale.x : 1, sy = map.scale.y != 0 ? map.scale.y : 1;
  // Dividing by the scale turns canvas units into the parent's own. In the example the difference
  // is (0, 50); a parent scaled by 2 would need (0, 25).
  badge->anchoredPosition = {(point.x - anchor.x) / sx, (point.y - anchor.y) / sy};
}

void GameComboBonusPresenter::ReadFields(FieldReader& r) {
  r.Field("playerComboPivot", playerComboPivot);
  r.Field("comboRoot", comboRoot);
  r.Field("comboCountText", comboCountText);
  r.Field("comboScoreText", comboScoreText);
}
void GameComboBonusPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const GameComboBonusPresenter&>(other);
  playerComboPivot = o.playerComboPivot;
  comboRoot = o.comboRoot;
  comboCountText = o.comboCountText;
  comboScoreText = o.comboScoreText;
}

void GameComboBonusPresenter::Awake() {
  GameObject* badge = comboRoot.get();
  // Without its badge the presenter registers no watch, and LateUpdate returns at once.
  if (!badge) {
    screen::ReportMissing(gameObject(), "design field comboRoot", "GameComboBonusPresenter.comboRoot");
    return;
  }
  badge->SetActive(false);
  // The handler below looks for a TweenPlay on the badge at each combo step, so it is put in place
  // beforehand.
  SceneExtension::SetComponent<TweenPlay>(badge->transform());
  WakeHidden(badge);
  WatchEveryFixedStep(
      this,
      [] {
        GameController* c = screen::Controller();
        return c ? c->CurrentComboCount : 0;
      },
      [this](const int& count) {
        // Back to 0 does nothing here: the badge's own animation fades it.
        if (count <= 0) return;
        GameController* c = screen::Controller();
        // Restarted at each step, so a badge still fading from the step before starts over from
        // the beginning.
        if (GameObject* b = comboRoot.get())
          if (TweenPlay* group = b->GetComponent<TweenPlay>()) group->Restart();
        if (Text* t = comboCountText.get()) t->SetText(std::to_string(count));
        // The gem bonus is not the watched value: it is read at the moment the count changes.
        if (Text* t = comboScoreText.get()) t->SetText(std::to_string(c ? c->CurrentComboGemBonus : 0));
        LateUpdate();  // placed before it is first drawn
      });
}

void GameComboBonusPresenter::LateUpdate() {
  GameObject* badge = comboRoot.get();
  GameObject* pivot = playerComboPivot.get();
  // A hidden badge needs no placing; the handler above calls this method itself right after
  // showing it.
  if (!badge || !pivot || !badge->activeInHierarchy()) return;
  PlaceOverWorldPoint(dynamic_cast<RectTransform*>(badge->transform()), pivot->transform());
}

void GameFlyBonusPresenter::ReadFields(FieldReader& r) {
  r.Field("playerFlyScorePivot", playerFlyScorePivot);
  r.Field("flyScoreRoot", flyScoreRoot);
  r.Field("flyScoreText", flyScoreText);
}
void GameFlyBonusPresenter::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const GameFlyBonusPresenter&>(other);
  playerFlyScorePivot = o.playerFlyScorePivot;
  flyScoreRoot = o.flyScoreRoot;
  flyScoreText = o.flyScoreText;
}

void GameFlyBonusPresenter::Awake() {
  // A pivot set in the design wins; the path is searched only when there is none.
  if (!playerFlyScorePivot) playerFlyScorePivot = Finder::Find(kPivotPath);
  GameObject* badge = flyScoreRoot.get();
  if (!badge) {
    screen::ReportMissing(gameObject(), "design field flyScoreRoot", "GameFlyBonusPresenter.flyScoreRoot");
    return;
  }
  group_ = SceneExtension::SetComponent<TweenPlay>(badge->transform());
  WakeHidden(badge);
  // Runs each frame, not on a change, because the badge has to follow the avatar for as long as
  // the flight lasts.
  EveryFrame(this, [this] {
    GameController* c = screen::Controller();
    TweenPlay* group = group_.get();
    if (!c || !group) return;
    // Repeated calls in the same direction do nothing.
    TweenPlay::Play(group, c->FlyMode);
    // After the flight the text and position are left alone, so the badge plays its closing tween
    // where it last stood.
    if (!c->FlyMode) return;
    // The text is rebuilt only when the bonus differs from the one shown. shownBonus_ starts at
    // -1, so even a first bonus of 0 is written, and it is updated only once there is a text to
    // write to.
    if (c->CurrentFlyGemBonus != shownBonus_)
      if (Text* t = flyScoreText.get()) {
        shownBonus_ = c->CurrentFlyGemBonus;
        t->SetText(std::to_string(shownBonus_));
      }
    if (GameObject* b = flyScoreRoot.get(); b && playerFlyScorePivot)
      PlaceOverWorldPoint(dynamic_cast<RectTransform*>(b->transform()), playerFlyScorePivot->transform());
  });
}

// ---- pause popup ------------------------------------------------------------------

void GamePausePresenter::Awake() {
  if (Button* back = screen::ButtonAt(gameObject(), "minipopup_back"))
    SceneExtension::SetComponent<ButtonEscape>(back);
  // The buttons may sit in a panel of their own: found by name anywhere below.
  auto bind = [this](const char* name, void (GameController::*then)()) {
    std::vector<Button*> all;
    gameObject()->GetComponentsInChildren(all, true);
    for (Button* b : all)
      if (b->gameObject()->name() == name) {
        // The first button with the name gets the action and the search ends. The method pointer
        // is captured by value, since bind has long returned when the press comes.
        b->onClick.Add(this, [this, then] { Leave(then); });
        return;
      }
    screen::ReportMissing(gameObject(), "button", name);
  };
  // The backdrop button and the continue button both resume the run; they differ only in where
  // they sit and in the back key, which is tied to the first.
  bind("minipopup_back", &GameController::GameResume);
  bind("Button_CONTINUE", &GameController::GameResume);
  bind("Button_RESTART", &GameController::GameRestart);
  bind("Button_MAIN MANU", &GameController::GotoTitle);
}

void GamePausePresenter::Leave(void (GameController::*then)()) {
  // The popup is closing: a second button (or the back key) in the meantime does nothing.
  if (leaving_) return;
  // Set before the tween and the transition start, so a press arriving while they run already
  // finds it true.
  leaving_ = true;
  // The tween is optional: without one the transition below still takes place.
  if (auto* group = gameObject()->GetComponent<TweenPlay>()) group->PlayBackwards();
  if (GameController* c = screen::Controller()) (c->*then)();
}

// ---- continue ---------------------------------------------------------------------

void GameContinuePresenter::ReadFields(FieldReader& r) { r.Field("continueButton", continueButton); }
void GameContinuePresenter::CopyFieldsFrom(const Component& other) {
  continueButton = static_cast<const GameContinuePresenter&>(other).continueButton;
}

void GameContinuePresenter::Start() {
  Button* b = continueButton.get();
  if (!b) {
    screen::ReportMissing(gameObject(), "design field continueButton", "GameContinuePresenter.continueButton");
    return;
  }
  // The controller is looked up at the press, so one created after Start is found as well.
  b->onClick.Add(this, [] {
    if (GameController* c = screen::Controller()) c->GameContinue();
  });
}

// ---- combo sound ------------------------------------------------------------------

void ComboSoundPresenter::ReadFields(FieldReader& r) {
  r.Raw("clips", [this, &r](const nlohmann::json& j) {
    // The list read replaces the one held. A clip that fails to load is left out and the later
    // ones move up: of a, b, c with b missing, the second combo step plays c.
    clips.clear();
    for (const auto& path : j) {
      std::string error;
      auto clip = Resources::Load<AudioClip>(path.get<std::string>(), &error);
      if (clip) clips.push_back(clip);
      else r.Warn("clip '" + path.get<std::string>() + "' not found: " + error);
    }
  });
}
void ComboSoundPresenter::CopyFieldsFrom(const Component& other) {
  // The copy shares the loaded clips through shared_ptr and loads nothing again.
  clips = static_cast<const ComboSoundPresenter&>(other).clips;
}

void ComboSoundPresenter::Awake() {
  WatchEveryFixedStep(
      this,
      [] {
        GameController* c = screen::Controller();
        return c ? c->CurrentComboCount : 0;
      },
      [this](const int& count) {
        // This check also protects the index below: count - 1 cannot go below 0, and size() - 1
        // cannot wrap around on an empty list.
        if (count <= 0 || clips.empty()) return;
        SoundController* sound = screen::Sound();
        AudioSource* source = gameObject()->GetComponent<AudioSource>();
        // The sound switch applies only when there is a sound controller; without one the clip
        // plays.
        if (!source || (sound && !sound->enableSoundEffect)) return;
        // With 3 clips, count 1 gives index 0, and count 5 gives min(4, 2) = 2, the last clip.
        size_t i = std::min(static_cast<size_t>(count - 1), clips.size() - 1);
        source->PlayOneShot(clips[i]);
      });
}

}  // namespace sg
