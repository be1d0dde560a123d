// The engine every benchmark runs: headless, seeded, the source tree's
// content, a private data folder removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/app/engine.h"
#include "engine/core/log.h"

namespace sg::bench {

struct HeadlessEngine {
  Engine engine;
  std::filesystem::path dir;

  explicit HeadlessEngine(const char* name, const char* scene = "")
      : dir(std::filesystem::temp_directory_path() / (std::string("sg-bench-") + name)) {
    Log::SetEchoToStderr(false);
    EngineOptions o;
    o.headless = true;
    o.dataDir = dir.string();
    o.contentDir = SKYGLIDE_SOURCE_DIR "/content";
    o.scene = scene;
    o.seedGiven = true;
    std::string err;
    if (!engine.Init(o, platform::CreateNullBackend(), err)) std::abort();
    engine.LoadStartScene();
  }
  ~HeadlessEngine() {
    engine.Shutdown();
    std::filesystem::remove_all(dir);
  }
};

}  // namespace sg::bench
