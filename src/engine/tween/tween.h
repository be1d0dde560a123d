// Tweens: values driven over time through a getter and a setter, advanced once
// per frame by Tweens::Update (after routines, before LateUpdate).
//
// Life of a tween
// - Created playing. A "To" tween reads its start value from the getter when
//   it starts, after its delay; a "From" tween reads its end value and jumps
//   to the given value at the first Update, before its delay runs.
// - Forward, it completes after all loops: OnUpdate, OnStepComplete,
//   OnComplete, then (auto-kill, the default) it is killed and OnKill fires.
//   With SetAutoKill(false) it stays, paused at its end, and can be played
//   backwards, rewound or restarted.
// - Backwards (PlayBackwards), it runs toward the start; on reaching it the
//   tween pauses there and OnRewind fires. OnComplete never fires backwards
//   and a tween is never auto-killed at its start. The delay is not replayed
//   backwards.
// - OnStart fires once, when the tween first starts (after its delay).
// - OnStepComplete fires at every loop boundary crossed, either way.
//
// Handles are small copyable values; once the tween is killed they read as
// inactive and every call on them does nothing. Storage is pooled: after
// warm-up (or Tweens::Reserve) creating and finishing tweens does not touch
// the heap, provided the getters, setters and callbacks fit the small buffer
// of std::function (capture one pointer or two).
//
// Callbacks may create and kill tweens freely during Update; a tween created
// during Update is first advanced by the next Update.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/math/math.h"
#include "engine/tween/easing.h"

namespace sg {

enum class LoopType : uint8_t {
  Restart,      // every loop runs start -> end
  Yoyo,         // odd loops run end -> start, the curve mirrored in time
  Incremental,  // every loop continues from where the previous one ended
};

enum class RotateMode : uint8_t {
  Shortest,  // slerp to the target along the shortest arc (never beyond 180 degrees)
  Spin,      // interpolate the Euler angles as given: 0 -> 720 on y spins twice
};

class TweenHandle {
 public:
  TweenHandle() = default;

  // --- settings: chainable; they return the same handle ---
  TweenHandle SetEase(Ease ease) const;
  TweenHandle SetEase(Ease ease, float overshootOrAmplitude, float period) const;
  // Ignored once the tween has started.
  TweenHandle SetDelay(float seconds) const;
  // loops: -1 endless; 0 or 1 play once.
  TweenHandle SetLoops(int loops, LoopType type = LoopType::Restart) const;
  // The given end ("To") or start ("From") is an offset from the value read
  // at start-up (rotations: a local rotation applied after it). Only before
  // the tween has started.
  TweenHandle SetRelative(bool relative = true) const;
  // true: advances with unscaled (real) time, unaffected by the time scale.
  TweenHandle SetUpdate(bool unscaledTime) const;
  TweenHandle SetTarget(const void* target) const;
  // Checked before each step: once it returns false the tween is killed
  // without any callback (its objects may be gone).
  TweenHandle SetLink(std::function<bool()> alive) const;
  TweenHandle SetAutoKill(bool autoKill) const;
  TweenHandle SetId(int id) const;
  TweenHandle SetId(std::string_view id) const;

  TweenHandle OnStart(std::function<void()> cb) const;
  TweenHandle OnUpdate(std::function<void()> cb) const;
  TweenHandle OnStepComplete(std::function<void()> cb) const;
  TweenHandle OnComplete(std::function<void()> cb) const;
  TweenHandle OnRewind(std::function<void()> cb) const;
  TweenHandle OnKill(std::function<void()> cb) const;

  // --- control ---
  void Pause() const;
  // Resumes in the current direction.
  void Play() const;
  void PlayForward() const;
  void PlayBackwards() const;
  // Back to the start (the delay again when asked) and playing forward.
  void Restart(bool includeDelay = true) const;
  // Back to the start and paused; OnRewind fires if it was not there already.
  void Rewind(bool includeDelay = true) const;
  // Jumps to the end (endless loops: the end of the current loop) and
  // completes as if it had played there.
  void Complete() const;
  // complete = true: Complete() first (end value, OnComplete), then kill.
  void Kill(bool complete = false) const;
  // Jumps to `time` seconds into the tween (loops included, delay excluded)
  // and applies the value there, without callbacks; it then stays paused
  // unless andPlay.
  void Goto(float time, bool andPlay = false) const;

