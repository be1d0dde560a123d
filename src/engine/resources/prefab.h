// Prefabs: JSON trees of objects (see DESIGN.md). A scene file is a prefab
// with "roots". Instances keep a link to the node they came from so a live
// object can be copied again.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/resources/resources.h"
#include "engine/scene/game_object.h"

namespace sg {

class Prefab : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<Prefab> LoadFile(const std::string& file, std::string& error);
  static std::shared_ptr<Prefab> FromJson(nlohmann::json j, std::string path);
  const nlohmann::json& json() const { return json_; }
  bool isScene() const { return json_.contains("roots"); }

 private:
  nlohmann::json json_;
};

// A copy of the prefab under `parent` (keeping the prefab's local placement),
// woken and enabled as a whole once every reference is resolved.
GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const std::shared_ptr<Prefab>& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// A copy of a live object made from a prefab (its prefab node, then its current
// name, active flag and local placement).
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr, bool worldPositionStays = false);
// Adds a scene file's roots to the current scene; returns them.
std::vector<GameObject*> InstantiateSceneRoots(const std::shared_ptr<Prefab>& scene);

}  // namespace sg
