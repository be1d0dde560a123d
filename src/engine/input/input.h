// Touches, the primary pointer, keys and pointer axes, read by game code.
//
// Coordinates: pixels of the drawable, origin at the bottom left, y up (the
// screen and UI convention). The platform's top-left events are flipped here.
//
// Timing: InputModule turns the platform events of a frame into state in
// BeginFrame, before any fixed step of that frame. Edges (a touch began or
// ended, a button or key went down or up) and pointer deltas belong to one
// frame and read the same in Update and in every fixed step of that frame.
// A frame that runs no fixed step (60 Hz frames over 50 Hz steps) hands its
// edges and deltas on to the next frame's fixed steps, so physics code never
// misses a press or a touch that began; Update code sees each edge once.
//
// Touches and the mouse: touches are reported as touches. While
// simulateMouseWithTouches is on (the default) the first counted touch also
// drives mouse button 0, mousePosition and the pointer axes, so code written
// for the mouse (model drag, buttons) works on phones; code that reads touches
// first and the mouse only when touchCount is 0 sees each gesture once.
// A real mouse never produces touches.
//
// With multi-touch off only the first finger down counts; other fingers are
// ignored until it lifts.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/app/engine.h"
#include "engine/math/math.h"

namespace sg {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;       // pixels, bottom-left origin
  Vector2 deltaPosition;  // since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

// Values as the platform reports keys: the ASCII value for printable keys.
enum class KeyCode : int {
  None = 0,
  Backspace = 8,
  Tab = 9,
  Return = 13,
  Escape = 27,  // also the device's back key and the browser's back gesture
  Space = 32,
  Alpha0 = '0', Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  A = 'a', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};

class Input {
 public:
  // "Mouse X" / "Mouse Y" = pointer movement of the frame in pixels times this.
  static constexpr float kPointerAxisScale = 0.1f;

  static int touchCount();
  // The i-th counted touch, in the order the fingers went down; a default touch when out of range.
  static Touch GetTouch(int index);
  static bool touchSupported();

  // Button 0 is the primary (left) button; 1 right, 2 middle.
  static bool GetMouseButtonDown(int button);  // pressed this frame
  static bool GetMouseButton(int button);      // held
  static bool GetMouseButtonUp(int button);    // released this frame
  static Vector3 mousePosition();              // pixels, bottom-left origin, z = 0

  // "Mouse X", "Mouse Y" (movement) ; unknown names log once and read 0.
  static float GetAxis(std::string_view name);
  static float GetAxisRaw(std::string_view name) { return GetAxis(name); }

  static bool GetKeyDown(KeyCode key);  // once per press
  static bool GetKey(KeyCode key);
  static bool GetKeyUp(KeyCode key);

  // Shared with Screen::multiTouchEnabled.
  static bool multiTouchEnabled();
  static void SetMultiTouchEnabled(bool on);
  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool on);
};

class InputScript;

// Feeds Input from the platform events; one per engine.
class InputModule final : public EngineModule {
 public:
  InputModule();
  ~InputModule() override;
  void OnPlatformEvent(const platform::PlatformEvent& e) override;
  void BeginFrame() override;

  // Replays a recorded script: its frame 0 is the next frame. The script is copied.
  void Play(const InputScript& script);
  bool scriptFinished() const;

  // Counted since the module was made (debugging and tests).
  struct Stats {
    long long touchesBegan = 0;
    long long mouseDowns = 0;  // real pointer presses, not ones simulated from touches
  };
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace sg
