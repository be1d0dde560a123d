// The desktop window (and `--headless` for runs without one).
#include <cstdio>

#include "app/modules.h"
#include "app/probe.h"
#include "app/run_common.h"
#include "engine/render/gl/frame_view.h"

// Runs the game in a window, or hands over to RunHeadless before any window backend is made. The
// order matters: the engine is initialised, the modules are attached to it, the before-present
// hook is set, and only then does the game start. On the way out the modules are detached before
// the engine shuts down. A bad command line returns 2, and a failed start or screenshot returns 1.
int main(int argc, char** argv) {
  sg::EngineOptions options;
  std::string error;
  if (!sg::ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "skyglide: %s\n%s", error.c_str(), sg::app::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(sg::app::kUsage, stdout);
    std::fputs(sg::app::kHelp, stdout);
    return 0;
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
  engine.SetBeforePresent([&] {
    // Window tests read where the buttons are, as a player would see them.
    if (!options.probe.empty() && engine.framesRun() % 10 == 0) {
      // Written in full under another name and then renamed, so a test polling the probe file does
      // not read a half-written line.
      std::string tmp = options.probe + ".tmp";
      if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
        std::fprintf(f, "%s\n", sg::app::ProbeLine().c_str());
        std::fclose(f);
        std::rename(tmp.c_str(), options.probe.c_str());
      }
    }
    // With 60 frames asked for, the hook returns early until framesRun() is 59. A negative frame
    // count means no screenshot.
    if (options.screenshot.empty() || options.frames < 0 || engine.framesRun() + 1 < options.frames) return;
    shotOk = sg::WriteScreenshot(engine.backend(), options.screenshot, error);
    if (shotOk) std::printf("screenshot: %s\n", options.screenshot.c_str());
    else std::fprintf(stderr, "skyglide: screenshot failed: %s\n", error.c_str());
  });
  sg::app::StartGame(engine);
  engine.Run();
  sg::app::PrintSummary(engine, "desktop");
  modules.Detach(engine);
  engine.Shutdown();
  return shotOk ? 0 : 1;
}
