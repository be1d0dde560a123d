// Frame and step timing. Game time stops while the time scale is 0; real time
// never stops. Inside a fixed step, deltaTime is the fixed step length.
#pragma once

#include <string_view>

namespace sg {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float dt);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float dt);
  // Scaled seconds since start; inside a fixed step, the time of that step.
  static float time();
  static double timeAsDouble();
  static float fixedTime();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static double realtimeAsDouble();
  static float timeScale();
  static void SetTimeScale(float scale);
  static int frameCount();
  static long long fixedStepCount();
  static bool inFixedTimeStep();
  // True where real time runs on the fixed clock (headless runs): work sliced by wall time
  // must slice by count there, or a run would not repeat.
  static bool realtimeIsFixed();

  // Engine loop only.
  struct State;
  static State& state();
  static void Reset();
};

struct Time::State {
  double realNow = 0;          // real seconds since start
  double unscaledTime = 0;     // sum of (clamped) frame deltas
  double time = 0;             // scaled
  double fixedTime = 0;        // scaled time of the last fixed step
  double accumulator = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float timeScale = 1.0f;
  int frameCount = 0;
  long long fixedSteps = 0;
  bool inFixedStep = false;
  bool realtimeFixed = false;
};

// Frame-rate and display settings the game asks for; the platform applies them.
enum class GraphicsTier { Tier1 = 0, Tier2 = 1, Tier3 = 2 };

class Application;

class FrameSettings {
 public:
  // -1 = platform default (the display's refresh on vsync, else unthrottled).
  static int targetFrameRate();
  static void SetTargetFrameRate(int fps);
  // 0 = off, 1 = every refresh, 2 = every second refresh.
  static int vSyncCount();
  static void SetVSyncCount(int n);
  static GraphicsTier graphicsTier();
  static void SetGraphicsTier(GraphicsTier t);
  static const char* GraphicsTierName(GraphicsTier t);
  // The tier of a GPU by its renderer name (GL_RENDERER): software rasterisers and old mobile
  // GPUs are Tier1, mid-range mobile and integrated desktop GPUs Tier2, the rest Tier3.
  static GraphicsTier TierForRenderer(std::string_view renderer);
};

}  // namespace sg
