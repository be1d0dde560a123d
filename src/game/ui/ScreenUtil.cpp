/*
 * Finds the current scene's controllers and a screen's own objects by path, and ties button
 * presses to actions. The typed lookups and OnPress go through one template built on At, which
 * reports a missing object or component before it returns null. The two controller lookups report
 * nothing and keep what they found in a static per type.
 */
#include "game/ui/ScreenUtil.h"

#include <string>

#include "engine/core/log.h"
#include "engine/scene/game_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "game/audio/SoundController.h"
#include "game/game_flow/GameController.h"
#include "game/util/SceneExtension.h"

namespace sg::screen {

namespace {
// The scene's one T, looked for again only once the last one found is gone.
template <class T>
T* Cached() {
  // One static for each T, so the two controllers are kept apart. A search that finds nothing
  // leaves it empty and is repeated at the next call.
  static Ref<T> cached;
  if (!cached)
    if (Scene* s = Scene::Current()) cached = s->FindObjectOfType<T>(true);
  return cached.get();
}
}  // namespace

GameController* Controller() { return Cached<GameController>(); }

SoundController* Sound() { return Cached<SoundController>(); }

GameObject* At(const GameObject* root, std::string_view path) {
  if (!root) return nullptr;
  // An empty path means the root itself, so a component on the root can be asked for too.
  if (path.empty()) return const_cast<GameObject*>(root);
  Transform* t = root->transform()->Find(path);
  return t ? t->gameObject() : nullptr;
}

void ReportMissing(const GameObject* root, std::string_view what, std::string_view path) {
  Log::Error("screen " + SceneExtension::GetHierarchy(root) + ": " + std::string(what) + " missing at '" +
             std::string(path) + "'");
}

namespace {
template <class T>
T* ComponentAt(const GameObject* root, std::string_view path, const char* what) {
  GameObject* go = At(root, path);
  T* c = go ? go->GetComponent<T>() : nullptr;
  if (!c) ReportMissing(root, what, path);
  return c;
}
}  // namespace

Button* ButtonAt(const GameObject* root, std::string_view path) { return ComponentAt<Button>(root, path, "button"); }
Text* TextAt(const GameObject* root, std::string_view path) { return ComponentAt<Text>(root, path, "label"); }
Toggle* ToggleAt(const GameObject* root, std::string_view path) { return ComponentAt<Toggle>(root, path, "toggle"); }

bool OnPress(Component* owner, std::string_view path, std::function<void()> action) {
  Button* b = ButtonAt(owner->gameObject(), path);
  if (!b) return false;
  b->onClick.Add(owner, std::move(action));
  return true;
}

}  // namespace sg::screen
