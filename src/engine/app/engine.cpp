/*
 * Runs the game from command line to shutdown. ParseCommandLine fills the options, Init builds the
 * services on a platform backend, and Run repeats Frame until ShouldStop. Frame chooses the time
 * delta and Step does the work in a fixed order: events, fixed steps, updates, rendering, then
 * scene changes and file writes. Init must succeed before any stepping, since Step uses the
 * backend and scene without checking them. Registered modules are called at set points of each
 * step, and Shutdown undoes the setup in an order that lets late writes reach the disk.
 */
#include "engine/app/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "engine/app/application.h"
#include "engine/app/prefs.h"
#include "engine/app/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/reactive.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/time/routine.h"
#include "engine/text/text_layout.h"
#include "engine/time/time.h"
#include "engine/ui/canvas.h"
#include "engine/tween/tween.h"
#include "platform/file_writer.h"
#include "platform/files.h"

namespace sg {

namespace {
// The most recently constructed engine. The destructor clears it only if it still points to that
// engine, so destroying an older one leaves a newer one registered.
Engine* g_engine = nullptr;

// Plain Chinese, with no script or region known, uses the simplified setting; languages without a
// case fall back to English.
TextLanguage TextLanguageOf(SystemLanguage l) {
  switch (l) {
    case SystemLanguage::Korean: return TextLanguage::Korean;
    case SystemLanguage::Japanese: return TextLanguage::Japanese;
    case SystemLanguage::French: return TextLanguage::French;
    case SystemLanguage::Italian: return TextLanguage::Italian;
    case SystemLanguage::German: return TextLanguage::German;
    case SystemLanguage::Spanish: return TextLanguage::Spanish;
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified: return TextLanguage::ChineseSimplified;
    case SystemLanguage::ChineseTraditional: return TextLanguage::ChineseTraditional;
    case SystemLanguage::Indonesian: return TextLanguage::Indonesian;
    case SystemLanguage::Portuguese: return TextLanguage::Portuguese;
    case SystemLanguage::Russian: return TextLanguage::Russian;
    case SystemLanguage::Thai: return TextLanguage::Thai;
    case SystemLanguage::Turkish: return TextLanguage::Turkish;
    case SystemLanguage::Arabic: return TextLanguage::Arabic;
    case SystemLanguage::Vietnamese: return TextLanguage::Vietnamese;
    default: return TextLanguage::English;
  }
}

// The whole string must be a number: "12x" fails because parsing stops at 'x', and an empty string
// because nothing was read. The out value is written even on failure.
bool ParseNumber(const char* s, double& out) {
  char* end = nullptr;
  out = std::strtod(s, &end);
  return end && *end == 0 && end != s;
}
}  // namespace

// On false, error holds the reason and options parsed before the bad argument stay set. A repeated
// option overwrites its earlier value.
bool ParseCommandLine(int argc, char** argv, EngineOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Advances the loop's own index, so the value is not parsed again as an option.
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    double n = 0;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--headless") o.headless = true;
    else if (a == "--autoplay") o.autoplay = true;
    else if (a == "--no-steer") o.noSteer = true;
    else if (a == "--pilot") o.pilot = true;
    else if (a == "--ads-on") o.adsOn = true;
    else if (a == "--skill") {
      const char* v = value(a.c_str());
      if (!v) return false;
      if (!ParseNumber(v, n) || n < 0 || n > 1) {
        error = std::string("--skill needs a number from 0 to 1, not '") + v + "'";
        return false;
      }
      o.skill = static_cast<float>(n);
    } else if (a == "--frames" || a == "--seconds" || a == "--seed") {
      const char* v = value(a.c_str());
      if (!v) return false;
      if (!ParseNumber(v, n) || n < 0) {
        error = a + " needs a non-negative number, not '" + v + "'";
        return false;
      }
      // The cast drops a fraction: "--frames 2.9" runs 2 frames, while --seconds keeps it.
      if (a == "--frames") o.frames = static_cast<long long>(n);
      else if (a == "--seconds") o.seconds = n;
      else {
        o.seed = static_cast<uint64_t>(n);
        // Tells an explicit seed of 0 apart from no seed, which Init replaces with a random one.
        o.seedGiven = true;
      }
    } else if (a == "--size") {
      const char* v = value("--size");
      if (!v) return false;
      char* x = nullptr;
      char* end = nullptr;
      // For "540x960", w becomes 540 with x left on the 'x', then h becomes 960 with end on the
      // terminator. "540x" fails because no digits follow. A number too large for long is clamped
      // by strtol and then caught by the upper limit.
      long w = std::strtol(v, &x, 10), h = 0;
      bool read = x != v && *x == 'x';
      if (read) {
        h = std::strtol(x + 1, &end, 10);
        read = end != x + 1 && *end == 0;
      }
      if (!read || w < 64 || h < 64 || w > 8192 || h > 8192) {
        error = std::string("--size needs WIDTHxHEIGHT in pixels (64 to 8192), not '") + v + "'";
        return false;
      }
      o.width = static_cast<int>(w);
      o.height = static_cast<int>(h);
    } else if (a == "--data-dir" || a == "--lang" || a == "--screenshot" || a == "--content" || a == "--scene" ||
               a == "--probe" || a == "--game-service" || a == "--service" || a == "--cloud") {
      const char* v = value(a.c_str());
      if (!v) return false;
      if (a == "--cloud" && std::string(v) != "save" && std::string(v) != "load") {
        error = "--cloud needs save or load, not '" + std::string(v) + "'";
        return false;
      }
      if (a == "--data-dir") o.dataDir = v;
      else if (a == "--cloud") o.cloud = v;
      else if (a == "--game-service" || a == "--service") o.gameService = v;
      else if (a == "--lang") o.lang = v;
      else if (a == "--screenshot") o.screenshot = v;
      else if (a == "--content") o.contentDir = v;
      else if (a == "--probe") o.probe = v;
      else o.scene = v;
    } else {
      error = "unknown argument '" + a + "'";
      return false;
    }
  }
  return true;
}