  // --- state ---
  bool IsActive() const;
  bool IsPlaying() const;
  bool IsComplete() const;
  bool IsBackwards() const;
  // Endless loops give +infinity when includeLoops is set.
  float Duration(bool includeLoops = true) const;
  // Seconds played (delay excluded); within the current loop when !includeLoops.
  float Elapsed(bool includeLoops = true) const;
  float Delay() const;
  int Loops() const;
  // Loops finished so far.
  int CompletedLoops() const;

  friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

 protected:
  friend class TweenPool;
  TweenHandle(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
  uint32_t index_ = 0;
  uint32_t generation_ = 0;  // 0: never a tween
};

// A timeline of tweens, callbacks and gaps, played as one tween: loops, yoyo,
// backwards, pause and kill work on the whole. A tween added to it leaves the
// manager's own stepping and is driven by the sequence; its delay becomes part
// of its place on the timeline; it reads its start value when the sequence
// first reaches it. Set a tween up before adding it; contents can be added
// only before the sequence starts. Links and time modes of the contents are
// not consulted: give them to the sequence.
class Sequence : public TweenHandle {
 public:
  Sequence() = default;
  // After everything so far.
  Sequence Append(TweenHandle tween) const;
  // At the same place as the last appended or inserted tween.
  Sequence Join(TweenHandle tween) const;
  Sequence Insert(float atTime, TweenHandle tween) const;
  Sequence AppendInterval(float seconds) const;
  Sequence AppendCallback(std::function<void()> cb) const;
  Sequence InsertCallback(float atTime, std::function<void()> cb) const;

 private:
  friend class TweenPool;
  Sequence(TweenHandle h) : TweenHandle(h) {}
};

namespace Tweens {

TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
TweenHandle To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration);
TweenHandle To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
// Slerp along the shortest arc.
TweenHandle To(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion end,
               float duration);
TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
// A rotation toward Euler angles (degrees). Spin interpolates the angles
// themselves, starting from the current rotation's EulerAngles() (each in
// [0, 360)), so it can turn more than half a revolution.
TweenHandle Rotate(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Vector3 endEuler,
                   float duration, RotateMode mode = RotateMode::Shortest);

TweenHandle From(std::function<float()> get, std::function<void(float)> set, float from, float duration);
TweenHandle From(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 from, float duration);
TweenHandle From(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 from, float duration);
TweenHandle From(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion from,
                 float duration);
TweenHandle From(std::function<Color()> get, std::function<void(Color)> set, Color from, float duration);

// Random offsets around the value read at start, `vibrato` shakes per second,
// each turning about 180 degrees +- `randomness` from the one before, ending
// exactly on the start value. fadeOut shrinks them toward the end. A strength
// with z = 0 shakes in the xy plane only. Linear by default.
TweenHandle Shake(std::function<Vector3()> get, std::function<void(Vector3)> set, float duration,
                  Vector3 strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
TweenHandle Shake(std::function<Vector3()> get, std::function<void(Vector3)> set, float duration,
                  float strength, int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
// A hit along `punch` that springs back through the start value (by
// `elasticity` of each swing, 0..1) `vibrato` times per second and settles on
// the start value. Linear by default.
TweenHandle Punch(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 punch,
                  float duration, int vibrato = 10, float elasticity = 1.0f);

// Runs `cb` once after `delay` seconds (as its OnComplete).
TweenHandle DelayedCall(float delay, std::function<void()> cb, bool unscaledTime = false);

Sequence NewSequence();

// Advances every tween once; the engine calls it once per frame.
void Update(float scaledDt, float unscaledDt);

// Each returns how many tweens it killed: Kill and KillById count every tween
// that matched (inside sequences too), KillAll the top-level ones.
int Kill(const void* target, bool complete = false);
int KillById(int id, bool complete = false);
int KillById(std::string_view id, bool complete = false);
int KillAll(bool complete = false);
// Tweens and sequences alive (tweens inside sequences not counted).
int ActiveCount();

// The engine's seeded uniform [0, 1) source, for shakes. Empty: back to the
// built-in fixed-seed generator.
void SetRandom(std::function<float()> uniform01);
// Ease of new tweens (OutQuad unless changed; shakes and punches use Linear).
void SetDefaultEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0.0f);
// Grows the pool to hold at least this many tweens at once.
void Reserve(int count);
// Kills everything silently and restores the defaults and the built-in
// random generator (tests).
void Reset();

}  // namespace Tweens

}  // namespace sg
