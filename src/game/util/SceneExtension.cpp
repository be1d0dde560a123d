#include "game/util/SceneExtension.h"

#include "engine/core/with_room.h"
#include "engine/render/particle_system.h"

namespace sg::SceneExtension {

std::string GetHierarchy(const GameObject* go) {
  if (!go) return {};
  std::string path = go->name();
  for (Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

GameObject* ToggleActive(GameObject* go) {
  if (!go) return nullptr;
  go->SetActive(!go->activeSelf());
  return go;
}

void PlayEffect(GameObject* fx) {
  if (!fx) return;
  fx->SetActive(true);
  // An effect's systems: the first effect of a run does not grow the list.
  static std::vector<ParticleSystem*> systems = WithRoom<ParticleSystem*>(32);
  systems.clear();
  fx->GetComponentsInChildren(systems);
  for (ParticleSystem* p : systems) p->Play();
}

}  // namespace sg::SceneExtension
