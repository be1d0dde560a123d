// Scene helpers of the PublicMethod family: null-safe activation and texts,
// clearing children, canvas placement and resource loading aids.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/resources/prefab.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/util/Format.h"
#include "game/util/NumberRange.h"

namespace sg::PublicMethod {

// Changes the active flag only when it differs; null does nothing.
void SetActive(GameObject* go, bool value);
void SetActive(Component* c, bool value);
// Sets a label's text when the label exists.
void SetText(Text* label, const std::string& value);
// Destroys every child, last child first, at once or at the end of the frame.
void DestroyChildrenObject(Transform* parent, bool immediate);
// A viewport point (0..1) to a position in a canvas of the given size and pivot.
Vector2 ViewportToCanvasPosition(Vector2 canvasSize, Vector2 canvasPivot, Vector3 viewport);
// A world point as the camera sees it, placed in the canvas (zero when either is missing).
Vector2 WorldToCanvasPosition(const RectTransform* canvas, const Camera* camera, Vector3 world);

// Loads a resource; on failure logs "LoadResource Fail! [path]\n<error>" and gives null.
template <class T>
std::shared_ptr<T> LoadResource(const std::string& path) {
  std::string error;
  auto r = Resources::Load<T>(path, &error);
  if (!r) Log::Error(Format("LoadResource Fail! [{0}]\n{1}", path, error));
  return r;
}

// Authoring aid: every prefab in a resource folder, or only those whose name
// carries a digit range ("Block_3-5").
void MakePrefabList(const std::string& path, std::vector<std::shared_ptr<Prefab>>& list, bool onlyIndexPrefab);

}  // namespace sg::PublicMethod
