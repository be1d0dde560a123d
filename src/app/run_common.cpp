#include "app/run_common.h"

#include "app/modules.h"

#include <cstdio>

#include "engine/time/time.h"
#include "game/persistence/GameSaveFile.h"

namespace sg::app {

void StartGame(Engine& engine) { engine.LoadStartScene(); }

namespace {

// The cloud copy saved or loaded once the run's frames are done, as the
// options screen's buttons would: how tests carry a save between two devices.
void CloudAction(Engine& engine, const std::string& action) {
  bool done = false;
  EResult result = EResult::Fail;
  // What is saved is the record as it is now (auto-play may go on changing it meanwhile).
  const GameSaveFile& d = GameSaveFile::Data();
  int best = d.bestScore, gems = d.gemCount, avatar = d.currentAvatarUnlockTID;
  if (action == "save") {
    GameSaveFile::SaveToCloud(GameSaveFile::Data(), [&](EResult r) {
      result = r;
      done = true;
    });
  } else {
    GameSaveFile::LoadToCloud([&](EResult r, std::shared_ptr<GameSaveFile> record) {
      result = r;
      if (r == EResult::Success && record) GameSaveFile::Load(record.get());
      done = true;
    });
  }
  // A minute of game clock at most; the answers come on later frames.
  for (int i = 0; i < 3600 && !done; ++i) engine.Frame();
  if (action == "load") {
    const GameSaveFile& now = GameSaveFile::Data();
    best = now.bestScore;
    gems = now.gemCount;
    avatar = now.currentAvatarUnlockTID;
  }
  std::printf("cloud %s: %s best=%d gems=%d avatar=%d\n", action.c_str(), done ? EResultName(result) : "no answer",
              best, gems, avatar);
  std::fflush(stdout);
}

}  // namespace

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
  if (!options.cloud.empty()) CloudAction(engine, options.cloud);
  PrintSummary(engine, "headless");
  modules.Detach(engine);
  engine.Shutdown();
  return 0;
}

}  // namespace sg::app
