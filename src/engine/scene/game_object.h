// Scene objects: name, tag, layer, active flag, transform and components.
// Objects are owned by the scene; keep Ref<GameObject> across frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/transform.h"

namespace sg {

class Scene;

class GameObject final : public Object {
 public:
  // Creates an active object under `parent` (a root object when null) in the current scene.
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // Same, for a type-erased transform subclass such as a UI rect transform.
  static GameObject* CreateWithTransform(std::string name, std::unique_ptr<Transform> transform, Transform* parent);

  // Internal (prefab builder): placed under `parent` but not woken until the
  // builder activates the finished tree.
  static GameObject* CreateDetached(std::string name, std::unique_ptr<Transform> transform, Transform* parent,
                                    Scene* scene);

  ~GameObject() override;

  const std::string& name() const { return name_; }
  // Assigned in place: a pooled object renamed on each hand-out keeps its name's buffer.
  void SetName(std::string_view n) { name_.assign(n.data(), n.size()); }
  // Room for a later SetName of up to `n` characters without allocating (pooled objects renamed in a frame).
  void ReserveName(size_t n) { name_.reserve(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  void SetLayer(int l) { layer_ = l; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  // Marks a root object (or the root of this object) to survive scene loads.
  void DontDestroyOnLoad();
  bool survivesSceneLoad() const { return dontDestroyOnLoad_; }
  bool dying() const { return dying_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    Attach(std::move(c), "");
    return raw;
  }
  // Adds a component of a registered type name; null (and an error) for an unknown name.
  Component* AddComponentByName(std::string_view typeName);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->dying_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (!c->dying_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;
  GameObject(std::string name, std::unique_ptr<Transform> transform);
  void Attach(std::unique_ptr<Component> c, std::string typeName);

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when placed in the scene
  bool dontDestroyOnLoad_ = false;
  bool dying_ = false;
  bool tearingDown_ = false;  // its hooks of destruction are running
  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  size_t storageIndex_ = 0;

 public:
  // The prefab node this object was made from (for copies of live objects).
  std::shared_ptr<const void> sourceAsset;
  const void* sourceNode = nullptr;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_->children())
    if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_->children()) child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

}  // namespace sg
