#include "game/world/BackgroundShip.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
#include "engine/tween/tween_animation.h"
#include "game/game_flow/GameController.h"
#include "game/util/Format.h"

namespace sg {

SG_REGISTER_COMPONENT(BackgroundShipController);
SG_REGISTER_COMPONENT(Environment);

std::string BackgroundShipController::ShipPath(int n) { return Format("BackShip/BackShip{0}", n); }

void BackgroundShipController::ReadFields(FieldReader& r) { r.Field("root", root); }
void BackgroundShipController::CopyFieldsFrom(const Component& other) {
  root = static_cast<const BackgroundShipController&>(other).root;
}

void BackgroundShipController::Start() {
  Scene* scene = Scene::Current();
  GameController* gc = scene ? scene->FindObjectOfType<GameController>(true) : nullptr;
  if (!gc) return;
  gc->gameState.Subscribe(this, [this](const GameState& s) {
    if (s == GameState::Title) ShowNextShip();
  });
  StartCoroutine(MakeShipsAhead());
}

int BackgroundShipController::madeCount() const {
  int n = 0;
  for (const Ref<GameObject>& s : ships_) n += s ? 1 : 0;
  return n;
}

GameObject* BackgroundShipController::Ship(int n) {
  if (GameObject* made = ships_[n].get()) return made;
  if (missing_[n]) return nullptr;
  std::string path = ShipPath(n + 1);
  std::string error;
  auto prefab = Resources::Load<Prefab>(path, &error);
  if (!prefab) {
    // The title then shows no ship this time; the next entry tries the next one.
    Log::Warning(Format("background ship {0} missing ({1})", path, error));
    return nullptr;
  }
  GameObject* go = Instantiate(prefab, transform());
  if (!go) return nullptr;
  Transform* parent = root ? root->transform() : transform();
  go->transform()->SetParent(parent, false);
  ships_[n] = go;
  return go;
}

Routine BackgroundShipController::MakeShipsAhead() {
  for (int n = 0; n < count; ++n) {
    co_await NextFrame();
    if (ships_[n] || missing_[n]) continue;
    if (GameObject* go = Ship(n)) {
      if (go != ship_.get()) go->SetActive(false);
    } else {
      missing_[n] = true;  // warned once here; the title tries it again when its turn comes
    }
  }
}

void BackgroundShipController::ShowNextShip() {
  if (GameObject* old = ship_.get()) {
    // Its bob waits, paused, for its next turn, which starts it over as a new ship would.
    std::vector<TweenAnimation*> animations;
    old->GetComponentsInChildren(animations, true);
    for (TweenAnimation* a : animations) a->DOPause();
    old->SetActive(false);
  }
  ship_ = nullptr;
  int n = currentIndex_;
  currentIndex_ = (currentIndex_ + 1) % count;
  missing_[n] = false;
  GameObject* go = Ship(n);
  if (!go) return;
  go->SetActive(true);
  // A ship made ahead starts its bob when it first shows, as a new one does.
  if (shownBefore_[n]) {
    std::vector<TweenAnimation*> animations;
    go->GetComponentsInChildren(animations, true);
    for (TweenAnimation* a : animations) a->DORestart();
  }
  shownBefore_[n] = true;
  ship_ = go;
}

void Environment::ReadFields(FieldReader& r) {
  r.Field("index", index);
  r.Raw("bounds", [this](const nlohmann::json& j) {
    if (auto it = j.find("center"); it != j.end()) bounds.center = FieldReader::ToVector3(*it);
    if (auto it = j.find("size"); it != j.end()) bounds.size = FieldReader::ToVector3(*it);
  });
}

void Environment::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const Environment&>(other);
  index = o.index;
  bounds = o.bounds;
}

void Environment::FitPosition() {
  Transform* t = transform();
  Transform* parent = t->parent();
  int sibling = t->GetSiblingIndex();
  if (!parent || sibling == 0) {
    t->SetPosition(Vector3{0, -(bounds.size.y / 2) - bounds.center.y, bounds.size.z / 2 - bounds.center.z});
    return;
  }
  Environment* prev = parent->GetChild(sibling - 1)->gameObject()->GetComponent<Environment>();
  if (!prev) return;
  Vector3 p = t->position(), q = prev->transform()->position();
  float prevBottom = q.y + prev->bounds.center.y - prev->bounds.size.y / 2;
  float prevFar = q.z + prev->bounds.center.z + prev->bounds.size.z / 2;
  float top = p.y + bounds.center.y + bounds.size.y / 2;
  float nearFace = p.z + bounds.center.z - bounds.size.z / 2;
  t->SetPosition(Vector3{p.x, p.y + prevBottom - top, p.z + prevFar - nearFace});
}

}  // namespace sg
