// Scene lookup by path and components by type, with two process-wide caches.
// Paths ignore letter case and take both "/" and "\" as separators; a path
// that was not found is searched again next time.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/scene/scene.h"
#include "game/util/TypeName.h"

namespace sg {

class Finder {
 public:
  static GameObject* Find(std::string_view path);
  static GameObject* Find(const Component* component, std::string_view name);
  static GameObject* Find(const GameObject* root, std::string_view name);

  template <class T>
  static T* Find(std::string_view path) {
    GameObject* go = Find(path);
    return go ? go->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Find(const Component* component, std::string_view name) {
    GameObject* go = Find(component, name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Find(const GameObject* root, std::string_view name) {
    GameObject* go = Find(root, name);
    return go ? go->GetComponent<T>() : nullptr;
  }

  // The first active component of type T, cached by type. A cached component
  // that has since been destroyed is searched for again.
  template <class T>
  static T* FindObjectOfType() {
    const std::string& key = TypeFullName<T>();
    auto it = dicType().find(key);
    if (it != dicType().end())
      if (Component* c = it->second.get()) return static_cast<T*>(c);
    T* found = Scene::Current() ? Scene::Current()->FindObjectOfType<T>() : nullptr;
    if (found) dicType()[key] = Ref<Component>(found);
    else ReportMissingType(key);
    return found;
  }

  // The caches: lower-cased path -> object, type full name -> component.
  static std::map<std::string, Ref<GameObject>, std::less<>>& dicObject();
  static std::map<std::string, Ref<Component>, std::less<>>& dicType();

 private:
  static void ReportMissingType(const std::string& typeName);
};

}  // namespace sg
