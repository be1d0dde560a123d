/*
 * Swaps the ship behind the title and positions background pieces. The controller listens to the
 * game state and, on each Title notification, destroys the old ship and instantiates the next
 * prefab in a repeating cycle. Environment works independently of it, computing a piece's position
 * from its own box and that of the sibling before it.
 */
#include "game/world/BackgroundShip.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"
#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/scene/transform.h"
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
  // Without a scene or a GameController nothing is subscribed, and no ship is ever shown.
  if (!gc) return;
  gc->gameState.Subscribe(this, [this](const GameState& s) {
    if (s == GameState::Title) ShowNextShip();
  });
}

void BackgroundShipController::ShowNextShip() {
  if (GameObject* old = ship_.get()) DestroyImmediate(old);
  // Cleared up front so that currentShip() gives null if the load or the instantiation below
  // fails.
  ship_ = nullptr;
  std::string path = ShipPath(currentIndex_ + 1);
  // Advanced before loading, so a missing prefab does not block the cycle. Index 5 loads ship 6
  // and wraps to 0.
  currentIndex_ = (currentIndex_ + 1) % count;
  std::string error;
  auto prefab = Resources::Load<Prefab>(path, &error);
  if (!prefab) {
    // The title then shows no ship this time; the next entry tries the next one.
    Log::Warning(Format("background ship {0} missing ({1})", path, error));
    return;
  }
  GameObject* go = Instantiate(prefab, transform());
  if (!go) return;
  Transform* parent = root ? root->transform() : transform();
  go->transform()->SetParent(parent, false);
  ship_ = go;
}

void Environment::ReadFields(FieldReader& r) {
  r.Field("index", index);
  r.Raw("bounds", [this](const nlohmann::json& j) {
    // Each key is optional; an absent one leaves that part of the box as it was.
    if (auto it = j.find("center"); it != j.end()) bounds.center = FieldReader::ToVector3(*it);
    if (auto it = j.find("size"); it != j.end()) bounds.size = FieldReader::ToVector3(*it);
  });
}

void Environment::CopyFieldsFrom(const Component& other) {
  const auto& o = static_cast<const Environment&>(other);
  index = o.index;
  bounds = o.bounds;
}

// Pieces must be fitted in sibling order, since each one reads the current position of the piece
// before it.
void Environment::FitPosition() {
  Transform* t = transform();
  Transform* parent = t->parent();
  int sibling = t->GetSiblingIndex();
  if (!parent || sibling == 0) {
    // Cancels the box offset and resets x to 0. With size.y 4 and center.y 1 the piece sits at y =
    // -3, which puts its top at -3 + 1 + 2 = 0.
    t->SetPosition(Vector3{0, -(bounds.size.y / 2) - bounds.center.y, bounds.size.z / 2 - bounds.center.z});
    return;
  }
  Environment* prev = parent->GetChild(sibling - 1)->gameObject()->GetComponent<Environment>();
  // Only the immediately preceding sibling is consulted; if it has no Environment, this piece
  // stays where it is.
  if (!prev) return;
  Vector3 p = t->position(), q = prev->transform()->position();
  float prevBottom = q.y + prev->bounds.center.y - prev->bounds.size.y / 2;
  float prevFar = q.z + prev->bounds.center.z + prev->bounds.size.z / 2;
  float top = p.y + bounds.center.y + bounds.size.y / 2;
  float nearFace = p.z + bounds.center.z - bounds.size.z / 2;
  // Shifts by the gap between the facing edges and keeps x. With p.y 3, top 1 and prevBottom -4,
  // the new y is -2 and the top lands on -4.
  t->SetPosition(Vector3{p.x, p.y + prevBottom - top, p.z + prevFar - nearFace});
}

}  // namespace sg
