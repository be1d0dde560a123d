/*
 * Builds game objects, hands their ownership to a scene and attaches components to them. Hooks
 * stay with the scene: placing an object, attaching a component or changing the active flag ends
 * in a scene call that may run Awake, OnEnable or OnDisable before it returns.
 */
#include "engine/scene/game_object.h"

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/scene.h"

namespace sg {

GameObject::GameObject(std::string name, std::unique_ptr<Transform> transform) : name_(std::move(name)) {
  // The raw pointer is taken before the move below empties the unique_ptr. The transform becomes
  // components_[0] without passing through Attach, so it never gets a slot in the scene's hook
  // list.
  transform_ = transform.get();
  transform->gameObject_ = this;
  transform->updatable_ = false;
  transform->typeName_ = "Transform";
  components_.push_back(std::move(transform));
}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return CreateWithTransform(std::move(name), std::make_unique<Transform>(), parent);
}

GameObject* GameObject::CreateWithTransform(std::string name, std::unique_ptr<Transform> transform, Transform* parent) {
  Scene* scene = Scene::Current();
  if (!scene) {
    Log::Error("GameObject::Create without a scene: " + name);
    return nullptr;
  }
  std::unique_ptr<GameObject> go(new GameObject(std::move(name), std::move(transform)));
  GameObject* raw = go.get();
  scene->AddObject(std::move(go), parent, true);
  return raw;
}

GameObject* GameObject::CreateDetached(std::string name, std::unique_ptr<Transform> transform, Transform* parent,
                                       Scene* scene) {
  if (!scene) return nullptr;
  std::unique_ptr<GameObject> go(new GameObject(std::move(name), std::move(transform)));
  GameObject* raw = go.get();
  // With false the object joins the hierarchy but activeInHierarchy_ stays false, so components
  // attached meanwhile are registered without being woken.
  scene->AddObject(std::move(go), parent, false);
  return raw;
}

void GameObject::Attach(std::unique_ptr<Component> c, std::string typeName) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  // An empty name, as AddComponent<T> passes, keeps the name already set. It is stored before the
  // scene call below, so Awake can read it.
  if (!typeName.empty()) raw->typeName_ = std::move(typeName);
  components_.push_back(std::move(c));
  if (scene_ && !dying_) scene_->OnComponentAttached(raw);
}

Component* GameObject::AddComponentByName(std::string_view typeName) {
  std::unique_ptr<Component> c = ComponentRegistry::Create(typeName);
  if (!c) {
    Log::Error("Unknown component type: " + std::string(typeName));
    return nullptr;
  }
  Component* raw = c.get();
  Attach(std::move(c), std::string(typeName));
  return raw;
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  // Under an inactive parent the effective state stays false, so no hook runs here.
  if (scene_ && !dying_) scene_->UpdateActive(this);
}

void GameObject::DontDestroyOnLoad() {
  Transform* r = transform_->root();
  r->gameObject()->dontDestroyOnLoad_ = true;
}

}  // namespace sg
