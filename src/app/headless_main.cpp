// Headless runs: no window, no audio device, a fixed frame clock.
#include <cstdio>

#include "app/run_common.h"

int main(int argc, char** argv) {
  sg::EngineOptions options;
  std::string error;
  if (!sg::ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "skyglide-headless: %s\n%s", error.c_str(), sg::app::kUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(sg::app::kUsage, stdout);
    std::fputs(sg::app::kHelp, stdout);
    return 0;
  }
  options.headless = true;
  return sg::app::RunHeadless(options);
}
