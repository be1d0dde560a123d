/*
 * Backs every Object with a slot in a shared table, so a handle can be checked without touching
 * the object's memory. Construction takes a slot; ReleaseHandle, called early or by the
 * destructor, empties it for reuse.
 */
#include "engine/scene/object.h"

#include <vector>

namespace sg {

namespace {
struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is the null handle
  std::vector<uint32_t> free;
  int nextInstanceId = 1;
};
HandleTable& table() {
  static HandleTable t;
  return t;
}
}  // namespace

Object::Object() {
  HandleTable& t = table();
  uint32_t index;
  if (!t.free.empty()) {
    index = t.free.back();
    t.free.pop_back();
  } else {
    index = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back({});
  }
  t.slots[index].object = this;
  handle_ = {index, t.slots[index].generation};
  instanceId_ = t.nextInstanceId++;
}

Object::~Object() { ReleaseHandle(); }

void Object::ReleaseHandle() {
  if (handle_.index == 0) return;
  HandleTable& t = table();
  Slot& s = t.slots[handle_.index];
  s.object = nullptr;
  // The new generation outdates old handles: after {5, 1} is released, the next user of slot 5
  // gets {5, 2}, and {5, 1} resolves to null.
  ++s.generation;
  t.free.push_back(handle_.index);
  // Index 0 makes a second release return early, so the slot is not put on the free list twice.
  handle_ = {};
}

Object* Object::Resolve(HandleId id) {
  const HandleTable& t = table();
  if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace sg
