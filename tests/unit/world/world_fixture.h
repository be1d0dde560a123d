// A headless engine over a private content folder, with the scene's pool and
// small templates made from JSON.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/resources/prefab.h"
#include "game/world/GameObjectManager.h"
#include "support/engine_fixture.h"

namespace sg::test {

class WorldTest : public EngineTest {
 protected:
  std::string contentDir() override {
    root_ = std::filesystem::temp_directory_path() /
            ("sg-world-" + std::to_string(::getpid()) + "-" + std::to_string(contentCounter_++));
    std::filesystem::create_directories(root_ / "Prefabs_Ingame");
    return root_.string();
  }
  void SetUp() override {
    EngineTest::SetUp();
    pool = GameObject::Create("GameObjectManager")->AddComponent<GameObjectManager>();
  }
  void TearDown() override {
    EngineTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  void Write(const std::string& resourcePath, const std::string& text) {
    std::filesystem::create_directories((root_ / resourcePath).parent_path());
    std::ofstream(root_ / (resourcePath + ".json")) << text;
    Resources::ClearCache();
  }
  // A template whose object carries the same name as the template.
  static std::shared_ptr<Prefab> Template(const std::string& name, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json j = {{"name", name}};
    j.update(extra);
    return Prefab::FromJson(std::move(j), "Prefabs_Ingame/" + name);
  }

  GameObjectManager* pool = nullptr;
  std::filesystem::path root_;

 private:
  static inline int contentCounter_ = 0;
};

}  // namespace sg::test
