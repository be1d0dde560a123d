/*
 * Turns platform events into per-frame input state and answers the game's Input queries from it.
 * OnPlatformEvent only queues; BeginFrame adds the script entries that are due, has BuildFrame
 * apply events until one must wait, then has BuildFixed prepare the view for fixed steps. The
 * Input methods read one of the two views through pointers held in Global, so BeginFrame has to
 * run once a frame, before game code asks. Events carry positions from the top left, while the
 * views hold them from the bottom left.
 */
#include "engine/input/input.h"

#include <algorithm>
#include <string>

#include "engine/app/application.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/time/time.h"

namespace sg {

namespace {

constexpr int kButtons = 3;

// What game code reads for one frame (or for the fixed steps of one frame).
struct View {
  std::vector<Touch> touches;
  bool down[kButtons] = {}, up[kButtons] = {}, held[kButtons] = {};
  Vector2 mousePos, mouseDelta;
  std::vector<int> keysDown, keysUp, keysHeld;

  // Held buttons, held keys and the mouse position stay, since they last until an event changes
  // them. Touches are cleared because BuildFrame lists them anew from the fingers.
  void ClearEdges() {
    touches.clear();
    for (int b = 0; b < kButtons; ++b) down[b] = up[b] = false;
    mouseDelta = {};
    keysDown.clear();
    keysUp.clear();
  }
};

bool Contains(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }
void Remove(std::vector<int>& v, int k) { v.erase(std::remove(v.begin(), v.end(), k), v.end()); }

// The view pointers lead into an InputModule's Impl and are not owned. They are null while no
// module exists, and the queries then answer with empty values.
struct Global {
  const View* frame = nullptr;
  const View* fixed = nullptr;
  bool simulateMouse = true;
  bool touchSeen = false;
  std::vector<std::string> unknownAxes;
};
Global& g() {
  static Global s;
  return s;
}

// The fixed view is rebuilt once a frame, so several fixed steps in one frame all see the same
// press.
const View* Current() { return Time::inFixedTimeStep() ? g().fixed : g().frame; }

// The platform numbers buttons 1 left, 2 middle, 3 right.
int ButtonIndex(int platformButton) {
  switch (platformButton) {
    case 1: return 0;
    case 3: return 1;
    case 2: return 2;
    default: return -1;
  }
}

}  // namespace

// ---- Input ---------------------------------------------------------------------

int Input::touchCount() {
  const View* v = Current();
  return v ? static_cast<int>(v->touches.size()) : 0;
}

Touch Input::GetTouch(int index) {
  const View* v = Current();
  if (!v || index < 0 || index >= static_cast<int>(v->touches.size())) return {};
  return v->touches[static_cast<size_t>(index)];
}

bool Input::touchSupported() { return g().touchSeen || Application::isMobilePlatform(); }

bool Input::GetMouseButtonDown(int b) {
  const View* v = Current();
  return v && b >= 0 && b < kButtons && v->down[b];
}
bool Input::GetMouseButton(int b) {
  const View* v = Current();
  return v && b >= 0 && b < kButtons && v->held[b];
}
bool Input::GetMouseButtonUp(int b) {
  const View* v = Current();
  return v && b >= 0 && b < kButtons && v->up[b];
}
Vector3 Input::mousePosition() {
  const View* v = Current();
  return v ? Vector3(v->mousePos) : Vector3{};
}

// The mouse axes are scaled pointer movement, not clamped to a range. An unknown name gives 0 and
// is logged the first time it is asked for.
float Input::GetAxis(std::string_view name) {
  const View* v = Current();
  if (name == "Mouse X") return v ? v->mouseDelta.x * kPointerAxisScale : 0.0f;
  if (name == "Mouse Y") return v ? v->mouseDelta.y * kPointerAxisScale : 0.0f;
  auto& unknown = g().unknownAxes;
  if (std::find(unknown.begin(), unknown.end(), name) == unknown.end()) {
    unknown.emplace_back(name);
    Log::Error("Input: unknown axis '" + std::string(name) + "'");
  }
  return 0.0f;
}

bool Input::GetKeyDown(KeyCode k) {
  const View* v = Current();
  return v && Contains(v->keysDown, static_cast<int>(k));
}
bool Input::GetKey(KeyCode k) {
  const View* v = Current();
  // keysDown is checked too because the back key enters Escape there without holding it, and
  // because a carried fixed view can contain a press whose key is already up.
  return v && (Contains(v->keysHeld, static_cast<int>(k)) || Contains(v->keysDown, static_cast<int>(k)));
}
bool Input::GetKeyUp(KeyCode k) {
  const View* v = Current();
  return v && Contains(v->keysUp, static_cast<int>(k));
}

bool Input::multiTouchEnabled() { return Screen::multiTouchEnabled(); }
void Input::SetMultiTouchEnabled(bool on) { Screen::SetMultiTouchEnabled(on); }
bool Input::simulateMouseWithTouches() { return g().simulateMouse; }
void Input::SetSimulateMouseWithTouches(bool on) { g().simulateMouse = on; }

// ---- InputModule -----------------------------------------------------------------

struct InputModule::Impl {
  // began and moved last one frame. An ended finger stays in the list for the frame that reports
  // its end, and the next BuildFrame erases it.
  struct Finger {
    int id;
    Vector2 pos, prevPos;  // top-left pixels
    bool began = false, moved = false, ended = false, canceled = false;
  };

