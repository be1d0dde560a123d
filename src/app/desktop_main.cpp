// The desktop window (and `--headless` for runs without one).
#include <cstdio>

#include "app/modules.h"
#include "app/run_common.h"
#include "engine/render/gl/frame_view.h"

int main(int argc, char** argv) {
  sg::EngineOptions options;
  std::string error;
  if (!sg::ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "skyglide: %s\n%s", error.c_str(), sg::app::kUsage);
    return 2;
  }
  if (options.headless) return sg::app::RunHeadless(options);

  sg::Engine engine;
  if (!engine.Init(options, sg::platform::CreateSdlBackend(), error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  sg::app::Modules modules;
  if (!modules.Attach(engine, error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  // The screenshot is taken from the last frame, after everything has drawn.
  bool shotOk = true;
  if (!options.screenshot.empty()) {
    engine.SetBeforePresent([&] {
      if (options.frames < 0 || engine.framesRun() + 1 < options.frames) return;
      shotOk = sg::WriteScreenshot(engine.backend(), options.screenshot, error);
      if (shotOk) std::printf("screenshot: %s\n", options.screenshot.c_str());
      else std::fprintf(stderr, "skyglide: screenshot failed: %s\n", error.c_str());
    });
  }
  sg::app::StartGame(engine);
  engine.Run();
  sg::app::PrintSummary(engine, "desktop");
  modules.Detach(engine);
  engine.Shutdown();
  return shotOk ? 0 : 1;
}
