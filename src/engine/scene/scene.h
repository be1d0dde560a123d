// The scene: owns every game object, walks the component hooks in the frame
// order, queues destruction to the end of the frame and swaps scenes.
// Objects added while the scene walks its hooks are not visited by that walk.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/game_object.h"

namespace sg {

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the engine runs (one at a time).
  static Scene* Current();
  static void SetCurrent(Scene* s);

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  // Root objects in order, without the ones being destroyed.
  const std::vector<GameObject*>& roots() const { return roots_; }
  // Room for `n` root objects (pooled objects handed out without a parent).
  void ReserveRoots(size_t n) { roots_.reserve(n); }
  size_t objectCount() const { return objects_.size(); }

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    T* found = nullptr;
    WalkComponents(includeInactive, [&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) { found = t; return false; }
      return true;
    });
    return found;
  }
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
    WalkComponents(includeInactive, [&](Component* c) {
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
      return true;
    });
  }
  // Depth-first over roots in order; the visitor returns false to stop.
  void WalkComponents(bool includeInactive, const std::function<bool(Component*)>& visit) const;

  void Destroy(Object* o);
  void DestroyImmediate(Object* o);

  // Runs Awake now on every component at or below `root` that has not had it, active or
  // not; OnEnable still waits for the object to be shown. A hidden screen woken at load
  // does its first-time work (lists, handlers, watchers) there instead of in the frame
  // that first shows it.
  void Awaken(GameObject* root);

  // Frame slots, called by the engine loop.
  void RunStarts();
  void RunFixedUpdate();
  void RunUpdate();
  void RunLateUpdate();
  void FlushDestroyed();
  void BroadcastApplicationPause(bool paused);
  void BroadcastApplicationFocus(bool focused);
  // Calls fn for every live, started, active and enabled component (the hook list order).
  void ForEachActiveComponent(const std::function<void(Component*)>& fn);

  // Destroys every object at once (persistent ones too when `includePersistent`).
  void Clear(bool includePersistent);

  // Internal: used by GameObject, Transform and the prefab builder.
  void AddObject(std::unique_ptr<GameObject> go, Transform* parent, bool activateNow);
  void OnComponentAttached(Component* c);
  void QueueStart(Component* c) { startQueue_.push_back(c); }
  // Whether a component's frame hooks may run (it is enabled in an active object): the
  // frame passes read this flag list instead of visiting every pooled, inactive component.
  void MarkHookLive(Component* c, bool live);
  void UpdateActive(GameObject* go);
  void MoveRoot(GameObject* go, bool toRoots);
  int RootIndex(const GameObject* go) const;
  void SetRootIndex(GameObject* go, int index);

 private:
  static bool WalkFrom(GameObject* go, bool includeInactive, const std::function<bool(Component*)>& visit);
  void PropagateActive(GameObject* go, bool active);
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void MarkDying(GameObject* go);
  void MarkDying(Component* c);
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void FreeObject(GameObject* go);
  void CompactHooks();

  std::string name_;
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> hooks_;  // components with frame hooks; null = removed
  std::vector<unsigned char> hookLive_;  // per hook: OnEnable ran and OnDisable has not
  std::vector<Component*> startQueue_;
  std::vector<Object*> destroyQueue_;
  bool hooksHaveHoles_ = false;
  bool clearing_ = false;
};

// Free functions over the current scene, for brevity at call sites.
void Destroy(Object* o);
void DestroyImmediate(Object* o);
inline void Destroy(const Ref<GameObject>& r) { Destroy(r.get()); }

}  // namespace sg
