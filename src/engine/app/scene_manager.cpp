/*
 * Queues scene changes and carries them out one at a time, oldest first, when ProcessPending is
 * called. A plain load is read and switched in a single call; an asynchronous one moves through
 * its stages over at least three calls and reports through its AsyncOperation. Both end in Switch,
 * which empties the current scene and builds the new roots in it.
 */
#include "engine/app/scene_manager.h"

#include <vector>

#include "engine/core/log.h"
#include "engine/render/lighting.h"
#include "engine/resources/prefab.h"
#include "engine/scene/scene.h"

namespace sg {

namespace {
struct Pending {
  std::string path;
  std::shared_ptr<AsyncOperation> op;  // null for LoadScene
  std::shared_ptr<Prefab> prefab;
  int stage = 0;
};
struct SceneQueue {
  std::vector<Pending> pending;
  std::string active;
};
SceneQueue& sceneQueue() {
  static SceneQueue s;
  return s;
}

// The prefab is checked before anything is cleared, so a failed load leaves the running scene as
// it was.
bool Switch(const std::string& path, const std::shared_ptr<Prefab>& prefab) {
  Scene* scene = Scene::Current();
  if (!scene) return false;
  if (!prefab || !prefab->isScene()) {
    Log::Error("SceneManager: '" + path + "' is not a scene");
    return false;
  }
  scene->Clear(false);
  // Fog, ambient light and sky belong to the scene that set them.
  RenderSettings::Reset();
  scene->SetName(prefab->name());
  // Set before the roots are built, so code that runs while they are created already sees the new
  // name. This is the prefab's name, not the path.
  sceneQueue().active = prefab->name();
  InstantiateSceneRoots(prefab);
  return true;
}
}  // namespace

void SceneManager::LoadScene(const std::string& path) { sceneQueue().pending.push_back({path, nullptr, nullptr, 0}); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& path) {
  auto op = std::make_shared<AsyncOperation>();
  sceneQueue().pending.push_back({path, op, nullptr, 0});
  return op;
}

const std::string& SceneManager::activeSceneName() { return sceneQueue().active; }

bool SceneManager::LoadSceneNow(const std::string& path) {
  std::string err;
  auto prefab = Resources::Load<Prefab>(path, &err);
  if (!prefab) {
    Log::Error("SceneManager: cannot load scene '" + path + "': " + err);
    return false;
  }
  return Switch(path, prefab);
}

bool SceneManager::ProcessPending() {
  auto& list = sceneQueue().pending;
  if (list.empty()) return false;
  Pending& p = list.front();
  if (!p.op) {
    // Taken out of the list before loading: code run by the switch may queue another scene, and a
    // growing vector would leave p dangling.
    Pending sync = std::move(p);
    list.erase(list.begin());
    return LoadSceneNow(sync.path);
  }
  // One stage per frame so a loading bar can show the progress.
  AsyncOperation& op = *p.op;
  switch (p.stage) {
    case 0:
      if (Resources::Locate(p.path, Prefab::Extensions()).empty()) {
        Log::Error("SceneManager: scene '" + p.path + "' not found");
        op.done_ = true;
        op.progress_ = 1;
        // Holds the operation alive past the erase. The entry goes first so that the callback may
        // queue another load.
        auto keep = p.op;
        list.erase(list.begin());
        if (keep->completed) keep->completed(*keep);
        return false;
      }
      op.progress_ = 0.3f;
      p.stage = 1;
      return false;
    case 1: {
      std::string err;
      p.prefab = Resources::Load<Prefab>(p.path, &err);
      op.progress_ = 0.9f;
      p.stage = 2;
      return false;
    }
    default: {
      // A waiting load stays at the front, so entries queued after it, plain loads included, wait
      // as well.
      if (!op.allowSceneActivation) return false;
      auto keep = p.op;
      auto prefab = p.prefab;
      std::string path = p.path;
      list.erase(list.begin());
      // A prefab that failed to load is null here and Switch refuses it, yet the operation still
      // finishes: isDone means ended, not succeeded.
      bool ok = Switch(path, prefab);
      keep->progress_ = 1;
      keep->done_ = true;
      if (keep->completed) keep->completed(*keep);
      return ok;
    }
  }
}

// Dropped operations are not completed: their isDone stays false and completed is not called.
void SceneManager::Reset() {
  sceneQueue().pending.clear();
  sceneQueue().active.clear();
}

}  // namespace sg
