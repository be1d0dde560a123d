#include "game/util/SceneExtension.h"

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

}  // namespace sg::SceneExtension
