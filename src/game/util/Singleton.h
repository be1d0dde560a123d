// Single instances. MonoSingleton (game layer) and service::MonoSingleton
// (the in-house service layer) are components recorded once per concrete
// type; Singleton is a plain class made on first use.
//
// A component that overrides Awake or OnDestroy must call the base's.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/util/Format.h"
#include "game/util/TypeName.h"

namespace sg {

namespace detail {
// Collects what the current scene finds of type T; the list is empty when there is no current
// scene.
template <class T>
std::vector<T*> LiveInstances() {
  std::vector<T*> all;
  if (Scene* s = Scene::Current()) s->FindObjectsOfType<T>(all);
  return all;
}
template <class T>
T* CreateInstanceObject() {
  GameObject* go = GameObject::Create(TypeShortName<T>());
  return go ? go->AddComponent<T>() : nullptr;
}
// {0} is a prefix that runs straight into the word after it, so callers supply their own separator
// ("1: ") or an empty string. RemoveOthers appends {3} and {4} to this text, so the numbering here
// must stay at three arguments.
inline constexpr const char* kNotSingle =
    "{0}MonoSingleton is not single! Type[{1}] Count[{2}], Remove other objects except first one.";
}  // namespace detail

template <class T>
class MonoSingleton : public Component {
 public:
  // Destroys the other instances when this one wakes (see Awake).
  bool wakeOnInstance = false;

  // Returns the recorded instance, or else records the first one found in the scene, or else
  // creates an object for it. Extra instances are only reported here; removing them is left to
  // RemoveOthers.
  static T* Instance() {
    if (T* t = _instance.get()) return t;
    std::vector<T*> all = detail::LiveInstances<T>();
    if (all.size() > 1)
      Log::Warning(Format(detail::kNotSingle, "0: ", TypeShortName<T>(), static_cast<int>(all.size())));
    if (!all.empty()) {
      // Logged even when exactly one instance exists, since it marks that the record was empty and
      // had to be filled by a search.
      Log::Warning(Format("0: instances.Length > 0, instances[0]:{0}", all[0]->name()));
      _instance = all[0];
    } else {
      _instance = detail::CreateInstanceObject<T>();
    }
    return _instance.get();
  }

  // Keeps the recorded instance and removes the others at the end of the frame.
  void CleanDirtyInstance() { RemoveOthers("1: ", false); }

 protected:
  // Waking does not itself record this component. With wakeOnInstance set, the survivor is
  // whichever instance Instance() returns: the one already recorded, or else the first found.
  void Awake() override {
    gameObject()->DontDestroyOnLoad();
    if (wakeOnInstance) RemoveOthers("2: ", true);
  }
  void OnDestroy() override {
    // Only the recorded instance clears the record, so destroying a duplicate leaves the kept one
    // in place.
    if (_instance.get() == static_cast<T*>(this)) _instance.Reset();
  }

  static inline Ref<T> _instance;

 private:
  void RemoveOthers(const char* prefix, bool immediate) {
    // Settled before the scan, because Instance() may record or even create the instance that the
    // loop must spare.
    T* kept = Instance();
    std::vector<T*> all = detail::LiveInstances<T>();
    if (all.size() < 2) return;
    int count = static_cast<int>(all.size());
    Log::Warning(Format(detail::kNotSingle, prefix, TypeShortName<T>(), count));
    for (T* other : all) {
      if (other == kept) continue;
      Log::Warning(Format(std::string(detail::kNotSingle) + "[{3} != {4}]", prefix, TypeShortName<T>(), count,
                          kept ? kept->name() : std::string(), other->name()));
      // Takes the whole game object, with its other components and children, not just the
      // duplicate component.
      if (immediate) DestroyImmediate(other->gameObject());
      else Destroy(other->gameObject());
    }
  }
};

namespace service {

// Stricter than the game-layer template: a lookup that has to search also destroys the extras, and
// a component that wakes as a duplicate gives up its own object.
template <class T>
class MonoSingleton : public Component {
 public:
  static T* Instance() {
    if (T* t = _instance.get()) return t;
    std::vector<T*> all = detail::LiveInstances<T>();
    if (all.size() > 1)
      Log::Warning(Format(detail::kNotSingle, "", TypeShortName<T>(), static_cast<int>(all.size())));
    if (!all.empty()) {
      _instance = all[0];
      // Starts at 1 because all[0] has just been recorded as the instance to keep.
      for (size_t i = 1; i < all.size(); ++i) Destroy(all[i]->gameObject());
    } else {
      _instance = detail::CreateInstanceObject<T>();
    }
    return _instance.get();
  }

 protected:
  void Awake() override {
    std::vector<T*> all = detail::LiveInstances<T>();
    if (all.size() >= 2) {
      Log::Warning(Format(detail::kNotSingle, "", TypeShortName<T>(), static_cast<int>(all.size())));
      Destroy(gameObject());
      // Leaves before DontDestroyOnLoad, so an object already marked for destruction is not also
      // made to persist.
      return;
    }
    gameObject()->DontDestroyOnLoad();
  }
  void OnDestroy() override {
    if (_instance.get() == static_cast<T*>(this)) _instance.Reset();
  }

  static inline Ref<T> _instance;
};

}  // namespace service

// Holds one heap object per T, made by the first Instance() call and kept until static
// destruction. std::make_unique builds it from outside the class, so T needs a default constructor
// that is publicly accessible.
template <class T>
class Singleton {
 public:
  static T& Instance() {
    if (!_instance) _instance = std::make_unique<T>();
    return *_instance;
  }

 protected:
  Singleton() = default;
  static inline std::unique_ptr<T> _instance;
};

}  // namespace sg
