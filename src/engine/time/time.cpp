/*
 * Keeps the engine clock and the frame settings as process-wide values behind static accessors.
 * The clock is one State, created on first use; the code here reads and bounds its values but does
 * not advance them, which is left to whoever writes through state(). While inFixedStep is set, the
 * general time and delta getters switch to the fixed clock. The frame settings live in separate
 * variables that a clock reset leaves alone.
 */
#include "engine/time/time.h"

#include <cctype>
#include <string>

#include <algorithm>

namespace sg {

namespace {
int g_targetFrameRate = -1;
int g_vSync = 1;
GraphicsTier g_tier = GraphicsTier::Tier3;
}  // namespace

Time::State& Time::state() {
  static State s;
  return s;
}
// Also puts the time scale, the fixed step length and the maximum delta back to their defaults, so
// custom values must be set again afterwards.
void Time::Reset() { state() = State{}; }

float Time::deltaTime() {
  const State& s = state();
  return s.inFixedStep ? s.fixedDeltaTime : s.deltaTime;
}
// Inside a fixed step this equals deltaTime(), whatever the time scale is.
float Time::unscaledDeltaTime() {
  const State& s = state();
  return s.inFixedStep ? s.fixedDeltaTime : s.unscaledDeltaTime;
}
float Time::fixedDeltaTime() { return state().fixedDeltaTime; }
// The floor keeps the step length positive: 0 or a negative value becomes 0.0001.
void Time::SetFixedDeltaTime(float dt) { state().fixedDeltaTime = std::max(dt, 0.0001f); }
float Time::maximumDeltaTime() { return state().maximumDeltaTime; }
void Time::SetMaximumDeltaTime(float dt) { state().maximumDeltaTime = std::max(dt, 0.001f); }
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() {
  const State& s = state();
  return s.inFixedStep ? s.fixedTime : s.time;
}
float Time::fixedTime() { return static_cast<float>(state().fixedTime); }
float Time::unscaledTime() { return static_cast<float>(state().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(state().realNow); }
double Time::realtimeAsDouble() { return state().realNow; }
float Time::timeScale() { return state().timeScale; }
void Time::SetTimeScale(float scale) { state().timeScale = std::max(0.0f, scale); }
int Time::frameCount() { return state().frameCount; }
long long Time::fixedStepCount() { return state().fixedSteps; }
bool Time::inFixedTimeStep() { return state().inFixedStep; }
bool Time::realtimeIsFixed() { return state().realtimeFixed; }

int FrameSettings::targetFrameRate() { return g_targetFrameRate; }
void FrameSettings::SetTargetFrameRate(int fps) { g_targetFrameRate = fps <= 0 ? -1 : fps; }
int FrameSettings::vSyncCount() { return g_vSync; }
void FrameSettings::SetVSyncCount(int n) { g_vSync = std::clamp(n, 0, 4); }
GraphicsTier FrameSettings::graphicsTier() { return g_tier; }
void FrameSettings::SetGraphicsTier(GraphicsTier t) { g_tier = t; }
const char* FrameSettings::GraphicsTierName(GraphicsTier t) {
  switch (t) {
    case GraphicsTier::Tier1: return "Tier1";
    case GraphicsTier::Tier2: return "Tier2";
    case GraphicsTier::Tier3: return "Tier3";
  }
  return "Tier3";
}

// Matches substrings of the lower-cased name, Tier1 list first. "Adreno (TM) 530" misses that
// list, then contains "adreno (tm) 5" and gives Tier2; an empty or unknown name gives Tier3.
GraphicsTier FrameSettings::TierForRenderer(std::string_view renderer) {
  std::string r(renderer);
  // The unsigned char cast matters because tolower is undefined for negative char values.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&r](const char* s) { return r.find(s) != std::string::npos; };
  // Software rasterisers and the oldest mobile families: 30 frames a second.
  for (const char* s : {"llvmpipe", "softpipe", "swiftshader", "software", "mali-4", "mali-t6", "adreno (tm) 3",
                        "adreno (tm) 4", "powervr sgx", "tegra 3"})
    if (has(s)) return GraphicsTier::Tier1;
  // Mid-range mobile and integrated desktop graphics.
  for (const char* s : {"mali-t7", "mali-t8", "mali-g3", "mali-g5", "adreno (tm) 5", "powervr rogue", "intel(r) hd",
                        "intel hd", "intel(r) uhd"})
    if (has(s)) return GraphicsTier::Tier2;
  return GraphicsTier::Tier3;
}

}  // namespace sg
