/*
 * Keeps two lists of watchers, one run per fixed step and one per frame. Watchers may add, remove
 * or clear watchers while a pass runs: entries are then only marked, and the outermost pass erases
 * them when it ends. A watcher whose owner is gone is dropped by the next pass that reaches it.
 */
#include "engine/core/reactive.h"

namespace sg {

namespace {
struct WatchLists {
  std::vector<std::unique_ptr<WatcherBase>> fixed, frame;
  uint64_t nextId = 1;
  bool dirty = false;
  int depth = 0;
};
WatchLists& lists() {
  static WatchLists l;
  return l;
}

void RunList(std::vector<std::unique_ptr<WatcherBase>>& v) {
  WatchLists& l = lists();
  ++l.depth;
  // Watchers added by a watcher wait for the next pass.
  size_t n = v.size();
  for (size_t i = 0; i < n; ++i) {
    // Evaluate may add to this list and move its storage, so the loop goes by index and holds the
    // watcher itself, not a reference to its slot.
    WatcherBase* w = v[i].get();
    if (w->removed) continue;
    if (w->hasOwner && !Object::Resolve(w->owner)) {
      w->removed = true;
      l.dirty = true;
      continue;
    }
    w->Evaluate();
  }
  --l.depth;
  // The depth counts passes over both lists; erasing inside a nested one would shift entries under
  // the outer loop.
  if (l.depth == 0 && l.dirty) {
    auto gone = [](const std::unique_ptr<WatcherBase>& w) { return w->removed; };
    l.fixed.erase(std::remove_if(l.fixed.begin(), l.fixed.end(), gone), l.fixed.end());
    l.frame.erase(std::remove_if(l.frame.begin(), l.frame.end(), gone), l.frame.end());
    l.dirty = false;
  }
}
}  // namespace

uint64_t Watchers::Add(WatchSlot slot, std::unique_ptr<WatcherBase> w, const Object* owner) {
  WatchLists& l = lists();
  w->id = l.nextId++;
  // Kept apart from the handle to tell a watcher without an owner from one whose owner is gone.
  w->hasOwner = owner != nullptr;
  if (owner) w->owner = owner->handle();
  // Read before the move below empties w.
  uint64_t id = w->id;
  (slot == WatchSlot::FixedStep ? l.fixed : l.frame).push_back(std::move(w));
  return id;
}

void Watchers::Remove(uint64_t id) {
  WatchLists& l = lists();
  for (auto* v : {&l.fixed, &l.frame})
    for (auto& w : *v)
      if (w->id == id) {
        w->removed = true;
        l.dirty = true;
      }
}

void Watchers::RunFixedStep() { RunList(lists().fixed); }
void Watchers::RunFrame() { RunList(lists().frame); }

void Watchers::Clear() {
  WatchLists& l = lists();
  // Watchers added later in the same pass are not marked and stay.
  if (l.depth > 0) {
    for (auto* v : {&l.fixed, &l.frame})
      for (auto& w : *v) w->removed = true;
    l.dirty = true;
    return;
  }
  l.fixed.clear();
  l.frame.clear();
}

size_t Watchers::Count() {
  size_t n = 0;
  for (auto* v : {&lists().fixed, &lists().frame})
    for (auto& w : *v) n += !w->removed;
  return n;
}

}  // namespace sg
