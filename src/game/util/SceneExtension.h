// Scene-object helpers shared by every screen and controller.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/random.h"
#include "engine/scene/game_object.h"
#include "game/util/Extension.h"

namespace sg::SceneExtension {

// Names from the scene root down to the object, joined with "/"; empty for null.
std::string GetHierarchy(const GameObject* go);

// The T on the component's object, added when there is none; null for null.
template <class T>
T* SetComponent(const Component* component) {
  if (!component || !component->gameObject()) return nullptr;
  GameObject* go = component->gameObject();
  if (T* t = go->GetComponent<T>()) return t;
  return go->AddComponent<T>();
}

// Flips the active flag; returns the object (null for null).
GameObject* ToggleActive(GameObject* go);

// For each i, swaps item i with one picked uniformly from [i, count), drawn
// from the game's seeded random source.
template <class T>
void Shuffle(std::vector<T>& list) {
  int count = static_cast<int>(list.size());
  for (int i = 0; i < count; ++i) {
    int j = Random::Range(i, count);
    if (i != j) std::swap(list[i], list[j]);
  }
}

// Shows an effect and restarts every particle system under it. Effects play
// many times a minute: the search list is reused, nothing is allocated.
void PlayEffect(GameObject* fx);

}  // namespace sg::SceneExtension