Engine::Engine() { g_engine = this; }

// Shutdown runs while Instance() still returns this engine, so code called during teardown can
// reach it.
Engine::~Engine() {
  Shutdown();
  if (g_engine == this) g_engine = nullptr;
}

Engine* Engine::Instance() { return g_engine; }

// Takes ownership of the backend. If the backend fails to start, initialized_ is not set, so a
// first Init that fails leaves Shutdown nothing to do.
bool Engine::Init(const EngineOptions& options, std::unique_ptr<platform::Backend> backend, std::string& error) {
  options_ = options;
  backend_ = std::move(backend);
  platform::Config cfg;
  cfg.headless = options.headless;
  cfg.dataDir = options.dataDir;
  cfg.width = options.width;
  cfg.height = options.height;
  if (!backend_->Init(cfg, error)) return false;

#ifndef __EMSCRIPTEN__
  // A save's flush to the disk takes milliseconds: natively the data folder's writes go to a
  // thread of their own. The page has none (and its files are in memory until synced).
  if (!writer_) writer_ = std::make_unique<platform::FileWriter>();
  platform::FileWriter::SetShared(writer_.get());
#endif
  Time::Reset();
  Random::InitState(options.seedGiven ? options.seed : static_cast<uint64_t>(std::random_device{}()));
  std::string data = backend_->DataDir();
  // Must come before the log and prefs below, which build their paths from the bound data folder.
  // The language override follows because it replaces the list Bind has just read.
  Application::Bind(backend_.get(), data);
  if (!options.lang.empty()) Application::OverrideLanguages({options.lang});
  platform::ReportFullFileWrites();
  Log::SetFile(Application::persistentDataPath() + "/skyglide.log");
  // The drawable's real size is used, as it can differ from the requested one.
  int w = 0, h = 0;
  backend_->DrawableSize(w, h);
  Screen::SetSize(w, h);
  ApplySafeArea();

  // The first source that is set wins: the option, then a non-empty environment variable, then the
  // folders below.
  std::string content = options.contentDir;
  if (content.empty()) {
    const char* env = std::getenv("SKYGLIDE_CONTENT");
    if (env && *env) content = env;
  }
  if (content.empty()) {
    // ./content, else the source tree's content next to build/<preset>/.
    content = "content";
    std::string exeDir = platform::ExecutableDir();
    // With an error code the directory test reports failure instead of throwing. If neither folder
    // exists, "content" remains the root.
    std::error_code ec;
    if (!std::filesystem::is_directory(content, ec) && !exeDir.empty() &&
        std::filesystem::is_directory(exeDir + "/../../content", ec))
      content = exeDir + "/../../content";
  }
  Resources::SetRoot(content);
  // Labels draw Han characters with the device language's regional face until the game picks a language.
  TextSettings::SetLanguage(TextLanguageOf(Application::systemLanguage()));
  PlayerPrefs::Load(Application::persistentDataPath() + "/prefs.json");

  // Shakes draw from the game's one seeded source so runs repeat.
  Tweens::SetRandom([] { return Random::value() * 0.99999994f; });
  scene_ = std::make_unique<Scene>();
  Scene::SetCurrent(scene_.get());
  // Read at the end of setup so that loading time is not counted in the first frame's delta.
  lastNow_ = backend_->NowSeconds();
  initialized_ = true;
  Log::Info("Engine: " + std::string(backend_->Name()) + " backend, data in " + Application::persistentDataPath());
  return true;
}