  // rest is scratch space for BuildFrame; the two are swapped so that both keep their capacity.
  std::vector<platform::PlatformEvent> queue, rest;
  std::vector<Finger> fingers;
  std::vector<int> ignoredFingers;  // down while multi-touch is off and another finger counts
  // Kept apart from frame.held, which can also be set by a simulated touch.
  bool realHeld[kButtons] = {};
  Vector2 realPos, realPrevPos;     // top-left pixels
  int emuFinger = -1;               // the touch that drives mouse button 0
  Vector2 lastPointer;              // bottom-left, kept when nothing points

  View frame;
  // Two views take turns, so BuildFixed can read the previous one while it fills the next.
  View fixedA, fixedB;
  View* fixed = &fixedA;
  bool anyFrame = false;
  long long fixedStepsAtLastBegin = 0;

  InputScript script;
  size_t scriptNext = 0;
  long long scriptFrame = 0;
  bool scriptActive = false;

  Finger* FindFinger(int id) {
    for (Finger& f : fingers)
      if (f.id == id) return &f;
    return nullptr;
  }

  // The flip works both ways: at height 1080, 100 from the top is 980 from the bottom.
  static float FlipY(float yTop) { return static_cast<float>(Screen::height()) - yTop; }
  static Vector2 Flip(Vector2 top) { return {top.x, FlipY(top.y)}; }

