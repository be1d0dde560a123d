// The frame loop shared by the desktop window, the web page and headless runs.
//
// One frame: platform events -> modules' input; fixed steps while the scaled
// accumulator holds one fixedDeltaTime (each: Start of new components, every
// FixedUpdate, the physics step, contact reports, fixed-step watchers and
// routines); Update; frame watchers; routines; tweens; LateUpdate; render;
// scene switch; end-of-frame destruction; preferences written; outcomes of the
// background writes delivered.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace sg {

namespace platform {
class FileWriter;
}

class Scene;

// Subsystems that live beside the scene (physics, input, renderer, audio).
class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void OnPlatformEvent(const platform::PlatformEvent&) {}
  virtual void BeginFrame() {}
  virtual void PhysicsStep(float /*dt*/) {}
  virtual void AfterPhysicsStep() {}
  virtual void Render() {}
  virtual void EndFrame() {}
};

struct EngineOptions {
  bool headless = false;
  long long frames = -1;     // stop after this many frames (-1: no limit)
  double seconds = -1;       // stop after this much game-clock time (-1: no limit)
  uint64_t seed = 0;
  bool seedGiven = false;
  std::string dataDir;
  std::string contentDir;    // default: the content folder next to the program, or ./content
  std::string lang;          // overrides the device language (BCP 47)
  std::string screenshot;    // written after the last frame (window targets)
  std::string probe;         // window target: a file the game state and button places are written to
  std::string scene = "Scenes/Main";
  int width = 540, height = 960;  // window (or headless screen) size in pixels: --size WxH
  std::string gameService;   // the online game service's URL (--game-service; the page's ?service=)
  std::string cloud;         // headless: "save" or "load" the cloud copy once the frames have run
  bool autoplay = false;
  bool noSteer = false;  // with autoplay: nobody steers (the baseline a pilot must beat)
  bool pilot = false;    // the pilot steers whenever nobody touches; a person still plays
  bool help = false;     // --help: print the command line and stop
  bool adsOn = false;    // every ad kind on from the start (the developer panel's ad switch)
  float skill = 1;       // the pilot's skill, 0..1: 1 reacts at once and aims true, lower is more like a person
  double fixedFrameTime = 1.0 / 60.0;  // headless clock
};

// Parses the shared command line; false with a message on bad arguments.
bool ParseCommandLine(int argc, char** argv, EngineOptions& out, std::string& error);

class Engine {
 public:
  Engine();
  ~Engine();
  static Engine* Instance();

  bool Init(const EngineOptions& options, std::unique_ptr<platform::Backend> backend, std::string& error);
  // Loads the options' scene (a missing scene logs an error and leaves the scene empty).
  void LoadStartScene();
  // One frame; in headless runs the clock advances by the fixed frame time.
  void Frame();
  // The app goes to the background or comes back. A browser tab that is hidden runs no more
  // frames, so the page calls this at once rather than waiting for the next frame's events.
  void SetInBackground(bool background);
  bool ShouldStop() const;
  // Runs frames until quit or a limit (desktop); the web target drives Frame() itself.
  void Run();
  void Shutdown();

  void AddModule(EngineModule* m);
  void RemoveModule(EngineModule* m);
  Scene& scene() { return *scene_; }
  platform::Backend& backend() { return *backend_; }
  const EngineOptions& options() const { return options_; }
  long long framesRun() const { return framesRun_; }
  bool headless() const { return options_.headless; }

  // Runs after every module has drawn and before the frame is shown (screenshots).
  void SetBeforePresent(std::function<void()> f) { beforePresent_ = std::move(f); }

  // For tests: a frame with an explicit real delta.
  void FrameWithDelta(double dt);

 private:
  void HandleEvents();
  void ApplySafeArea();
  void Step(double dt);
  EngineOptions options_;
  std::unique_ptr<platform::Backend> backend_;
  // The data folder's writes leave the frame natively (the page writes at once).
  std::unique_ptr<platform::FileWriter> writer_;
  std::unique_ptr<Scene> scene_;
  std::vector<EngineModule*> modules_;
  std::vector<platform::PlatformEvent> events_;
  double lastNow_ = 0;
  std::function<void()> beforePresent_;
  long long framesRun_ = 0;
  int appliedVSync_ = 1;
  bool initialized_ = false;
};

}  // namespace sg
