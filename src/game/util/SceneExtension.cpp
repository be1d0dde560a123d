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

namespace {
// An effect's systems, with room made at start-up: no effect of a run, the first
// included, grows it.
std::vector<ParticleSystem*> g_effectSystems = WithRoom<ParticleSystem*>(32);
}  // namespace

void PlayEffect(GameObject* fx) {
  if (!fx) return;
  fx->SetActive(true);
  std::vector<ParticleSystem*>& systems = g_effectSystems;
  systems.clear();
  fx->GetComponentsInChildren(systems);
  for (ParticleSystem* p : systems) p->Play();
}

}  // namespace sg::SceneExtension