void Engine::LoadStartScene() {
  if (!options_.scene.empty()) SceneManager::LoadSceneNow(options_.scene);
}

// Adding a module twice has no effect, otherwise its hooks would run twice. The pointer is not
// owned, so remove a module before destroying it. Do not add or remove from inside a hook: the
// loops walk this list directly.
void Engine::AddModule(EngineModule* m) {
  if (std::find(modules_.begin(), modules_.end(), m) == modules_.end()) modules_.push_back(m);
}

void Engine::RemoveModule(EngineModule* m) { modules_.erase(std::remove(modules_.begin(), modules_.end(), m), modules_.end()); }

void Engine::ApplySafeArea() {
  SafeInsets in;
  backend_->SafeAreaInsets(in.top, in.bottom, in.left, in.right);
  SafeArea::SetInsets(in);
}

// Each event is handled here first, then passed to the modules. The breaks leave only the switch,
// so modules also receive the repeated focus events that components do not.
void Engine::HandleEvents() {
  events_.clear();
  backend_->PollEvents(events_);
  for (const auto& e : events_) {
    using T = platform::PlatformEvent::Type;
    switch (e.type) {
      case T::Quit: Application::Quit(); break;
      // Components hear only real changes (a window is shown and focused more than once).
      case T::FocusGained:
      case T::FocusLost: {
        bool focused = e.type == T::FocusGained;
        if (Application::isFocused() == focused) break;
        Application::SetFocused(focused);
        scene_->BroadcastApplicationFocus(focused);
        break;
      }
      case T::EnterBackground:
      case T::EnterForeground: SetInBackground(e.type == T::EnterBackground); break;
      case T::Resized:
        Screen::SetSize(e.width, e.height);
        ApplySafeArea();
        break;
      default: break;
    }
    for (EngineModule* m : modules_) m->OnPlatformEvent(e);
  }
}

// Returns early on an unchanged state, so components get one call per change. Prefs are saved
// before the file flush so that their write is included in it.
void Engine::SetInBackground(bool background) {
  if (Application::isPaused() == background) return;
  Application::SetPaused(background);
  if (scene_) scene_->BroadcastApplicationPause(background);
  if (background) {
    // The app may be killed while away.
    PlayerPrefs::FlushIfDirty();
    platform::FlushFileWrites();
  }
}

// Headless runs ignore the clock and advance by the same amount each frame.
void Engine::Frame() {
  double dt;
  if (options_.headless) {
    dt = options_.fixedFrameTime;
  } else {
    double now = backend_->NowSeconds();
    dt = now - lastNow_;
    lastNow_ = now;
  }
  Step(dt);
}

// Leaves lastNow_ alone, so in a windowed run the next Frame also counts the time that passed
// meanwhile.
void Engine::FrameWithDelta(double dt) { Step(dt); }