  // Applies one event to the frame; false when it must wait for the next frame
  // (it would undo an edge of this frame, as a press and release in one frame).
  bool Apply(const platform::PlatformEvent& e, Stats& stats) {
    using T = platform::PlatformEvent::Type;
    const Vector2 p{e.x, e.y};
    switch (e.type) {
      case T::TouchDown: {
        g().touchSeen = true;
        if (Contains(ignoredFingers, e.key)) return true;
        if (Finger* f = FindFinger(e.key)) {
          // The same id has lifted and landed again within one frame; the new touch waits until
          // the ended one has been erased.
          if (f->ended) return false;
          f->pos = p;  // a repeated down reads as a move
          f->moved = true;
          return true;
        }
        bool othersDown = std::any_of(fingers.begin(), fingers.end(), [](const Finger& f) { return !f.ended; });
        if (!Screen::multiTouchEnabled() && othersDown) {
          // The finger stays ignored until it lifts, even if the counted finger lifts first.
          ignoredFingers.push_back(e.key);
          return true;
        }
        // The counted finger lifted this frame: the next one counts from the next frame.
        if (!Screen::multiTouchEnabled() && !fingers.empty()) return false;
        fingers.push_back({e.key, p, p, true});
        ++stats.touchesBegan;
        return true;
      }
      case T::TouchMove: {
        Finger* f = FindFinger(e.key);
        // Moves of ignored fingers end here as well, since those are not in the list.
        if (!f || f->ended) return true;
        if (!(f->pos == p)) f->moved = true;
        f->pos = p;
        return true;
      }
      case T::TouchUp:
      case T::TouchCancel: {
        if (Contains(ignoredFingers, e.key)) {
          Remove(ignoredFingers, e.key);
          return true;
        }
        Finger* f = FindFinger(e.key);
        if (!f || f->ended) return true;
        // A quick tap takes two frames: Began is reported in the first, and the waiting release
        // gives Ended in the next.
        if (f->began) return false;
        // A cancel keeps the last known position instead of taking the event's.
        if (e.type == T::TouchUp) f->pos = p;
        f->ended = true;
        f->canceled = e.type == T::TouchCancel;
        return true;
      }
      case T::PointerDown: {
        int b = ButtonIndex(e.key);
        realPos = p;
        if (b < 0 || realHeld[b]) return true;
        if (frame.up[b]) return false;
        realHeld[b] = true;
        frame.down[b] = true;
        ++stats.mouseDowns;
        return true;
      }
      case T::PointerUp: {
        int b = ButtonIndex(e.key);
        if (b < 0 || !realHeld[b]) {
          realPos = p;
          return true;
        }
        // The position is left alone while the release waits, so the frame of the press does not
        // jump to the point of release.
        if (frame.down[b]) return false;
        realPos = p;
        realHeld[b] = false;
        frame.up[b] = true;
        return true;
      }
      case T::PointerMove: realPos = p; return true;
      case T::KeyDown: {
        if (Contains(frame.keysHeld, e.key)) return true;  // key repeat
        if (Contains(frame.keysUp, e.key)) return false;
        frame.keysHeld.push_back(e.key);
        // Escape may already be listed here by a back key event in this frame, and one press
        // should be listed once.
        if (!Contains(frame.keysDown, e.key)) frame.keysDown.push_back(e.key);
        return true;
      }
      case T::KeyUp: {
        if (!Contains(frame.keysHeld, e.key)) return true;
        if (Contains(frame.keysDown, e.key)) return false;
        Remove(frame.keysHeld, e.key);
        frame.keysUp.push_back(e.key);
        return true;
      }
      case T::BackKey: {
        // The desktop sends the back key together with the Escape key's own down.
        const int esc = static_cast<int>(KeyCode::Escape);
        if (Contains(frame.keysDown, esc) || Contains(frame.keysUp, esc)) return false;
        frame.keysDown.push_back(esc);
        return true;
      }
      case T::FocusLost: {
        // Nothing stays held while the window is away; wait until this frame's presses are seen.
        bool edges = !frame.keysDown.empty() ||
                     std::any_of(fingers.begin(), fingers.end(), [](const Finger& f) { return f.began; });
        for (int b = 0; b < kButtons; ++b) edges = edges || frame.down[b];
        if (edges) return false;
        // No button went down this frame, so each one still held can get its up edge now.
        for (int b = 0; b < kButtons; ++b)
          if (realHeld[b]) {
            realHeld[b] = false;
            frame.up[b] = true;
          }
        for (Finger& f : fingers)
          if (!f.ended) f.ended = f.canceled = true;
        // Their releases may not arrive while the window is away, and a leftover id would block a
        // later touch with that id.
        ignoredFingers.clear();
        for (int k : frame.keysHeld) frame.keysUp.push_back(k);
        frame.keysHeld.clear();
        return true;
      }
      default: return true;
    }
  }

