// World costs: one pool hand-out plus hand-back of a warm template, and the
// block spawner's per-frame pass while the target glides along the track
// (fifty level-tagged templates, the default spacing and preload band).
// Counters report heap allocations per iteration and the pool's size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/resources/prefab.h"
#include "engine/scene/scene.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ObjectScrollController.h"
#include "headless_engine.h"
#include "support/alloc_counter.h"

namespace {

using namespace sg;

std::shared_ptr<Prefab> Block(const std::string& name) {
  // A deck with a few pieces, about the size of a real block.
  nlohmann::json pieces = nlohmann::json::array();
  for (const char* tag : {"GroundA", "GroundB", "GroundB", "GroundC", "GroundC"})
    pieces.push_back({{"name", tag}, {"tag", tag}, {"transform", {{"scale", {4, 1, 6}}}}});
  nlohmann::json j = {{"name", name}, {"tag", "Deck"}, {"children", {{{"name", "BT_Deck_1"}, {"children", pieces}}}}};
  return Prefab::FromJson(std::move(j), "Prefabs_Ingame/BlockInGame/" + name);
}

void BM_PoolHandOutAndBack(benchmark::State& state) {
  bench::HeadlessEngine h("world-pool");
  auto* pool = GameObject::Create("GameObjectManager")->AddComponent<GameObjectManager>();
  auto prefab = Block("Block_1");
  GameObject* parent = GameObject::Create("blockroot");
  pool->DestoyGameObject(pool->CreateGameObject(prefab, parent->transform()));
  std::size_t allocs = test::AllocCount();
  for (auto _ : state) {
    GameObject* go = pool->CreateGameObject(prefab, parent->transform());
    pool->DestoyGameObject(go);
    benchmark::DoNotOptimize(go);
  }
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(test::AllocCount() - allocs), benchmark::Counter::kAvgIterations);
  state.counters["made"] = static_cast<double>(pool->GetFigures().made);
}
BENCHMARK(BM_PoolHandOutAndBack);

void BM_SpawnerPass(benchmark::State& state) {
  bench::HeadlessEngine h("world-spawner");
  auto* pool = GameObject::Create("GameObjectManager")->AddComponent<GameObjectManager>();
  GameObject* player = GameObject::Create("player");
  GameObject* root = GameObject::Create("blockroot");
  auto* spawner = GameObject::Create("BlockController")->AddComponent<ObjectScrollController>();
  spawner->target = player;
  spawner->installRoot = root;
  spawner->maxDifficulty = 10;
  for (int level = 0; level < 10; ++level)
    for (int v = 0; v < 5; ++v)
      spawner->prefabList.push_back(Block("Block_" + std::to_string(level) + "_" + std::to_string(v)));
  spawner->Reset();
  // The avatar's speed: about 0.5 units per frame at 30 units a second.
  float z = 0;
  for (int i = 0; i < 20000; ++i) {
    player->transform()->SetPosition(Vector3(0, 0, z += 0.5f));
    spawner->UpdateScroll();
  }
  std::size_t allocs = test::AllocCount();
  for (auto _ : state) {
    player->transform()->SetPosition(Vector3(0, 0, z += 0.5f));
    spawner->UpdateScroll();
  }
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(test::AllocCount() - allocs), benchmark::Counter::kAvgIterations);
  state.counters["made"] = static_cast<double>(pool->GetFigures().made);
  state.counters["rows"] = static_cast<double>(spawner->InstallList().size());
}
BENCHMARK(BM_SpawnerPass);

}  // namespace

BENCHMARK_MAIN();
