// Components hang on game objects and receive the engine's hooks in the frame
// order written down in DESIGN.md: Awake (created), OnEnable, Start (before
// its first step or frame), FixedUpdate, Update, LateUpdate, OnDisable,
// OnDestroy, plus contact, trigger, application and camera hooks.
#pragma once

#include <string>

#include "engine/scene/object.h"

namespace sg {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Routine;
class FieldReader;
struct RoutineChain;
class Routines;

// Identifies one routine started on a host; an empty handle stops nothing.
struct Coroutine {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  constexpr bool operator==(const Coroutine&) const = default;
};

class Component : public Object {
 public:
  Component();
  ~Component() override;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  // The registry name ("PlayerController"); set for prefab-made and AddComponent-made components.
  const std::string& typeName() const { return typeName_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Routines run on this host and stop when it is destroyed or its object is
  // deactivated. Starting on an inactive host logs an error and runs nothing.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(Coroutine handle);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionStay(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnTriggerExit(Collider*) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnPreRender() {}
  virtual void OnPostRender() {}

  // Prefab fields; the registry fills the generated reader. Components with
  // no fields need nothing here.
  virtual void ReadFields(FieldReader&) {}
  // Copies field values from another component of the same type (Instantiate of a live object).
  virtual void CopyFieldsFrom(const Component&) {}

 private:
  friend class GameObject;
  friend class Scene;
  friend class ComponentRegistry;
  friend struct RoutineChain;
  friend class Routines;

  GameObject* gameObject_ = nullptr;
  std::string typeName_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool dying_ = false;
  bool tearingDown_ = false;
  bool updatable_ = true;       // false for transforms: they get no frame hooks
  int runningRoutines_ = 0;
  int updateIndex_ = -1;        // slot in the scene's hook list
};

}  // namespace sg