  void BuildFrame(Stats& stats) {
    // Fingers that ended last frame are gone; the rest start the frame still.
    fingers.erase(std::remove_if(fingers.begin(), fingers.end(), [](const Finger& f) { return f.ended; }),
                  fingers.end());
    for (Finger& f : fingers) {
      f.prevPos = f.pos;
      f.began = f.moved = false;
    }
    realPrevPos = realPos;
    frame.ClearEdges();

    rest.clear();
    size_t i = 0;
    // Stopping at the first refusal keeps events in order: down, up, down of one key spreads over
    // three frames. Each refusal rests on an edge or an ended finger cleared above, so the first
    // queued event gets through and the queue cannot stall.
    for (; i < queue.size(); ++i)
      if (!Apply(queue[i], stats)) break;
    rest.insert(rest.end(), queue.begin() + static_cast<std::ptrdiff_t>(i), queue.end());
    queue.swap(rest);

    for (const Finger& f : fingers) {
      Touch t;
      t.fingerId = f.id;
      t.position = Flip(f.pos);
      // y is subtracted the other way round because the view counts upwards: from 200 to 180 from
      // the top is +20. A new touch reports no movement, even if it moved within this frame.
      t.deltaPosition = f.began ? Vector2{} : Vector2{f.pos.x - f.prevPos.x, f.prevPos.y - f.pos.y};
      // Began can come first because a release or a focus loss waits while it is set. Canceled is
      // tested before Ended since a canceled finger has both flags.
      t.phase = f.began      ? TouchPhase::Began
                : f.canceled ? TouchPhase::Canceled
                : f.ended    ? TouchPhase::Ended
                : f.moved    ? TouchPhase::Moved
                             : TouchPhase::Stationary;
      frame.touches.push_back(t);
    }

    for (int b = 0; b < kButtons; ++b) frame.held[b] = realHeld[b];
    bool realMoved = !(realPos == realPrevPos);
    // An idle mouse does not take the pointer back, so after a touch lifts mousePosition stays
    // where it ended.
    if (realMoved || realHeld[0] || frame.down[0] || frame.up[0]) lastPointer = Flip(realPos);
    frame.mouseDelta = {realPos.x - realPrevPos.x, realPrevPos.y - realPos.y};

    // The first counted touch stands in for mouse button 0.
    if (g().simulateMouse) {
      const Touch* emu = nullptr;
      for (const Touch& t : frame.touches) {
        // Only a touch that begins while no other drives the button is picked. When the driving
        // finger lifts, one already resting on the screen does not take over.
        if (emuFinger < 0 && t.phase == TouchPhase::Began) emuFinger = t.fingerId;
        if (t.fingerId == emuFinger) emu = &t;
      }
      if (emu) {
        if (emu->phase == TouchPhase::Began) frame.down[0] = true;
        if (emu->phase == TouchPhase::Ended || emu->phase == TouchPhase::Canceled) {
          frame.up[0] = true;
          emuFinger = -1;
        } else {
          frame.held[0] = true;
        }
        lastPointer = emu->position;
        // Added to the real mouse movement, so both count when they happen in the same frame.
        frame.mouseDelta += emu->deltaPosition;
      } else {
        emuFinger = -1;
      }
    } else {
      // With simulation switched back on, a finger already down is not picked up; it takes a new
      // touch.
      emuFinger = -1;
    }
    frame.mousePos = lastPointer;
  }

