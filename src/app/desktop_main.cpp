// The desktop window (and `--headless` for runs without one).
#include <cstdio>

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
  sg::GlFrameView view(engine.backend());
  if (!view.Init(error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  engine.AddModule(&view);
  sg::app::StartGame(engine);
  engine.Run();
  int rc = 0;
  if (!options.screenshot.empty()) {
    if (view.WriteScreenshot(options.screenshot, error)) std::printf("screenshot: %s\n", options.screenshot.c_str());
    else {
      std::fprintf(stderr, "skyglide: screenshot failed: %s\n", error.c_str());
      rc = 1;
    }
  }
  sg::app::PrintSummary(engine, "desktop");
  engine.RemoveModule(&view);
  engine.Shutdown();
  return rc;
}
