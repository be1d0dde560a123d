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
  // The prefab of `path` (cached like Load), its file read and parsed at its first use: a
  // template list names many that are built only later. Null when no file holds the path.
  static std::shared_ptr<Prefab> LoadDeferred(std::string_view path);
  static std::shared_ptr<Prefab> FromJson(nlohmann::json j, std::string path);
  const nlohmann::json& json() const {
    if (!file_.empty()) ReadBody();
    return json_;
  }
  bool isScene() const { return json().contains("roots"); }
  // False when a deferred file turned out unreadable or not a JSON object (said once, as an error).
  bool usable() const {
    json();
    return !bad_;
  }

 private:
  static bool Parse(const std::string& file, nlohmann::json& out, std::string& error);
  void ReadBody() const;

  mutable nlohmann::json json_;
  mutable std::string file_;  // the file whose body is still to read
  mutable bool bad_ = false;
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