void Engine::Step(double realDt) {
  Time::State& t = Time::state();
  // Real time runs on the fixed clock when headless, so runs repeat exactly.
  t.realNow += realDt;
  t.realtimeFixed = options_.headless;
  ++t.frameCount;
  Resources::PumpLateFetches();
  HandleEvents();
  // The game does not run in the background: a minimised window or a hidden page
  // only listens for its way back (the mixer pauses itself on the same event).
  if (Application::isPaused()) return;
  for (EngineModule* m : modules_) m->BeginFrame();

  // Caps game time after a stall: with a maximum of 0.1, a 2 second hang moves the game 0.1
  // seconds, while realNow has gained all 2.
  float dt = static_cast<float>(std::min(realDt, static_cast<double>(t.maximumDeltaTime)));
  t.unscaledDeltaTime = dt;
  // A timeScale of 0 stops scaled time and the fixed steps, while unscaled time goes on.
  t.deltaTime = dt * t.timeScale;
  t.unscaledTime += dt;
  t.time += t.deltaTime;
  t.accumulator += t.deltaTime;

  // Fixed steps; a small tolerance keeps 60 Hz frames from drifting against 50 Hz steps.
  const double fdt = t.fixedDeltaTime;
  // At 60 Hz with 0.02 second steps, the accumulator reads 0.0167 (no step), 0.0333, 0.03, 0.0267,
  // 0.0233 and 0.02, so six frames give five steps. Rounding may leave that last sum just short of
  // 0.02; the tolerance still takes the step.
  while (t.accumulator + 1e-9 >= fdt) {
    t.accumulator -= fdt;
    t.fixedTime += fdt;
    ++t.fixedSteps;
    t.inFixedStep = true;
    scene_->RunStarts();
    scene_->RunFixedUpdate();
    for (EngineModule* m : modules_) m->PhysicsStep(static_cast<float>(fdt));
    // A separate loop, so every module has finished its physics step before any reacts to the
    // results.
    for (EngineModule* m : modules_) m->AfterPhysicsStep();
    Watchers::RunFixedStep();
    Routines::ResumeFixedStep();
    t.inFixedStep = false;
  }
  // The tolerance can start a step slightly early, which would put fixed time ahead of game time.
  if (t.fixedTime > t.time) t.fixedTime = t.time;

  scene_->RunStarts();
  scene_->RunUpdate();
  Watchers::RunFrame();
  Routines::ResumeFrame();
  Tweens::Update(t.deltaTime, t.unscaledDeltaTime);
  // Late updates follow routines and tweens, so they see the values those set this frame.
  scene_->RunLateUpdate();
  for (EngineModule* m : modules_) m->Render();
  if (backend_->HasWindow()) {
    if (beforePresent_) beforePresent_();
    backend_->Present();
  }
  // Queued scene changes and destroyed objects wait until updates and rendering are over, so
  // neither disappears midway through them.
  SceneManager::ProcessPending();
  scene_->FlushDestroyed();
  for (EngineModule* m : modules_) m->EndFrame();
  PlayerPrefs::FlushIfDirty();
  platform::DeliverFileWrites();
  if (FrameSettings::vSyncCount() != appliedVSync_) {
    appliedVSync_ = FrameSettings::vSyncCount();
    backend_->SetVSync(appliedVSync_);
  }
  // Steps that return early while paused are not counted towards the --frames limit.
  ++framesRun_;
}

// A negative limit means none, and a frame limit of 0 stops before the first frame. The tolerance
// covers summed fixed steps: ten additions of 0.1 give slightly less than 1 and would otherwise
// cost an extra frame.
bool Engine::ShouldStop() const {
  if (Application::isQuitting()) return true;
  if (options_.frames >= 0 && framesRun_ >= options_.frames) return true;
  if (options_.seconds >= 0 && Time::realtimeAsDouble() + 1e-9 >= options_.seconds) return true;
  return false;
}

void Engine::Run() {
  while (!ShouldStop()) {
    double start = backend_->NowSeconds();
    Frame();
    int fps = FrameSettings::targetFrameRate();
    // While paused, events are still polled about 20 times a second, which is how the game notices
    // its return.
    if (!options_.headless && Application::isPaused()) {
      backend_->SleepSeconds(0.05);
      continue;
    }
    if (!options_.headless && fps > 0) {
      // At 60 fps the budget is 16.7 ms, so a frame that took 5 ms sleeps about 11.7. Headless
      // runs never sleep.
      double budget = 1.0 / fps;
      double spent = backend_->NowSeconds() - start;
      if (spent < budget) backend_->SleepSeconds(budget - spent);
    }
  }
}

// The flag is cleared first, so a second call, such as the destructor's after an explicit one,
// returns at once. Routines and tweens go before the scene, whose objects they may refer to.
void Engine::Shutdown() {
  if (!initialized_) return;
  initialized_ = false;
  PlayerPrefs::FlushIfDirty();
  Routines::Clear();
  Tweens::Reset();
  if (scene_) scene_->Clear(true);
  Watchers::Clear();
  if (Scene::Current() == scene_.get()) Scene::SetCurrent(nullptr);
  scene_.reset();
  SceneManager::Reset();
  // Everything the game wrote is on the disk, and a failure logged, before the log closes.
  PlayerPrefs::FlushIfDirty();
  if (writer_) {
    writer_->Flush();
    // The shared pointer must be cleared before the writer is destroyed, or later writes would use
    // a dead object.
    if (platform::FileWriter::Shared() == writer_.get()) platform::FileWriter::SetShared(nullptr);
    writer_.reset();
  }
  Log::SetFile("");
  if (backend_) backend_->Shutdown();
}

}  // namespace sg
