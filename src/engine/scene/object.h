// Base of everything the scene owns, and Ref<T>: the checked handle that
// everyone else keeps. A Ref reads as empty from the moment its object is
// destroyed (Destroy or DestroyImmediate), even while the memory itself is
// only released at the end of the frame.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace sg {

struct HandleId {
  uint32_t index = 0;  // 0 = none
  uint32_t generation = 0;
  constexpr bool operator==(const HandleId&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HandleId handle() const { return handle_; }
  // Unique for the process, never reused.
  int GetInstanceID() const { return instanceId_; }
  // False once Destroy or DestroyImmediate was called.
  bool IsAlive() const { return handle_.index != 0; }

  // Resolves a handle; nullptr when the object is gone.
  static Object* Resolve(HandleId id);

 protected:
  // Makes every Ref to this object read empty. Idempotent.
  void ReleaseHandle();

 private:
  HandleId handle_;
  int instanceId_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : id_(p ? static_cast<const Object*>(p)->handle() : HandleId{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.get()) {}

  T* get() const { return id_.index ? static_cast<T*>(Object::Resolve(id_)) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* p) const { return get() == p; }
  void Reset() { id_ = {}; }
  HandleId id() const { return id_; }

 private:
  HandleId id_;
};

}  // namespace sg
