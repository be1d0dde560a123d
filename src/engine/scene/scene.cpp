/*
 * Owns the game objects and drives their components' hooks. Activity changes run through
 * UpdateActive and PropagateActive into Awake, OnEnable and OnDisable; newly enabled components
 * wait in startQueue_ until RunStarts, and the frame loops skip those not yet started. Destruction
 * has two stages: MarkDying empties the handles at once, and teardown runs hooks and frees memory,
 * either in FlushDestroyed or directly in DestroyImmediate. Destroyed entries in the hook list and
 * queues are set to null rather than erased, so loops running over them by index keep their place.
 */
#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/time/routine.h"

namespace sg {

namespace {
Scene* g_current = nullptr;
}

Scene::Scene() = default;

Scene::~Scene() {
  // Teardown hooks run here while g_current is still unchanged, so if this is the current scene
  // they can still reach it through Scene::Current.
  Clear(true);
  if (g_current == this) g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }
void Scene::SetCurrent(Scene* s) { g_current = s; }

void Destroy(Object* o) {
  if (o && Scene::Current()) Scene::Current()->Destroy(o);
}
void DestroyImmediate(Object* o) {
  if (o && Scene::Current()) Scene::Current()->DestroyImmediate(o);
}

void Scene::AddObject(std::unique_ptr<GameObject> go, Transform* parent, bool activateNow) {
  GameObject* raw = go.get();
  raw->scene_ = this;
  // The object remembers its position in objects_ so FreeObject can find it without a search.
  raw->storageIndex_ = objects_.size();
  objects_.push_back(std::move(go));
  if (parent) {
    raw->transform_->parent_ = parent;
    parent->children_.push_back(raw->transform_);
  } else {
    roots_.push_back(raw);
  }
  // This comes last because hooks may run inside it and need the object already linked into the
  // hierarchy.
  if (activateNow) UpdateActive(raw);
}

void Scene::MoveRoot(GameObject* go, bool toRoots) {
  auto it = std::find(roots_.begin(), roots_.end(), go);
  if (toRoots) {
    if (it == roots_.end()) roots_.push_back(go);
  } else if (it != roots_.end()) {
    roots_.erase(it);
  }
}

int Scene::RootIndex(const GameObject* go) const {
  auto it = std::find(roots_.begin(), roots_.end(), go);
  return it == roots_.end() ? -1 : static_cast<int>(it - roots_.begin());
}

void Scene::SetRootIndex(GameObject* go, int index) {
  auto it = std::find(roots_.begin(), roots_.end(), go);
  if (it == roots_.end()) return;
  roots_.erase(it);
  // The index counts positions after the removal. With roots A, B, C, moving A to 2 leaves B, C
  // and gives B, C, A; an index of 5 is clamped to 2 as well.
  index = std::clamp(index, 0, static_cast<int>(roots_.size()));
  roots_.insert(roots_.begin() + index, go);
}

void Scene::OnComponentAttached(Component* c) {
  if (c->updatable_) {
    c->updateIndex_ = static_cast<int>(hooks_.size());
    hooks_.push_back(c);
    // hookLive_ runs parallel to hooks_, one flag per slot, and must grow, shrink and move with
    // it.
    hookLive_.push_back(c->enabledCalled_ ? 1 : 0);
  }
  if (c->gameObject_->activeInHierarchy_) ActivateComponent(c);
}

void Scene::UpdateActive(GameObject* go) {
  Transform* p = go->transform_->parent_;
  // A root has no parent to hold it back, so its own flag decides.
  bool parentActive = p ? p->gameObject()->activeInHierarchy_ : true;
  PropagateActive(go, parentActive && go->activeSelf_ && !go->dying_);
}

// A hook may destroy its own component or object at once; after each hook the
// handle tells whether the memory may still be touched.
static bool Survived(HandleId h, const Object* o) { return Object::Resolve(h) == o; }

void Scene::ActivateComponent(Component* c) {
  if (c->dying_) return;
  HandleId h = c->handle();
  if (!c->awoken_) {
    // Set before the call so that a nested activation from inside Awake does not run Awake again.
    c->awoken_ = true;
    c->Awake();
    if (!Survived(h, c)) return;
  }
  // Everything is tested again because Awake may have disabled the component, deactivated its
  // object or already caused OnEnable through SetEnabled.
  if (c->enabled_ && !c->enabledCalled_ && c->gameObject_->activeInHierarchy_ && !c->dying_) {
    c->enabledCalled_ = true;
    MarkHookLive(c, true);
    c->OnEnable();
    if (!Survived(h, c)) return;
    // A component toggled before its Start can be queued twice; RunStarts skips the second entry
    // because started_ is set by then.
    if (!c->started_ && c->updatable_) startQueue_.push_back(c);
  }
}

// Runs Awake over a whole subtree, parent first, without enabling anything. A later activation
// finds awoken_ set and goes straight to OnEnable, so the tree's Awakes come before its OnEnables.
void Scene::Awaken(GameObject* root) {
  if (!root || root->dying_) return;
  HandleId h = root->handle();
  // Awake may add components or children, or destroy what it is on: sizes are re-read.
  for (size_t i = 0; i < root->components_.size(); ++i) {
    Component* c = root->components_[i].get();
    if (c->awoken_ || c->dying_) continue;
    c->awoken_ = true;
    c->Awake();
    if (!Survived(h, root) || root->dying_) return;
  }
  auto& kids = root->transform_->children_;
  for (size_t i = 0; i < kids.size(); ++i) {
    Awaken(kids[i]->gameObject());
    if (!Survived(h, root) || root->dying_) return;
  }
}

void Scene::MarkHookLive(Component* c, bool live) {
  // Components without a hook slot, such as transforms, have index -1 and are ignored.
  if (c->updateIndex_ >= 0 && static_cast<size_t>(c->updateIndex_) < hookLive_.size())
    hookLive_[static_cast<size_t>(c->updateIndex_)] = live ? 1 : 0;
}

void Scene::DeactivateComponent(Component* c) {
  if (c->enabledCalled_) {
    // Cleared before the hook so that OnDisable cannot trigger itself again through a nested
    // deactivation.
    c->enabledCalled_ = false;
    MarkHookLive(c, false);
    c->OnDisable();
  }
}

// Applies the new state to this object's components, then to its children, parent first. Children
// are visited even when this object's state did not change; each one compares its own flag, so
// unaffected ones run no hooks.
void Scene::PropagateActive(GameObject* go, bool active) {
  HandleId goHandle = go->handle();
  if (go->activeInHierarchy_ != active) {
    go->activeInHierarchy_ = active;
    // Hooks may add components, change activity again or destroy the object; re-check on every step.
    for (size_t i = 0; i < go->components_.size() && go->activeInHierarchy_ == active; ++i) {
      Component* c = go->components_[i].get();
      if (active) {
        ActivateComponent(c);
      } else {
        DeactivateComponent(c);
        // Routines are stopped apart from OnDisable because a disabled component may still have
        // some running, and DeactivateComponent does nothing for it.
        if (Survived(goHandle, go) && c->IsAlive() && c->runningRoutines_ > 0) Routines::StopAll(c);
      }
      if (!Survived(goHandle, go)) return;
    }
  }
  if (go->activeInHierarchy_ != active) return;  // a hook flipped it; that call propagated already
  auto& kids = go->transform_->children_;
  for (size_t i = 0; i < kids.size(); ++i) {
    GameObject* child = kids[i]->gameObject();
    // A child whose own flag is off stays inactive under an active parent, and so does everything
    // below it.
    PropagateActive(child, active && child->activeSelf_ && !child->dying_);
    if (!Survived(goHandle, go)) return;
  }
}

// A plain recursive function: a recursive std::function holding its captures would allocate per walk.
bool Scene::WalkFrom(GameObject* go, bool includeInactive, const std::function<bool(Component*)>& visit) {
  // Returning true only skips this branch and lets the walk go on; false, which comes from visit,
  // ends the whole walk.
  if (go->dying_ || (!includeInactive && !go->activeInHierarchy_)) return true;
  for (auto& c : go->components_)
    if (!c->dying_ && !visit(c.get())) return false;
  for (Transform* t : go->transform_->children_)
    if (!WalkFrom(t->gameObject(), includeInactive, visit)) return false;
  return true;
}

void Scene::WalkComponents(bool includeInactive, const std::function<bool(Component*)>& visit) const {
  for (GameObject* r : roots_)
    if (!WalkFrom(r, includeInactive, visit)) return;
}

void Scene::RunStarts() {
  // Starts may create objects whose Start must also run before their first frame.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    // Entries may be null after a destruction. A component disabled in the meantime is dropped
    // here, and enabling it again puts it back in the queue because started_ is still false.
    if (!c || c->started_ || c->dying_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

void Scene::RunFixedUpdate() {
  // The count is fixed up front, so components added during the pass wait for the next one. Slots
  // are not compacted here, so a hook that destroys components leaves nulls rather than shifting
  // the rest.
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    // The flag is a cheap first filter that avoids loading the component; the full test below
    // still decides.
    if (!hookLive_[i]) continue;
    Component* c = hooks_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->FixedUpdate();
  }
}

void Scene::RunUpdate() {
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!hookLive_[i]) continue;
    Component* c = hooks_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->Update();
  }
}

