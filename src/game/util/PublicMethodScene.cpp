/*
 * Helpers here check their targets for null and then defer to the engine. WorldToCanvasPosition
 * projects through the camera and leaves the canvas arithmetic to ViewportToCanvasPosition, while
 * MakePrefabList filters names with GetIndex before it loads anything.
 */
#include "game/util/PublicMethodScene.h"

#include "engine/scene/scene.h"

namespace sg::PublicMethod {

void SetActive(GameObject* go, bool value) {
  if (go && go->activeSelf() != value) go->SetActive(value);
}
void SetActive(Component* c, bool value) {
  if (c) SetActive(c->gameObject(), value);
}
void SetText(Text* label, const std::string& value) {
  if (label) label->SetText(value);
}

void DestroyChildrenObject(Transform* parent, bool immediate) {
  if (!parent) return;
  // A copy: DestroyImmediate removes children from the live list.
  std::vector<Transform*> kids = parent->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (immediate) DestroyImmediate((*it)->gameObject());
    else Destroy((*it)->gameObject());
  }
}

// Subtracting size times pivot makes the pivot the origin: with size 800x600, pivot (0.5, 0.5) and
// viewport (0.75, 0.5) the result is (200, 0).
Vector2 ViewportToCanvasPosition(Vector2 size, Vector2 pivot, Vector3 viewport) {
  return {viewport.x * size.x - size.x * pivot.x, viewport.y * size.y - size.y * pivot.y};
}

Vector2 WorldToCanvasPosition(const RectTransform* canvas, const Camera* camera, Vector3 world) {
  if (!canvas || !camera) return {};
  Rect r = canvas->rect();
  return ViewportToCanvasPosition({r.width, r.height}, canvas->pivot, camera->WorldToViewportPoint(world));
}

void MakePrefabList(const std::string& path, std::vector<std::shared_ptr<Prefab>>& list, bool onlyIndexPrefab) {
  list.clear();
  for (const std::string& name : Resources::List(path)) {
    if (onlyIndexPrefab && GetIndex(name).empty()) continue;
    // A prefab that fails to load is logged by LoadResource and left out, so the list holds no
    // null entries.
    if (auto p = LoadResource<Prefab>(path + "/" + name)) list.push_back(p);
  }
}

}  // namespace sg::PublicMethod
