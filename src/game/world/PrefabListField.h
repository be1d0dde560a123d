// A prefab field holding a list of templates by resource path; an entry with no file is
// warned about with the prefab's path and skipped. The templates' files are read when first
// built (the pool warms them over later frames), not with the scene.
#pragma once

#include <memory>
#include <vector>

#include "engine/resources/component_registry.h"
#include "engine/resources/prefab.h"

namespace sg {

inline void ReadPrefabList(FieldReader& r, const char* name, std::vector<std::shared_ptr<Prefab>>& list) {
  r.Raw(name, [&](const nlohmann::json& j) {
    if (!j.is_array()) throw std::runtime_error("expected a list of prefab paths");
    list.clear();
    for (const nlohmann::json& e : j) {
      if (!e.is_string()) {
        r.Warn(std::string(name) + ": an entry is not a resource path");
        continue;
      }
      std::string path = e.get<std::string>();
      auto prefab = Prefab::LoadDeferred(path);
      if (!prefab) {
        r.Warn(std::string(name) + ": prefab not found: " + path);
        continue;
      }
      list.push_back(std::move(prefab));
    }
  });
}

}  // namespace sg