  // Fixed steps read this frame, plus what a frame without fixed steps left unread.
  void BuildFixed(bool carry) {
    View* prev = fixed;
    View* next = fixed == &fixedA ? &fixedB : &fixedA;
    next->ClearEdges();
    next->touches = frame.touches;
    next->keysDown = frame.keysDown;
    next->keysUp = frame.keysUp;
    next->keysHeld = frame.keysHeld;
    for (int b = 0; b < kButtons; ++b) {
      next->down[b] = frame.down[b];
      next->up[b] = frame.up[b];
      next->held[b] = frame.held[b];
    }
    next->mousePos = frame.mousePos;
    next->mouseDelta = frame.mouseDelta;
    // A key pressed in a frame without fixed steps still shows as down in the next frame's steps.
    // prev already contains what it carried itself, so edges add up over a run of such frames.
    // Held state and mouse position come from the newest frame alone.
    if (carry) {
      for (int b = 0; b < kButtons; ++b) {
        next->down[b] = next->down[b] || prev->down[b];
        next->up[b] = next->up[b] || prev->up[b];
      }
      next->mouseDelta += prev->mouseDelta;
      for (int k : prev->keysDown)
        if (!Contains(next->keysDown, k)) next->keysDown.push_back(k);
      for (int k : prev->keysUp)
        if (!Contains(next->keysUp, k)) next->keysUp.push_back(k);
      for (const Touch& old : prev->touches) {
        auto it = std::find_if(next->touches.begin(), next->touches.end(),
                               [&](const Touch& t) { return t.fingerId == old.fingerId; });
        // The finger was erased after its last frame, so its end is copied over or the fixed steps
        // would miss it.
        if (it == next->touches.end()) {
          if (old.phase == TouchPhase::Ended || old.phase == TouchPhase::Canceled) next->touches.push_back(old);
          continue;
        }
        it->deltaPosition += old.deltaPosition;
        // The fixed steps have not seen this touch begin, so Began replaces Moved or Stationary. A
        // touch that has ended since keeps its ending phase.
        if (old.phase == TouchPhase::Began &&
            (it->phase == TouchPhase::Moved || it->phase == TouchPhase::Stationary))
          it->phase = TouchPhase::Began;
      }
    }
    fixed = next;
  }
};

// Both views are published at once, so queries before the first BeginFrame read empty views.
InputModule::InputModule() : impl_(std::make_unique<Impl>()) {
  g().frame = &impl_->frame;
  g().fixed = impl_->fixed;
}

InputModule::~InputModule() {
  // Another module may have published its views since; those pointers must stay.
  if (g().frame == &impl_->frame) {
    g().frame = nullptr;
    g().fixed = nullptr;
  }
}

// Queues the input events and drops other types. Nothing is visible to the game until BeginFrame
// applies the queue.
void InputModule::OnPlatformEvent(const platform::PlatformEvent& e) {
  using T = platform::PlatformEvent::Type;
  switch (e.type) {
    case T::BackKey:
    case T::KeyDown:
    case T::KeyUp:
    case T::PointerDown:
    case T::PointerMove:
    case T::PointerUp:
    case T::TouchDown:
    case T::TouchMove:
    case T::TouchUp:
    case T::TouchCancel:
    case T::FocusLost: impl_->queue.push_back(e); break;
    default: break;
  }
}

// Replaces a script that is still playing and starts at script frame 0, which is the next
// BeginFrame.
void InputModule::Play(const InputScript& script) {
  impl_->script = script;
  impl_->scriptNext = 0;
  impl_->scriptFrame = 0;
  impl_->scriptActive = true;
}

// True as well when nothing was ever played. It tells that all entries were queued, not that they
// were applied: a release may still wait behind its press.
bool InputModule::scriptFinished() const { return !impl_->scriptActive || impl_->scriptNext >= impl_->script.entries().size(); }

void InputModule::BeginFrame() {
  Impl& m = *impl_;
  if (m.scriptActive) {
    const auto& entries = m.script.entries();
    // Entries must be sorted by frame, since one that is not due holds back those behind it.
    // Script events join the queue after platform events that already arrived.
    while (m.scriptNext < entries.size() && entries[m.scriptNext].frame <= m.scriptFrame)
      OnPlatformEvent(entries[m.scriptNext++].event);
    ++m.scriptFrame;
  }
  // Did the previous frame run a fixed step? If not, its edges are still unread there.
  long long steps = Time::fixedStepCount();
  // With a step count of 10 at the last BeginFrame, 10 now means no step read the previous view
  // and its edges carry over; 11 means they were read and are dropped.
  bool carry = m.anyFrame && steps == m.fixedStepsAtLastBegin;
  m.fixedStepsAtLastBegin = steps;
  m.anyFrame = true;
  // BuildFixed copies the finished frame, so it has to come second.
  m.BuildFrame(stats_);
  m.BuildFixed(carry);
  g().frame = &m.frame;
  // BuildFixed switched to the other view, so the pointer has to be published again each frame.
  g().fixed = m.fixed;
}

}  // namespace sg