void Scene::RunLateUpdate() {
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!hookLive_[i]) continue;
    Component* c = hooks_[i];
    if (c && c->started_ && c->isActiveAndEnabled()) c->LateUpdate();
  }
}

void Scene::ForEachActiveComponent(const std::function<void(Component*)>& fn) {
  size_t n = hooks_.size();
  for (size_t i = 0; i < n; ++i) {
    if (!hookLive_[i]) continue;
    Component* c = hooks_[i];
    // Unlike the frame loops this does not ask for started_, so a component can receive these
    // calls before its Start.
    if (c && c->isActiveAndEnabled()) fn(c);
  }
}

void Scene::BroadcastApplicationPause(bool paused) {
  ForEachActiveComponent([paused](Component* c) { c->OnApplicationPause(paused); });
}

void Scene::BroadcastApplicationFocus(bool focused) {
  ForEachActiveComponent([focused](Component* c) { c->OnApplicationFocus(focused); });
}

void Scene::MarkDying(Component* c) {
  if (c->dying_) return;
  c->dying_ = true;
  c->ReleaseHandle();
}

void Scene::MarkDying(GameObject* go) {
  if (go->dying_) return;
  go->dying_ = true;
  go->ReleaseHandle();
  // The whole subtree goes at once: every Ref to its components and children reads empty before
  // any teardown hook runs.
  for (auto& c : go->components_) MarkDying(c.get());
  for (Transform* t : go->transform_->children_) MarkDying(t->gameObject());
}

