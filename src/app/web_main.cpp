// The web page: the same loop, driven by the browser's animation frame.
#include <emscripten.h>
#include <emscripten/emmalloc.h>
#include <emscripten/html5.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "app/modules.h"
#include "app/probe.h"
#include "app/run_common.h"
#include "engine/render/lighting.h"
#include "engine/time/time.h"
#include "game/persistence/GameSaveFile.h"

namespace {
sg::Engine* g_engine = nullptr;

// The page's own work per frame (wasm and GL submission), for bench/web_frames.mjs: the last
// kFrameTimes frames in milliseconds, read by the page through sg_frame_time. Only kept in
// the bench's ?autoplay pages: a player's page neither times its frames nor holds the ring.
constexpr int kFrameTimes = 8192;
std::unique_ptr<float[]> g_frameTimes;
unsigned g_frameTimesWritten = 0;

void Tick() {
  if (g_frameTimes) {
    double start = emscripten_get_now();
    g_engine->Frame();
    g_frameTimes[g_frameTimesWritten++ % kFrameTimes] = static_cast<float>(emscripten_get_now() - start);
  } else {
    g_engine->Frame();
  }
}

// The browser's animation frames drive the loop: a frame every vSyncCount-th of them (every
// second refresh on the lower tiers). Emscripten's own main loop would bring its whole
// browser helper into the page's script (full screen, pointer lock, canvas resizing).
unsigned g_animationFrames = 0;
EM_BOOL OnAnimationFrame(double, void*) {
  int v = sg::FrameSettings::vSyncCount();
  if (++g_animationFrames % static_cast<unsigned>(v > 0 ? v : 1) == 0) Tick();
  return true;
}
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int sg_frame_count() {
  return g_engine ? static_cast<int>(g_engine->framesRun()) : 0;
}

// The loading screen still hides the view: the page lands its later downloads after it, so
// the start-up's frames are the title's own.
extern "C" EMSCRIPTEN_KEEPALIVE int sg_screen_covered() { return sg::RenderSettings::SceneCovered() ? 1 : 0; }

// The frame times kept (see g_frameTimes): how many were written in all, and the n-th of them
// (-1 once overwritten by newer ones).
extern "C" EMSCRIPTEN_KEEPALIVE double sg_frame_times_written() { return g_frameTimesWritten; }
extern "C" EMSCRIPTEN_KEEPALIVE float sg_frame_time(double n) {
  auto i = static_cast<unsigned>(n);
  if (!g_frameTimes || i >= g_frameTimesWritten || g_frameTimesWritten - i > kFrameTimes) return -1;
  return g_frameTimes[i % kFrameTimes];
}

// Bytes of the wasm heap in use by allocations (the heap's size less its free blocks).
extern "C" EMSCRIPTEN_KEEPALIVE double sg_heap_used() {
  return static_cast<double>(emmalloc_dynamic_heap_size() - emmalloc_free_dynamic_memory());
}

// The page hides (another tab, the phone locked): the run pauses and the settings are written
// before the browser may stop the page for good.
extern "C" EMSCRIPTEN_KEEPALIVE void sg_app_background(int background) {
  if (g_engine) g_engine->SetInBackground(background != 0);
}

// The kill test (tests/e2e/web_kill.mjs) saves a known value in a loop and reads back what
// loaded after the browser was killed.
extern "C" EMSCRIPTEN_KEEPALIVE void sg_test_save(int gems) {
  sg::GameSaveFile::Data().gemCount = gems;
  sg::GameSaveFile::Save();
}
extern "C" EMSCRIPTEN_KEEPALIVE int sg_test_saved_gems() { return sg::GameSaveFile::Data().gemCount; }

extern "C" EMSCRIPTEN_KEEPALIVE int sg_game_state() { return sg::app::ProbeGameState(); }
extern "C" EMSCRIPTEN_KEEPALIVE int sg_distance() { return sg::app::ProbeDistance(); }

// The C++ runtime names an uncaught exception's type with its demangler, a twentieth of the
// page's code. The page never lets one escape (a failure is logged where it happens); should
// one, the message shows the type's raw name instead.
extern "C" char* __cxa_demangle(const char*, char*, size_t*, int* status) {
  if (status) *status = -2;  // "not a valid name": callers fall back to the raw one
  return nullptr;
}

// The probe line of app/probe.h: state, avatar progress and every shown button.
extern "C" EMSCRIPTEN_KEEPALIVE const char* sg_probe_line() {
  static std::string line;
  line = sg::app::ProbeLine();
  return line.c_str();
}

int main(int argc, char** argv) {
  sg::EngineOptions options;
  std::string error;
  if (!sg::ParseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(sg::app::kUsage, stdout);
    std::fputs(sg::app::kHelp, stdout);
    return 0;
  }
  options.headless = false;
  options.contentDir = "/content";
  static sg::Engine engine;
  if (!engine.Init(options, sg::platform::CreateWebBackend(), error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  static sg::app::Modules modules;
  if (!modules.Attach(engine, error)) {
    std::fprintf(stderr, "skyglide: %s\n", error.c_str());
    return 1;
  }
  g_engine = &engine;
  if (options.autoplay) g_frameTimes = std::make_unique<float[]>(kFrameTimes);
  sg::app::StartGame(engine);
  emscripten_request_animation_frame_loop(OnAnimationFrame, nullptr);
  return 0;
}
