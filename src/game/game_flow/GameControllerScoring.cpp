/*
 * Turns the avatar's contacts into flight and combo counts and the gem bonuses they earn.
 * WireScoring hooks the handlers to the player: touching a slope starts a flight, a per-frame step
 * raises its bonus with time in the air, and touching a deck banks that bonus and then updates the
 * combo. The state lives in the controller's fields, with FlyMode linking the slope handler, the
 * frame step and the landing. A flight's bonus is provisional until the landing adds it to the
 * total, while the combo bonus is recomputed from the count.
 */
#include "game/game_flow/GameController.h"

#include <algorithm>
#include <cmath>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/time/time.h"
#include "engine/tween/scene_tweens.h"
#include "engine/tween/tween.h"
#include "game/audio/SoundController.h"
#include "game/data/DataTables.h"
#include "game/data/GameDataGenerator.h"
#include "game/localization/GameLanguage.h"
#include "game/persistence/GameSaveFile.h"
#include "game/player/PlayerController.h"
#include "game/services/AdsController.h"
#include "game/services/GameServiceManager.h"
#include "game/services/LogController.h"
#include "game/ui/ButtonEscape.h"
#include "game/ui/GamePopup.h"
#include "game/ui/IntroPresenter.h"
#include "game/ui/RunPresenters.h"
#include "game/util/ExtensionTiming.h"
#include "game/util/Finder.h"
#include "game/util/TweenPlay.h"
#include "game/util/BuildConfig.h"
#include "game/player/CameraController.h"
#include "game/world/BlockController.h"
#include "game/world/Block.h"
#include "game/world/BlockDressing.h"
#include "game/world/EnvironmentController.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"

#include "game/game_flow/GameControllerLocal.h"

namespace sg {

using namespace game_controller_detail;

// ---- scoring ------------------------------------------------------------------

void GameController::OnFlyStart(const Collision& c) {
  if (gameState.Value() != GameState::Ingame || !c.gameObject || !c.gameObject->CompareTag("GroundSlope")) return;
  // The first slope after the title is the start ramp: it sets the run off, it pays nothing.
  if (groundSlopEnterCount > 0) {
    FlyMode = true;
    CurrentFlyTime = 0;
  }
  // Raised after the test above, so the first slope still sees 0 and starts no flight.
  groundSlopEnterCount += 1;
}

void GameController::OnFlyEnd(const Collision&) {
  if (!FlyMode) return;
  // Cleared before banking, so further deck contacts of the same landing return early and the
  // bonus is added once.
  FlyMode = false;
  if (gameState.Value() != GameState::Ingame) {
    // Only a run banks flights; outside one the flight is simply over.
    CurrentFlyGemBonus = 0;
    CurrentFlyTime = 0;
    return;
  }
  TotalFlyGemBonus += CurrentFlyGemBonus;
  CurrentFlyGemBonus = 0;
  CurrentFlyTime = 0;
}

void GameController::OnCombo(const Collision& c) {
  GameObject* piece = c.gameObject;
  if (!piece) return;
  ObjectScrollController* spawner = Spawner(blockController);
  float startZ = spawner ? spawner->startOffsetPosition.z : 0.0f;
  // Pieces at or behind the spawner's start position do not count; without a spawner the limit is
  // z = 0.
  if (piece->transform()->position().z <= startZ) return;
  Transform* deckRoot = Block::FindDeckRoot(piece->transform());
  GameObject* deck = deckRoot ? deckRoot->gameObject() : nullptr;
  // A deck is made of several pieces, so contacts are compared by deck root: touching a second
  // piece of the same deck changes nothing.
  if (deck == comboGroundRoot.get()) return;
  comboGroundRoot = deck;
  if (piece->CompareTag("GroundA")) {
    CurrentComboCount += 1;
    TotalComboCount += 1;
    BestComboCount = std::max(BestComboCount, CurrentComboCount);
    int bonus = 0;
    // Each count from 2 to 8 adds 5, so a combo of 4 gives 15 and one of 8 gives 35. From 9 on the
    // next line continues the same steps: 9 gives 35 + 45 - 40 = 40, and 10 gives 45.
    for (int n = 2; n <= 8; ++n)
      if (CurrentComboCount >= n) bonus += 5;
    if (CurrentComboCount >= 9) bonus += 5 * CurrentComboCount - 40;
    CurrentComboGemBonus = bonus;
  } else if (piece->CompareTag("GroundB") || piece->CompareTag("GroundC")) {
    // Ends the streak only; TotalComboCount and BestComboCount keep what was reached.
    CurrentComboGemBonus = 0;
    CurrentComboCount = 0;
  }
}

void GameController::WireScoring() {
  // Flights and combos from the avatar's contacts.
  if (PlayerController* p = player.get()) {
    p->onCollisionEnter.Add(this, [this](const Collision& c) { OnFlyStart(c); });
    p->onCollisionEnterDeck.Add(this, [this](const Collision& c) { OnFlyEnd(c); });
    p->onCollisionEnterDeck.Add(this, [this](const Collision& c) { OnCombo(c); });
  }
  EveryFrame(this, [this] {
    if (!FlyMode) return;
    CurrentFlyTime += Time::deltaTime();
    // Recomputed from the flight time each frame rather than accumulated, so the frame rate does
    // not affect it. It starts at 20 and gains 5 per threshold: 1.0 s passes three and gives 35.
    // Beyond the list, 2.2 s gives 45 + 5 * 2 = 55.
    int bonus = 20;
    for (float threshold : {0.3f, 0.6f, 0.9f, 1.2f, 1.5f})
      if (CurrentFlyTime >= threshold) bonus += 5;
    if (CurrentFlyTime >= 1.8f) bonus += 5 * static_cast<int>(std::floor((CurrentFlyTime - 1.5f) / 0.3f));
    CurrentFlyGemBonus = bonus;
  });
}

}  // namespace sg