void Scene::Destroy(Object* o) {
  // A released handle means the object is already marked, so repeated calls queue it only once.
  if (!o || !o->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    MarkDying(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    if (dynamic_cast<Transform*>(c) == c && c->gameObject_->transform_ == c) {
      Log::Error("Destroying the transform of a game object is not allowed; destroy the object instead.");
      return;
    }
    MarkDying(c);
  } else {
    return;
  }
  // For an object only the top of the subtree is queued; DestroyObjectNow collects the rest.
  destroyQueue_.push_back(o);
}

void Scene::DestroyImmediate(Object* o) {
  if (!o) return;
  // An object already queued by Destroy may still be torn down at once.
  auto* go = dynamic_cast<GameObject*>(o);
  auto* c = go ? nullptr : dynamic_cast<Component*>(o);
  if (go) {
    // tearingDown_ is tested instead of IsAlive, because a queued object has lost its handle but
    // may still be torn down now. The flag also stops a teardown hook from restarting its own
    // destruction.
    if (go->scene_ != this || go->tearingDown_) return;
    auto it = std::find(destroyQueue_.begin(), destroyQueue_.end(), o);
    if (it != destroyQueue_.end()) *it = nullptr;
    MarkDying(go);
    DestroyObjectNow(go);
  } else if (c) {
    if (c->tearingDown_ || c->gameObject_->tearingDown_) return;
    if (c->gameObject_->transform_ == c) {
      Log::Error("Destroying the transform of a game object is not allowed; destroy the object instead.");
      return;
    }
    auto it = std::find(destroyQueue_.begin(), destroyQueue_.end(), o);
    if (it != destroyQueue_.end()) *it = nullptr;
    MarkDying(c);
    DestroyComponentNow(c);
  }
}

void Scene::DestroyComponentNow(Component* c) {
  if (c->tearingDown_) return;
  c->tearingDown_ = true;
  GameObject* go = c->gameObject_;
  DeactivateComponent(c);
  if (c->runningRoutines_ > 0) Routines::StopAll(c);
  // OnDestroy is paired with Awake: a component that was never woken gets neither.
  if (c->awoken_) c->OnDestroy();
  if (c->updateIndex_ >= 0) {
    hooks_[c->updateIndex_] = nullptr;
    hooksHaveHoles_ = true;
  }
  std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
  auto& comps = go->components_;
  std::replace(destroyQueue_.begin(), destroyQueue_.end(), static_cast<Object*>(c), static_cast<Object*>(nullptr));
  auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
  // Erasing the unique_ptr frees the component, so this has to follow all other uses of c.
  if (it != comps.end()) comps.erase(it);
}

void Scene::DestroyObjectNow(GameObject* go) {
  // Children first leave the hierarchy with the object; hooks run depth-first, parent first.
  std::vector<GameObject*> order;
  std::function<void(GameObject*)> collect = [&](GameObject* g) {
    // Parents are listed before children: A with children B and C, and D under B, gives A, B, D,
    // C. Freeing in reverse runs C, D, B, A.
    order.push_back(g);
    for (Transform* t : g->transform_->children_) collect(t->gameObject());
  };
  collect(go);
  // The whole subtree is flagged before the first hook, so DestroyImmediate called from a hook on
  // any part of it returns at once.
  for (GameObject* g : order) g->tearingDown_ = true;
  for (GameObject* g : order) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      DeactivateComponent(c);
      if (c->runningRoutines_ > 0) Routines::StopAll(c);
    }
  }
  // A separate pass, so every OnDisable in the subtree has run before the first OnDestroy.
  for (GameObject* g : order)
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->awoken_) c->OnDestroy();
    }
  // Detach from the parent or the root list.
  if (Transform* p = go->transform_->parent_) {
    auto& kids = p->children_;
    kids.erase(std::remove(kids.begin(), kids.end(), go->transform_), kids.end());
  } else {
    MoveRoot(go, false);
  }
  // Free from the leaves up so no freed parent is touched.
  for (auto it = order.rbegin(); it != order.rend(); ++it) FreeObject(*it);
}

