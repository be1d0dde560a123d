#include "app/run_common.h"

#include "app/modules.h"

#include <cstdio>

#include "engine/time/time.h"

namespace sg::app {

void StartGame(Engine& engine) { engine.LoadStartScene(); }

void PrintSummary(const Engine& engine, const char* target) {
  std::printf("%s: frames=%lld fixed_steps=%lld game_time=%.3f\n", target, engine.framesRun(), Time::fixedStepCount(),
              Time::timeAsDouble());
  std::fflush(stdout);
}

int RunHeadless(EngineOptions options) {
  options.headless = true;
  // A headless run needs an end; ten seconds of game clock unless told otherwise.
  if (options.frames < 0 && options.seconds < 0) options.seconds = 10;
  Engine engine;
  std::string error;
  if (!engine.Init(options, platform::CreateNullBackend(), error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  Modules modules;
  if (!modules.Attach(engine, error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  StartGame(engine);
  engine.Run();
  PrintSummary(engine, "headless");
  modules.Detach(engine);
  engine.Shutdown();
  return 0;
}

}  // namespace sg::app