void Scene::FreeObject(GameObject* go) {
  for (auto& c : go->components_) {
    if (c->updateIndex_ >= 0) {
      hooks_[c->updateIndex_] = nullptr;
      hooksHaveHoles_ = true;
    }
    std::replace(startQueue_.begin(), startQueue_.end(), c.get(), static_cast<Component*>(nullptr));
    std::replace(destroyQueue_.begin(), destroyQueue_.end(), static_cast<Object*>(c.get()), static_cast<Object*>(nullptr));
  }
  std::replace(destroyQueue_.begin(), destroyQueue_.end(), static_cast<Object*>(go), static_cast<Object*>(nullptr));
  size_t idx = go->storageIndex_;
  if (idx >= objects_.size() || objects_[idx].get() != go) return;
  // Ownership is taken out first so the object is freed only after objects_ is consistent again.
  // The last element fills the gap: freeing slot 1 of 4 moves slot 3 to 1 and updates its
  // storageIndex_.
  std::unique_ptr<GameObject> owned = std::move(objects_[idx]);
  if (idx + 1 != objects_.size()) {
    objects_[idx] = std::move(objects_.back());
    objects_[idx]->storageIndex_ = idx;
  }
  objects_.pop_back();
  owned->transform_->children_.clear();  // children were freed on their own
  owned.reset();
}

void Scene::FlushDestroyed() {
  // Hooks of destroyed objects may destroy more; run until nothing is queued.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    Object* o = destroyQueue_[i];
    if (!o) continue;
    // Emptied before any hook runs, so this entry cannot be handled a second time.
    destroyQueue_[i] = nullptr;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
      if (!go->tearingDown_) DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
      // A component of an object destroyed earlier in this flush is already gone.
      DestroyComponentNow(c);
    }
  }
  destroyQueue_.clear();
  // Slots are closed up only after the queue is done, when this flush no longer needs the old
  // indices.
  if (hooksHaveHoles_) CompactHooks();
}

void Scene::CompactHooks() {
  size_t w = 0;
  for (size_t r = 0; r < hooks_.size(); ++r) {
    // Live entries slide down in their old order, so hooks keep their calling order. From A, null,
    // B the result is A, B, and B's updateIndex_ goes from 2 to 1.
    if (!hooks_[r]) continue;
    hooks_[w] = hooks_[r];
    hookLive_[w] = hookLive_[r];
    hooks_[w]->updateIndex_ = static_cast<int>(w);
    ++w;
  }
  hooks_.resize(w);
  hookLive_.resize(w);
  hooksHaveHoles_ = false;
}

void Scene::Clear(bool includePersistent) {
  clearing_ = true;
  // Roots are copied first because DestroyObjectNow erases from roots_ while this runs.
  std::vector<GameObject*> victims;
  for (GameObject* r : roots_)
    if (includePersistent || !r->dontDestroyOnLoad_) victims.push_back(r);
  for (GameObject* r : victims) {
    // Components of a destroyed object may already have removed other roots.
    if (std::find(roots_.begin(), roots_.end(), r) == roots_.end()) continue;
    MarkDying(r);
    DestroyObjectNow(r);
  }
  CompactHooks();
  clearing_ = false;
}

}  // namespace sg
