/*
 * Animates values over time by reading them through getters and writing them through setters, with
 * tweens kept in pooled slots that handles reach by index and generation. Update steps the
 * top-level slots: Step uses up the delay, Startup captures start values, StepForward or
 * StepBackward moves position and loop count, and Apply eases the result and sets it. A sequence
 * is itself a slot whose eased time is spread over its children by DriveSequence, so children are
 * skipped by Update. User functions may kill, restart or create tweens at nearly any point, so
 * code that runs one checks the slot's generation before going on. Killing only marks a slot dead;
 * Compact releases it later, once no callback is running and no update is in progress.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/log.h"

namespace sg {

namespace {

// Marks a slot as top level. No slot reaches this index in practice, so it cannot be mistaken for
// a real parent.
constexpr uint32_t kNoParent = std::numeric_limits<uint32_t>::max();
// 64 slots to a chunk, so At() can split an index by shift and mask: index 130 is chunk 2, slot 2.
constexpr uint32_t kChunkShift = 6;
constexpr uint32_t kChunkSize = 1u << kChunkShift;
// A frame that crosses more loop boundaries than this (a tiny duration, a
// long hitch) skips the rest without per-loop callbacks.
constexpr int kMaxWrapsPerStep = 64;
// A fixed seed makes the built-in shakes repeat from run to run; ResetAll and clearing the custom
// source go back to it.
constexpr uint32_t kRandomSeed = 20240611u;

// --- value arithmetic: "offset" is what relative and incremental tweens add ---
template <class T>
T LerpValue(T a, T b, float t) { return a + (b - a) * t; }
// Unclamped, like the linear version above, so that eases which overshoot can carry the value past
// its end.
Quaternion LerpValue(Quaternion a, Quaternion b, float t) { return Quaternion::SlerpUnclamped(a, b, t); }
template <class T>
T Offset(T a, T d) { return a + d; }
// Composed on the right, which turns in a's own frame. It pairs with Delta below: Offset(a,
// Delta(a, b)) gives b for unit quaternions.
Quaternion Offset(Quaternion a, Quaternion d) { return a * d; }
template <class T>
T Delta(T from, T to) { return to - from; }
Quaternion Delta(Quaternion from, Quaternion to) { return Quaternion::Inverse(from) * to; }
template <class T>
T Times(T d, int k) { return d * static_cast<float>(k); }
// Applies a rotation k times by scaling its angle. A 90 degree turn has a half angle of 45; with k
// = 3 that becomes 135, a turn of 270 degrees.
Quaternion Times(Quaternion q, int k) {
  q = q.normalized();
  // q and -q are the same rotation; the one with w >= 0 has the smaller angle, so repeats follow
  // the short way round.
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  float sinHalf = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
  // Almost no rotation: the axis cannot be recovered, and the division below would blow up.
  if (sinHalf < 1e-6f) return Quaternion::identity();
  float half = std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * static_cast<float>(k);
  float s = std::sin(half) / sinHalf;
  return {q.x * s, q.y * s, q.z * s, std::cos(half)};
}

// `given` is what the caller passed; Startup works out `start` and `end` from it. The factories
// fill this as an aggregate, so the order of the fields matters.
template <class T>
struct Track {
  std::function<T()> get;
  std::function<void(T)> set;
  T given{}, start{}, end{};
};
// Rotation interpolated through Euler angles (degrees).
struct EulerTrack {
  std::function<Quaternion()> get;
  std::function<void(Quaternion)> set;
  // Kept as angles rather than quaternions so that turns of more than a full circle are not lost.
  Vector3 given, start, end;
};
// Shake and punch: offsets from `start` along the slot's waypoints.
struct PathTrack {
  std::function<Vector3()> get;
  std::function<void(Vector3)> set;
  Vector3 start;
};
using Value = std::variant<std::monostate, Track<float>, Track<Vector2>, Track<Vector3>, Track<Quaternion>,
                           Track<Color>, EulerTrack, PathTrack>;

// Free slots sit in free_, Alive ones answer to handles, and Dead ones no longer do but still hold
// their functions until Compact.
enum class SlotState : uint8_t { Free, Alive, Dead };
// Also tells what `value` holds: Shake and Punch use PathTrack, Value uses one of the other
// tracks, and Call and Sequence leave it as monostate.
enum class Kind : uint8_t { Value, Shake, Punch, Call, Sequence };

// A loose reference to a child: once the child is killed its generation no longer matches, and the
// sequence passes over it.
struct SeqItem {
  uint32_t index;
  uint32_t generation;
  float at;         // place on the sequence's timeline, the tween's delay included
  float lastLocal;  // time it was last placed at (-1: never)
};
// Fires when a forward move crosses `at`; the end of the move is included and its beginning is
// not.
struct SeqCall {
  float at;
  std::function<void()> fn;
};

// Slots are reused without being rebuilt, so a new field must be cleared in ResetSlot or, if it
// holds user state or a buffer, in Release.
struct TweenSlot {
  // Starts at 1 because Resolve treats generation 0 as an empty handle. It survives reuse, and
  // Kill moves it on.
  uint32_t generation = 1;
  SlotState state = SlotState::Free;
  Kind kind = Kind::Value;

  Ease ease = Ease::OutQuad;
  float overshoot = kDefaultOvershoot;
  float period = 0.0f;
  float delay = 0.0f;
  // Counts up to `delay` and stops there; `position` does not include the delay.
  float delayElapsed = 0.0f;
  float duration = 0.0f;
  // -1 means endless; otherwise at least 1.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool unscaled = false;
  bool autoKill = true;
  bool isFrom = false;

  bool playing = true;
  bool backwards = false;
  // Start values have been captured. Separate from startFired, because a "from" tween starts
  // before its delay and Goto or Complete can start a tween without calling onStart.
  bool started = false;
  bool startFired = false;
  bool complete = false;
  // Whole loops behind `position`, which runs from 0 to duration within the current loop. A
  // finished tween of 3 loops rests at completedLoops 2 and position = duration, not at loop 3 and
  // position 0.
  int completedLoops = 0;
  float position = 0.0f;

  uint32_t parent = kNoParent;
  // Only compared by address, never dereferenced.
  const void* target = nullptr;
  bool hasIntId = false;
  int intId = 0;
  bool hasStrId = false;
  std::string strId;

  Value value;

  Vector3 strength;
  int vibrato = 10;
  float randomness = 90.0f;
  float elasticity = 1.0f;
  bool fadeOut = true;
  std::vector<Vector3> waypoints;  // a buffer lent by the pool while it shakes

  std::vector<SeqItem> items;
  std::vector<SeqCall> calls;
  // Where the last child was inserted, before its delay; Join starts the next one there.
  float lastInsertAt = 0.0f;
  // Below zero until the sequence is driven, so that calls placed at 0 count as crossed by the
  // first move.
  float seqPrev = -1.0f;  // sequence time last driven to

  // Polled by Step; when it returns false the tween is dropped without onKill.
  std::function<bool()> link;
  std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onRewind, onKill;
};

// Odd loops of a Yoyo tween run from end to start.
bool Mirrored(const TweenSlot& s, int loop) { return s.loopType == LoopType::Yoyo && loop % 2 == 1; }
bool Endless(const TweenSlot& s) { return s.loops < 0; }
// Counts an endless tween as one loop, which keeps FullDuration finite.
int FiniteLoops(const TweenSlot& s) { return s.loops < 0 ? 1 : std::max(1, s.loops); }
float FullDuration(const TweenSlot& s) { return s.duration * static_cast<float>(FiniteLoops(s)); }
bool AtStart(const TweenSlot& s) { return s.completedLoops == 0 && s.position <= 0.0f; }

}  // namespace

// Owns the slots and the order they are stepped in. active_ lists live and dead slots until
// Compact, and depth_ and updating_ together hold Compact back while slots may be in use.
class TweenPool {
 public:
  static TweenPool& Get() {
    static TweenPool pool;
    return pool;
  }

  // Held while user code (getters, setters, callbacks) may run: slots killed
  // meanwhile are released only when the outermost one ends, so no running
  // std::function is destroyed under its own feet.
  class Busy {
   public:
    explicit Busy(TweenPool& pool) : pool_(pool) { ++pool_.depth_; }
    ~Busy() {
      if (--pool_.depth_ == 0) pool_.MaybeCompact();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    TweenPool& pool_;
  };

  // Returns null for an empty, stale or killed handle. Kill changes the generation, so old handles
  // stop resolving even after the slot is reused.
  TweenSlot* Resolve(const TweenHandle& h) {
    if (h.generation_ == 0 || h.index_ >= capacity_) return nullptr;
    TweenSlot& s = At(h.index_);
    return (s.state == SlotState::Alive && s.generation == h.generation_) ? &s : nullptr;
  }
  // Tweens inside a sequence are driven by it; direct control is refused.
  TweenSlot* ResolveTopLevel(const TweenHandle& h) {
    TweenSlot* s = Resolve(h);
    return (s && s->parent == kNoParent) ? s : nullptr;
  }
  static TweenHandle HandleOf(uint32_t index, const TweenSlot& s) { return TweenHandle(index, s.generation); }
  static uint32_t IndexOf(const TweenHandle& h) { return h.index_; }
  static Sequence AsSequence(TweenHandle h) { return Sequence(h); }

  uint32_t Create(Kind kind) {
    // Dead slots are reclaimed first, so they can be reused before the pool grows; inside a
    // callback or an update that has to wait.
    if (!updating_ && depth_ == 0 && deadPending_) Compact();
    if (free_.empty()) Grow();
    uint32_t index = free_.back();
    free_.pop_back();
    TweenSlot& s = At(index);
    ResetSlot(s, kind);
    active_.push_back(index);
    // Every new tween counts as top level until AddToSequence takes it.
    ++liveTopLevel_;
    return index;
  }

  // T names the variant alternative to build, and the track is moved into it. The functions are
  // checked before a slot is taken, so a refusal has nothing to undo.
  template <class T, class Tr>
  TweenHandle CreateValue(Tr&& track, float duration, bool isFrom) {
    if (!track.get || !track.set) {
      Log::Warning("Tween: a tween needs both a getter and a setter; not created");
      return {};
    }
    uint32_t index = Create(Kind::Value);
    TweenSlot& s = At(index);
    s.value.template emplace<T>(std::forward<Tr>(track));
    // A negative duration becomes zero, and such a tween finishes on its first forward step.
    s.duration = std::max(0.0f, duration);
    s.isFrom = isFrom;
    return HandleOf(index, s);
  }

  TweenHandle CreatePath(Kind kind, std::function<Vector3()>&& get, std::function<void(Vector3)>&& set,
                         float duration) {
    if (!get || !set) {
      Log::Warning("Tween: a shake or punch needs both a getter and a setter; not created");
      return {};
    }
    uint32_t index = Create(kind);
    TweenSlot& s = At(index);
    s.value.emplace<PathTrack>(PathTrack{std::move(get), std::move(set), {}});
    s.duration = std::max(0.0f, duration);
    // The waypoints already shape the movement, so the pool's default ease must not distort it.
    s.ease = Ease::Linear;
    s.overshoot = kDefaultOvershoot;
    s.period = 0.0f;
    return HandleOf(index, s);
  }

  // Slot addresses hold while the pool grows, so references survive a Create. Nothing here checks
  // the range or whether the slot is alive.
  TweenSlot& At(uint32_t index) { return chunks_[index >> kChunkShift][index & (kChunkSize - 1)]; }
  // Used with a generation remembered before user code ran; a mismatch means that code killed the
  // tween.
  bool Alive(const TweenSlot& s, uint32_t generation) const {
    return s.state == SlotState::Alive && s.generation == generation;
  }

  // Calls a callback stored in a slot. It is moved out for the call so that
  // the callback may replace itself or kill its tween; put back afterwards
  // unless the tween died or set a new one. Returns whether the tween lives.
  bool Fire(TweenSlot& s, uint32_t generation, std::function<void()>& cb) {
    if (cb) {
      std::function<void()> call = std::move(cb);
      cb = nullptr;
      // Counted by hand rather than through Busy, so nothing is released when the call returns and
      // the callers can go on reading the slot.
      ++depth_;
      call();
      --depth_;
      if (Alive(s, generation) && !cb) cb = std::move(call);
    }
    return Alive(s, generation);
  }

  // --- per-frame stepping ---
  void Update(float scaledDt, float unscaledDt) {
    // A nested call would step tweens a second time in the middle of this pass.
    if (updating_) {
      Log::Warning("Tween: Tweens::Update called from a tween callback; ignored");
      return;
    }
    // Declared before updating_ is set, so it is destroyed after updating_ is cleared below and
    // its compaction can go ahead.
    Busy busy(*this);
    updating_ = true;
    // Tweens created meanwhile are appended past `count` and wait a frame.
    const size_t count = active_.size();
    // Reads active_ by index because a tween created in a callback may reallocate it. It cannot
    // shrink meanwhile, as Compact is held off.
    for (size_t i = 0; i < count; ++i) {
      TweenSlot& s = At(active_[i]);
      if (s.state != SlotState::Alive || s.parent != kNoParent) continue;
      Step(s, s.unscaled ? unscaledDt : scaledDt);
    }
    updating_ = false;
  }

  // The order matters: the link check, the pause, the early start of "from" tweens, the delay,
  // Startup, onStart, then the move itself.
  void Step(TweenSlot& s, float dt) {
    const uint32_t gen = s.generation;
    // Checked before the pause, so a paused tween whose link has ended is dropped as well.
    if (s.link && !s.link()) {
      Kill(s, false, true);
      return;
    }
    if (!s.playing) return;
    if (s.isFrom && !s.started) {
      // Jump to the "from" value now so that the delay does not show the end.
      Startup(s);
      if (!Alive(s, gen)) return;
    }
    // Only forward play waits for the delay.
    if (!s.backwards && s.delayElapsed < s.delay) {
      s.delayElapsed += dt;
      if (s.delayElapsed < s.delay) return;
      // Time left over after the delay goes to the tween: with a delay of 0.5, 0.45 elapsed and dt
      // 0.1, it moves by 0.05 in this step.
      dt = s.delayElapsed - s.delay;
      s.delayElapsed = s.delay;
    }
    // Left until the delay is over, so the getter reads the value as it is when the movement
    // begins.
    if (!s.started) {
      Startup(s);
      if (!Alive(s, gen)) return;
    }
    if (!s.startFired) {
      // Set before the call, and not cleared by Restart, so onStart runs at most once in a tween's
      // life.
      s.startFired = true;
      if (!Fire(s, gen, s.onStart)) return;
    }
    if (s.backwards)
      StepBackward(s, gen, dt);
    else
      StepForward(s, gen, dt);
  }

  // Moves the position, wraps whole loops, sets the value once, then runs the callbacks, so user
  // code sees the new value.
  void StepForward(TweenSlot& s, uint32_t gen, float dt) {
    s.complete = false;
    bool done = false;
    int wraps = 0;
    // No length to wrap by: it goes straight to its last loop and finishes, even when set to
    // endless.
    if (s.duration <= 0.0f) {
      s.completedLoops = FiniteLoops(s) - 1;
      s.position = 0.0f;
      done = true;
    } else {
      s.position += dt;
      // With duration 1, 3 loops, position 0.9 and dt 1.3, position 2.2 wraps twice to loop 2 at
      // 0.2; onUpdate then runs once and onStepComplete twice.
      while (s.position >= s.duration) {
        // The last loop stays at its end instead of wrapping, otherwise a Restart tween would
        // finish showing its start value.
        if (!Endless(s) && s.completedLoops + 1 >= FiniteLoops(s)) {
          s.position = s.duration;
          done = true;
          break;
        }
        if (wraps == kMaxWrapsPerStep) {
          SkipLoops(s);
          break;
        }
        // The sequence must be driven to the loop's edge before position wraps, or the calls and
        // children between the old position and the edge would be missed.
        if (s.kind == Kind::Sequence && !WrapSequence(s, gen, s.completedLoops, s.completedLoops + 1)) return;
        s.position -= s.duration;
        ++s.completedLoops;
        ++wraps;
      }
    }
    Apply(s, true);
    if (!Alive(s, gen) || !Fire(s, gen, s.onUpdate)) return;
    for (int i = 0; i < wraps; ++i) {
      if (!Fire(s, gen, s.onStepComplete)) return;
    }
    if (!done) return;
    // The state is settled before the callbacks, so they see a finished tween and can restart it.
    // The final loop's onStepComplete is fired here, as it is not among the wraps.
    s.playing = false;
    s.complete = true;
    if (!Fire(s, gen, s.onStepComplete) || !Fire(s, gen, s.onComplete)) return;
    // The callback may have restarted it.
    if (s.autoKill && s.complete && !s.playing) Kill(s, false, false);
  }

  // Borrows from earlier loops while position is negative: duration 1, loop 2 at 0.3 and dt 0.5
  // gives -0.2, which becomes loop 1 at 0.8.
  void StepBackward(TweenSlot& s, uint32_t gen, float dt) {
    s.complete = false;
    int wraps = 0;
    s.position -= dt;
    if (s.duration > 0.0f) {
      while (s.position < 0.0f && s.completedLoops > 0) {
        if (wraps == kMaxWrapsPerStep) {
          SkipLoops(s);
          break;
        }
        if (s.kind == Kind::Sequence && !WrapSequence(s, gen, s.completedLoops, s.completedLoops - 1)) return;
        s.position += s.duration;
        --s.completedLoops;
        ++wraps;
      }
    } else {
      s.completedLoops = 0;
    }
    // Landing exactly on the start counts as rewound too.
    const bool rewound = s.position <= 0.0f && s.completedLoops == 0;
    if (rewound) s.position = 0.0f;
    // Calls and child callbacks stay quiet when a sequence runs backwards.
    Apply(s, false);
    if (!Alive(s, gen) || !Fire(s, gen, s.onUpdate)) return;
    for (int i = 0; i < wraps; ++i) {
      if (!Fire(s, gen, s.onStepComplete)) return;
    }
    if (!rewound) return;
    // Stops without killing: autoKill applies to completion only, so a rewound tween can be played
    // again.
    s.playing = false;
    Fire(s, gen, s.onRewind);
  }

  // After a very large step: whole loops dropped, no callbacks.
  static void SkipLoops(TweenSlot& s) {
    // Going backwards with duration 1 and position -3.4, the floor is -4, so four loops are given
    // back and position becomes 0.6. With only two loops to give back, it clamps to the start.
    float whole = std::floor(s.position / s.duration);
    if (s.position < 0.0f) {
      int back = std::min(s.completedLoops, static_cast<int>(-whole));
      s.completedLoops -= back;
      s.position = std::max(0.0f, s.position + static_cast<float>(back) * s.duration);
      return;
    }
    // A finite tween may skip only as far as its last loop. If position is then clamped to the
    // duration, the next forward step finds it at the end and completes it with callbacks.
    int room = Endless(s) ? std::numeric_limits<int>::max() - s.completedLoops
                          : FiniteLoops(s) - 1 - s.completedLoops;
    int ahead = static_cast<int>(std::min(whole, static_cast<float>(room)));
    s.completedLoops += ahead;
    s.position = std::min(s.duration, s.position - static_cast<float>(ahead) * s.duration);
  }

  // Reads start values (and jumps "from" tweens to their start).
  void Startup(TweenSlot& s) {
    s.started = true;
    if (s.kind == Kind::Shake || s.kind == Kind::Punch) {
      auto& path = std::get<PathTrack>(s.value);
      path.start = path.get();
      // Built once, as a tween starts only once: its loops and restarts replay the same path.
      BuildWaypoints(s);
      return;
    }
    std::visit(
        [&](auto& track) {
          using T = std::decay_t<decltype(track)>;
          // isFrom is not handled here because Rotate, which creates these tracks, does not make
          // "from" tweens.
          if constexpr (std::is_same_v<T, EulerTrack>) {
            track.start = track.get().EulerAngles();
            track.end = s.relative ? track.start + track.given : track.given;
          } else if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, PathTrack>) {
            auto now = track.get();
            // The current value becomes the end: from 0 with the value at 10 runs 0 to 10, and a
            // relative 3 starts at 13. It is set at once so the jump shows without waiting for
            // Apply.
            if (s.isFrom) {
              track.end = now;
              track.start = s.relative ? Offset(now, track.given) : track.given;
              track.set(track.start);
            } else {
              track.start = now;
              track.end = s.relative ? Offset(now, track.given) : track.given;
            }
          }
        },
        s.value);
  }

  // Sets the value for the slot's current loop and position.
  void Apply(TweenSlot& s, bool callbacks) {
    // Without Startup there are no start values or waypoints to work from.
    if (!s.started) return;
    const bool mirrored = Mirrored(s, s.completedLoops);
    // Mirrors the time before easing: duration 2, position 0.5 on an odd Yoyo loop is evaluated at
    // 1.5, so the curve is retraced.
    const float t = mirrored ? s.duration - s.position : s.position;
    const float eased = Evaluate(s.ease, t, s.duration, s.overshoot, s.period);
    const int increments = s.loopType == LoopType::Incremental ? s.completedLoops : 0;
    switch (s.kind) {
      case Kind::Call: return;
      // The eased progress is turned back into timeline time, so an ease on a sequence bends the
      // pace of all its contents.
      case Kind::Sequence: DriveSequence(s, eased * s.duration, callbacks); return;
      case Kind::Shake:
      case Kind::Punch: {
        auto& path = std::get<PathTrack>(s.value);
        // BuildWaypoints leaves at least three points, so this is at least 2.
        const size_t segments = s.waypoints.size() - 1;
        // Clamped because the path has no points beyond its ends. With 10 segments, 0.37 gives x =
        // 3.7: segment 3, blended by 0.7. At 1.0 the min below picks segment 9, fully blended, so
        // i + 1 stays in range.
        float x = Mathf::Clamp01(eased) * static_cast<float>(segments);
        size_t i = std::min(static_cast<size_t>(x), segments - 1);
        Vector3 offset = Vector3::LerpUnclamped(s.waypoints[i], s.waypoints[i + 1], x - static_cast<float>(i));
        path.set(path.start + offset);
        return;
      }
      case Kind::Value: break;
    }
    std::visit(
        [&](auto& track) {
          using T = std::decay_t<decltype(track)>;
          if constexpr (std::is_same_v<T, EulerTrack>) {
            Vector3 step = (track.end - track.start) * static_cast<float>(increments);
            track.set(Quaternion::Euler(Vector3::LerpUnclamped(track.start + step, track.end + step, eased)));
          } else if constexpr (!std::is_same_v<T, std::monostate> && !std::is_same_v<T, PathTrack>) {
            auto a = track.start, b = track.end;
            // Shifts the whole range by one span for each finished loop: 0 to 10 runs from 20 to
            // 30 when completedLoops is 2.
            if (increments > 0) {
              auto step = Times(Delta(a, b), increments);
              a = Offset(a, step);
              b = Offset(b, step);
            }
            track.set(LerpValue(a, b, eased));
          }
        },
        s.value);
  }

  float Random01() {
    // The upper limit is the largest float below 1, so a custom source cannot return 1 itself.
    if (random_) return Mathf::Clamp(random_(), 0.0f, 0.99999994f);
    // The top 24 bits divided by 2^24: a float holds these exactly, so rounding cannot reach 1.
    return static_cast<float>(rng_() >> 8) * (1.0f / 16777216.0f);
  }
  float RandomRange(float lo, float hi) { return lo + (hi - lo) * Random01(); }
  // An even height and an even angle give directions spread evenly over the sphere. The max
  // absorbs rounding that would make the root's argument negative.
  Vector3 RandomDirection() {
    float z = RandomRange(-1.0f, 1.0f);
    float a = RandomRange(0.0f, 360.0f) * Mathf::Deg2Rad;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
  }

  // Lays out one point per swing between two zero points, so the value begins and ends at its
  // start. 0.5 seconds at vibrato 10 gives 5 segments and 6 points.
  void BuildWaypoints(TweenSlot& s) {
    const int segments = std::max(2, static_cast<int>(std::lround(s.duration * static_cast<float>(s.vibrato))));
    auto& wp = s.waypoints;
    // Release gave this slot's buffer away, so take one from the stock before allocating.
    if (wp.capacity() == 0 && !spareWaypoints_.empty()) {
      wp.swap(spareWaypoints_.back());
      spareWaypoints_.pop_back();
    }
    wp.clear();
    // A floor of 64 points lets a recycled buffer serve most later shakes without growing.
    wp.reserve(std::max<size_t>(64, static_cast<size_t>(segments) + 1));
    wp.push_back(Vector3::zero());
    const float turnSpread = Mathf::Clamp(s.randomness, 0.0f, 180.0f);
    // With no z strength, directions are kept in the xy plane; otherwise part of the unit length
    // would go into z and be scaled away.
    const bool planar = s.kind == Kind::Shake && s.strength.z == 0.0f;
    float angle = 0.0f;
    Vector3 dir;
    // The fade for 5 segments runs 1.0, 0.8, 0.6, 0.4 over the inner points, and the closing zero
    // point follows.
    for (int i = 1; i < segments; ++i) {
      // The first swing at full strength, fading to nothing at the end.
      float fade = static_cast<float>(segments - i + 1) / static_cast<float>(segments);
      if (s.kind == Kind::Punch) {
        // Even points swing to the opposite side, scaled by elasticity; at 0 they only come back
        // to the start.
        float swing = (i % 2 == 1) ? fade : -fade * s.elasticity;
        wp.push_back(s.strength * swing);
        continue;
      }
      if (!s.fadeOut) fade = 1.0f;
      // About half a turn from the last direction: randomness 0 goes straight back, and 90 turns
      // by 90 to 270 degrees.
      float turn = 180.0f + RandomRange(-turnSpread, turnSpread);
      if (planar) {
        angle = (i == 1) ? RandomRange(0.0f, 360.0f) : angle + turn;
        dir = {std::cos(angle * Mathf::Deg2Rad), std::sin(angle * Mathf::Deg2Rad), 0.0f};
      } else if (i == 1) {
        dir = RandomDirection();
      } else {
        // Turns about a random axis at right angles to the last direction. When the random pick is
        // parallel to it the cross product vanishes, hence the fallback to up, and then to right
        // for a direction along up itself.
        Vector3 axis = Vector3::Cross(dir, RandomDirection()).normalized();
        if (axis.sqrMagnitude() == 0.0f) axis = Vector3::Cross(dir, Vector3::up()).normalized();
        if (axis.sqrMagnitude() == 0.0f) axis = Vector3::right();
        dir = (Quaternion::AngleAxis(turn, axis) * dir).normalized();
      }
      wp.push_back(Vector3::Scale(dir, s.strength) * fade);
    }
    wp.push_back(Vector3::zero());
  }

  // --- sequences ---
  // Moves a sequence's contents to time `t` of its timeline. Forward moves
  // place the tweens in timeline order, backward moves in reverse, so that
  // tweens chained on one property leave the right one in charge.
  void DriveSequence(TweenSlot& seq, float t, bool callbacks) {
    const uint32_t seqGen = seq.generation;
    const float prev = seq.seqPrev;
    // Stored before any user code runs, so a callback that restarts or moves the sequence does not
    // have its value overwritten.
    seq.seqPrev = t;
    const bool forward = t >= prev;
    if (callbacks && t > prev) {
      for (auto& call : seq.calls) {
        // Open at the beginning, closed at the end: a call at 1.0 fires on the move from 0.9 to
        // 1.0 and not on the next one. Calls run in the order they were added, before the tweens
        // are placed.
        if (prev < call.at && call.at <= t && !Fire(seq, seqGen, call.fn)) return;
      }
    }
    const size_t count = seq.items.size();
    for (size_t j = 0; j < count; ++j) {
      // This reference stays valid through the user code below because a started sequence takes no
      // new items.
      SeqItem& item = seq.items[forward ? j : count - 1 - j];
      TweenSlot& c = At(item.index);
      if (!Alive(c, item.generation)) continue;
      const float local = t - item.at;
      // Not reached yet, so its start value must not be read. A child that has started is instead
      // clamped to 0 and put back at its beginning.
      if (local < 0.0f && !c.started) continue;
      const float full = FullDuration(c);
      const float placed = Mathf::Clamp(local, 0.0f, full);
      // A child resting at either end is not set again, so it does not overwrite another child
      // working on the same property. lastLocal starts at -1, so even a first placement at 0 goes
      // through.
      if (placed == item.lastLocal) continue;
      const float before = item.lastLocal;
      item.lastLocal = placed;
      if (!c.started) {
        Startup(c);
        if (!Alive(seq, seqGen)) return;
        if (!Alive(c, item.generation)) continue;
      }
      // A silent move such as Goto may have started the child already; its onStart then waits for
      // the next move with callbacks.
      if (callbacks && !c.startFired) {
        c.startFired = true;
        Fire(c, item.generation, c.onStart);
        if (!Alive(seq, seqGen)) return;
        if (!Alive(c, item.generation)) continue;
      }
      // Sets the child's loop and position from the local time. If the child is a sequence, Apply
      // comes back into DriveSequence for it.
      Place(c, placed);
      Apply(c, callbacks);
      if (!Alive(seq, seqGen)) return;
      if (!Alive(c, item.generation) || !callbacks) continue;
      Fire(c, item.generation, c.onUpdate);
      if (!Alive(seq, seqGen)) return;
      // Fires only on the move that reaches the end. The child is not auto-killed, as later loops
      // or a backward run need it again; it goes when the sequence is killed.
      if (forward && placed >= full && before < full && Alive(c, item.generation)) {
        c.complete = true;
        Fire(c, item.generation, c.onComplete);
        if (!Alive(seq, seqGen)) return;
      }
    }
  }

  // Crossing from loop `from` to loop `to` of a sequence: finish the loop at
  // its edge, then jump to where the next loop begins (Restart loops jump
  // back to 0, Yoyo loops turn around at the edge).
  bool WrapSequence(TweenSlot& seq, uint32_t gen, int from, int to) {
    const bool ahead = to > from;
    const float d = seq.duration;
    // Forward Restart: drive to d with callbacks, then jump to 0 without them. Forward Yoyo from
    // loop 0 to 1: both edge and next are d, so there is no jump. Backward Restart: edge 0, then
    // jump to d.
    const float edge = (Mirrored(seq, from) == ahead) ? 0.0f : d;
    DriveSequence(seq, edge, ahead);
    if (!Alive(seq, gen)) return false;
    const float next = (Mirrored(seq, to) == ahead) ? d : 0.0f;
    if (next != edge) {
      DriveSequence(seq, next, false);
      if (!Alive(seq, gen)) return false;
    }
    if (ahead && next == 0.0f) seq.seqPrev = -1.0f;  // callbacks at 0 fire again
    return true;
  }

  // Puts a tween at `time` into its loops (delay excluded).
  static void Place(TweenSlot& s, float time) {
    if (s.duration <= 0.0f) {
      s.completedLoops = FiniteLoops(s) - 1;
      s.position = 0.0f;
      return;
    }
    time = std::max(0.0f, time);
    // The end belongs to the last loop: with duration 2 and 3 loops, time 5 is loop 2 at 1, and
    // time 6 is loop 2 at 2 rather than loop 3 at 0.
    if (!Endless(s) && time >= FullDuration(s)) {
      s.completedLoops = FiniteLoops(s) - 1;
      s.position = s.duration;
      return;
    }
    float whole = std::floor(time / s.duration);
    // Capped because converting a float beyond int range is undefined, and an endless tween may be
    // sent to any time.
    s.completedLoops = static_cast<int>(std::min(whole, static_cast<float>(std::numeric_limits<int>::max() / 2)));
    s.position = std::min(s.duration, time - whole * s.duration);
  }

  // Walks up the parent links, counting `index` itself. This stops a sequence from being added to
  // itself or to one of its descendants, which would make DriveSequence recurse without end.
  bool IsAncestor(uint32_t candidate, uint32_t index) {
    for (uint32_t i = index; i != kNoParent; i = At(i).parent) {
      if (i == candidate) return true;
    }
    return false;
  }

  void AddToSequence(const TweenHandle& seqHandle, const TweenHandle& tween, float at, bool join) {
    // Dead handles are ignored without a warning. The child must not have started, since the
    // sequence decides when its start value is read.
    TweenSlot* seq = Resolve(seqHandle);
    if (!seq || seq->kind != Kind::Sequence) return;
    if (seq->started) {
      Log::Warning("Tween: a sequence cannot change once it has started");
      return;
    }
    TweenSlot* c = Resolve(tween);
    if (!c) return;
    const uint32_t seqIndex = IndexOf(seqHandle);
    if (c->parent != kNoParent || c->started || IsAncestor(IndexOf(tween), seqIndex)) {
      Log::Warning("Tween: only a tween that has not started and is in no sequence can join a sequence");
      return;
    }
    if (Endless(*c)) {
      Log::Warning("Tween: an endless tween plays one loop inside a sequence");
      // An endless child would have no end to place later items after.
      c->loops = 1;
    }
    if (join) at = seq->lastInsertAt;
    at = std::max(0.0f, at);
    // From here the sequence drives it: Update and direct control pass it by, and it leaves the
    // live count, which Kill lowers only for tweens without a parent.
    c->parent = seqIndex;
    c->playing = false;
    --liveTopLevel_;
    seq->items.push_back({IndexOf(tween), c->generation, at + c->delay, -1.0f});
    // A child with delay 0.5, duration 2 and 2 loops, inserted at 1, is placed at 1.5 and
    // stretches the sequence to at least 5.5. This is measured now, so set a child's loops before
    // adding it.
    seq->duration = std::max(seq->duration, at + c->delay + FullDuration(*c));
    seq->lastInsertAt = at;
  }

  void AddCall(const TweenHandle& seqHandle, float at, std::function<void()>&& fn) {
    TweenSlot* seq = Resolve(seqHandle);
    if (!seq || seq->kind != Kind::Sequence || !fn) return;
    if (seq->started) {
      Log::Warning("Tween: a sequence cannot change once it has started");
      return;
    }
    // A negative time means "at the current end".
    at = std::max(0.0f, at < 0.0f ? seq->duration : at);
    seq->calls.push_back({at, std::move(fn)});
    seq->duration = std::max(seq->duration, at);
  }

  // --- control ---
  void Complete(TweenSlot& s, bool allowAutoKill) {
    const uint32_t gen = s.generation;
    if (!s.started) {
      Startup(s);
      if (!Alive(s, gen)) return;
    }
    s.delayElapsed = s.delay;
    // An endless tween has no last loop, so it goes to the end of the one it is in.
    if (Endless(s)) {
      s.position = s.duration;
    } else {
      // The last loop decides where it lands: a Yoyo tween with 2 loops ends back at its start
      // value.
      s.completedLoops = FiniteLoops(s) - 1;
      s.position = s.duration;
    }
    // With callbacks, so a completed sequence still runs the calls it had not reached.
    Apply(s, true);
    if (!Alive(s, gen)) return;
    s.playing = false;
    s.backwards = false;
    s.complete = true;
    if (!Fire(s, gen, s.onComplete)) return;
    if (allowAutoKill && s.autoKill && s.complete && !s.playing) Kill(s, false, false);
  }

  // Returns whether this call killed it.
  bool Kill(TweenSlot& s, bool complete, bool silent) {
    if (s.state != SlotState::Alive) return false;
    const uint32_t gen = s.generation;
    if (complete && !s.complete) {
      Complete(s, false);
      // onComplete may have killed it already, which still counts as killed here.
      if (!Alive(s, gen)) return true;
    }
    // Dead slots keep their functions until Compact(): one of them may be
    // running right now.
    s.state = SlotState::Dead;
    // Makes all handles to it stale at once. On overflow it skips 0, the mark of an empty handle.
    s.generation = s.generation + 1 == 0 ? 1 : s.generation + 1;
    if (s.parent == kNoParent) --liveTopLevel_;
    deadPending_ = true;
    // Children die with their sequence, and their onKill runs before the sequence's own.
    if (s.kind == Kind::Sequence) {
      for (const SeqItem& item : s.items) {
        TweenSlot& c = At(item.index);
        if (Alive(c, item.generation)) Kill(c, false, silent);
      }
    }
    if (!silent && s.onKill) {
      // Moved out and run with depth_ raised, so the function stays whole while it runs and
      // nothing is released under it.
      std::function<void()> call = std::move(s.onKill);
      s.onKill = nullptr;
      ++depth_;
      call();
      --depth_;
    }
    return true;
  }

  template <class Match>
  int KillWhere(Match match, bool complete) {
    // Keeps active_ from being compacted during the walk. The count is taken up front, so tweens
    // created by callbacks are spared.
    Busy busy(*this);
    int killed = 0;
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
      TweenSlot& s = At(active_[i]);
      if (s.state == SlotState::Alive && match(s) && Kill(s, complete, false)) ++killed;
    }
    return killed;
  }

  void Restart(TweenSlot& s, bool includeDelay, bool play) {
    const uint32_t gen = s.generation;
    // Read before the reset below, so that rewinding a tween already at its start does not fire
    // onRewind.
    const bool wasAtStart = AtStart(s);
    s.completedLoops = 0;
    s.position = 0.0f;
    s.complete = false;
    s.backwards = false;
    s.playing = play;
    if (includeDelay) s.delayElapsed = 0.0f;
    // A tween that never started has no value to put back.
    if (s.started) {
      Apply(s, false);
      if (!Alive(s, gen)) return;
    }
    // Must follow Apply, which leaves seqPrev at 0; with -1, calls placed at 0 fire again.
    s.seqPrev = -1.0f;
    if (!play && !wasAtStart) Fire(s, gen, s.onRewind);
  }

  void Goto(TweenSlot& s, float time, bool andPlay) {
    const uint32_t gen = s.generation;
    if (!s.started) {
      Startup(s);
      if (!Alive(s, gen)) return;
    }
    s.delayElapsed = s.delay;
    Place(s, time);
    // A jump is silent: calls and child callbacks passed over do not fire.
    Apply(s, false);
    if (!Alive(s, gen)) return;
    s.complete = !Endless(s) && s.completedLoops == FiniteLoops(s) - 1 && s.position >= s.duration;
    // At the end there is nothing left to play forwards, but a tween running backwards may go on.
    s.playing = andPlay && !(s.complete && !s.backwards);
  }

  // --- housekeeping ---
  void MaybeCompact() {
    if (deadPending_ && !updating_ && depth_ == 0) Compact();
  }

  void Compact() {
    // Cleared first, so a kill made by a destructor during release asks for another pass.
    deadPending_ = false;
    releasing_.clear();
    // Closes the gaps in place and keeps creation order, which is the stepping order: 4, 7, 2 with
    // 7 dead becomes 4, 2.
    size_t out = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
      uint32_t index = active_[i];
      if (At(index).state == SlotState::Dead)
        releasing_.push_back(index);
      else
        active_[out++] = index;
    }
    active_.resize(out);
    // Destroying captured state runs user destructors; the lists are
    // consistent by now.
    ++depth_;
    // With depth_ raised, a destructor that creates or kills tweens cannot begin a nested Compact
    // and clear this list. An index is freed only after its Release, so a half-emptied slot is not
    // handed out.
    for (uint32_t index : releasing_) {
      Release(At(index));
      free_.push_back(index);
    }
    --depth_;
    releasing_.clear();
  }

  // Drops whatever may own user state or memory. Plain fields keep their old values until
  // ResetSlot.
  void Release(TweenSlot& s) {
    s.state = SlotState::Free;
    s.value = std::monostate{};
    s.items.clear();
    s.calls.clear();
    // Buffers go back to a shared stock, whichever slot the next shake gets.
    if (s.waypoints.capacity() > 0) {
      s.waypoints.clear();
      spareWaypoints_.push_back(std::move(s.waypoints));
      // Leaves a buffer with no capacity, which is what BuildWaypoints tests before taking one
      // from the stock.
      s.waypoints = {};
    }
    s.strId.clear();
    s.link = nullptr;
    s.onStart = s.onUpdate = s.onStepComplete = s.onComplete = s.onRewind = s.onKill = nullptr;
  }

  // Leaves generation alone, since Kill has already moved it on. Defaults are copied here, so
  // changing them later does not touch existing tweens.
  void ResetSlot(TweenSlot& s, Kind kind) {
    s.state = SlotState::Alive;
    s.kind = kind;
    s.ease = defaultEase_;
    s.overshoot = defaultOvershoot_;
    s.period = defaultPeriod_;
    s.delay = s.delayElapsed = s.duration = 0.0f;
    s.loops = 1;
    s.loopType = LoopType::Restart;
    s.relative = s.unscaled = s.isFrom = false;
    s.autoKill = true;
    s.playing = true;
    s.backwards = s.started = s.startFired = s.complete = false;
    s.completedLoops = 0;
    s.position = 0.0f;
    s.parent = kNoParent;
    s.target = nullptr;
    s.hasIntId = s.hasStrId = false;
    s.intId = 0;
    s.strength = Vector3::zero();
    s.vibrato = 10;
    s.randomness = 90.0f;
    s.elasticity = 1.0f;
    s.fadeOut = true;
    s.lastInsertAt = 0.0f;
    s.seqPrev = -1.0f;
  }

  void Grow() {
    chunks_.push_back(std::make_unique<TweenSlot[]>(kChunkSize));
    const uint32_t base = capacity_;
    capacity_ += kChunkSize;
    // Room for every slot in each list, so creating and releasing tweens later does not reallocate
    // them.
    free_.reserve(capacity_);
    active_.reserve(capacity_);
    releasing_.reserve(capacity_);
    spareWaypoints_.reserve(capacity_);
    // Pushed in reverse, so the lowest index of the new chunk is handed out first.
    for (uint32_t i = kChunkSize; i-- > 0;) free_.push_back(base + i);
  }

  // Grows by whole chunks: asking for 100 gives 128 slots. It never shrinks the pool.
  void Reserve(int count) {
    while (capacity_ < static_cast<uint32_t>(std::max(0, count))) Grow();
  }

  int KillAllTopLevel(bool complete, bool silent) {
    // Children are killed through their sequence, so the result counts a sequence as one.
    Busy busy(*this);
    int killed = 0;
    const size_t count = active_.size();
    for (size_t i = 0; i < count; ++i) {
      TweenSlot& s = At(active_[i]);
      if (s.state == SlotState::Alive && s.parent == kNoParent && Kill(s, complete, silent)) ++killed;
    }
    return killed;
  }

  void ResetAll() {
    // No onKill runs here. The slots and buffers stay for reuse.
    KillAllTopLevel(false, true);
    defaultEase_ = Ease::OutQuad;
    defaultOvershoot_ = kDefaultOvershoot;
    defaultPeriod_ = 0.0f;
    random_ = nullptr;
    rng_.seed(kRandomSeed);
  }

  // Live tweens outside sequences, paused ones included. Create, AddToSequence and Kill must keep
  // it in step.
  int liveTopLevel_ = 0;
  Ease defaultEase_ = Ease::OutQuad;
  float defaultOvershoot_ = kDefaultOvershoot;
  float defaultPeriod_ = 0.0f;
  // When empty, rng_ supplies the numbers.
  std::function<float()> random_;
  std::mt19937 rng_{kRandomSeed};

 private:
  std::vector<std::unique_ptr<TweenSlot[]>> chunks_;  // chunks keep slot addresses stable
  uint32_t capacity_ = 0;
  std::vector<uint32_t> free_;    // LIFO: the slot freed last is reused first
  std::vector<uint32_t> active_;  // alive and dead-not-yet-released, creation order
  std::vector<uint32_t> releasing_;
  std::vector<std::vector<Vector3>> spareWaypoints_;
  bool updating_ = false;
  bool deadPending_ = false;
  int depth_ = 0;  // callbacks running
};

namespace {
TweenPool& Pool() { return TweenPool::Get(); }
}  // namespace

// --- TweenHandle ---

TweenHandle TweenHandle::SetEase(Ease ease) const {
  if (TweenSlot* s = Pool().Resolve(*this)) s->ease = ease;
  return *this;
}
TweenHandle TweenHandle::SetEase(Ease ease, float overshootOrAmplitude, float period) const {
  if (TweenSlot* s = Pool().Resolve(*this)) {
    s->ease = ease;
    s->overshoot = overshootOrAmplitude;
    s->period = period;
  }
  return *this;
}
TweenHandle TweenHandle::SetDelay(float seconds) const {
  TweenSlot* s = Pool().Resolve(*this);
  // Refused inside a sequence because the delay is already part of the item's place on the
  // timeline.
  if (s && !s->started && s->parent == kNoParent) {
    s->delay = std::max(0.0f, seconds);
    s->delayElapsed = 0.0f;
  }
  return *this;
}
TweenHandle TweenHandle::SetLoops(int loops, LoopType type) const {
  if (TweenSlot* s = Pool().Resolve(*this)) {
    // Any negative count becomes -1, and 0 becomes one loop.
    s->loops = loops < 0 ? -1 : std::max(1, loops);
    s->loopType = type;
  }
  return *this;
}
TweenHandle TweenHandle::SetRelative(bool relative) const {
  TweenSlot* s = Pool().Resolve(*this);
  // Only Startup reads this, so a later change would do nothing.
  if (s && !s->started) s->relative = relative;
  return *this;
}
TweenHandle TweenHandle::SetUpdate(bool unscaledTime) const {
  // Only Update reads this, and it looks at top-level tweens, so a child follows its sequence's
  // clock.
  if (TweenSlot* s = Pool().Resolve(*this)) s->unscaled = unscaledTime;
  return *this;
}
TweenHandle TweenHandle::SetTarget(const void* target) const {
  if (TweenSlot* s = Pool().Resolve(*this)) s->target = target;
  return *this;
}
TweenHandle TweenHandle::SetLink(std::function<bool()> alive) const {
  if (TweenSlot* s = Pool().Resolve(*this)) s->link = std::move(alive);
  return *this;
}
TweenHandle TweenHandle::SetAutoKill(bool autoKill) const {
  if (TweenSlot* s = Pool().Resolve(*this)) s->autoKill = autoKill;
  return *this;
}
TweenHandle TweenHandle::SetId(int id) const {
  if (TweenSlot* s = Pool().Resolve(*this)) {
    // A flag of its own, since 0 is a valid id.
    s->hasIntId = true;
    s->intId = id;
  }
  return *this;
}
TweenHandle TweenHandle::SetId(std::string_view id) const {
  if (TweenSlot* s = Pool().Resolve(*this)) {
    s->hasStrId = true;
    s->strId.assign(id.data(), id.size());
  }
  return *this;
}

#define SG_TWEEN_CALLBACK_SETTER(Name, field)                              \
  TweenHandle TweenHandle::Name(std::function<void()> cb) const {          \
    if (TweenSlot* s = Pool().Resolve(*this)) s->field = std::move(cb);        \
    return *this;                                                          \
  }
SG_TWEEN_CALLBACK_SETTER(OnStart, onStart)
SG_TWEEN_CALLBACK_SETTER(OnUpdate, onUpdate)
SG_TWEEN_CALLBACK_SETTER(OnStepComplete, onStepComplete)
SG_TWEEN_CALLBACK_SETTER(OnComplete, onComplete)
SG_TWEEN_CALLBACK_SETTER(OnRewind, onRewind)
SG_TWEEN_CALLBACK_SETTER(OnKill, onKill)
#undef SG_TWEEN_CALLBACK_SETTER

void TweenHandle::Pause() const {
  if (TweenSlot* s = Pool().ResolveTopLevel(*this)) s->playing = false;
}
void TweenHandle::Play() const {
  TweenSlot* s = Pool().ResolveTopLevel(*this);
  if (!s) return;
  // Resumes in whichever direction it was last going.
  if (s->backwards)
    PlayBackwards();
  else
    PlayForward();
}
void TweenHandle::PlayForward() const {
  TweenSlot* s = Pool().ResolveTopLevel(*this);
  if (!s) return;
  s->backwards = false;
  // A finished tween stays put; it takes Restart or PlayBackwards to move it.
  s->playing = !s->complete;
}
void TweenHandle::PlayBackwards() const {
  TweenSlot* s = Pool().ResolveTopLevel(*this);
  if (!s) return;
  s->backwards = true;
  // Lets a finished tween run back from its end. With autoKill on it is normally gone by then.
  s->complete = false;
  // Already at the start: stays there, no callback.
  s->playing = !AtStart(*s);
}
void TweenHandle::Restart(bool includeDelay) const {
  // Taken before resolving, so the slot is not released until the pool's method has returned, even
  // if a callback kills it.
  TweenPool::Busy busy(Pool());
  if (TweenSlot* s = Pool().ResolveTopLevel(*this)) Pool().Restart(*s, includeDelay, true);
}
void TweenHandle::Rewind(bool includeDelay) const {
  TweenPool::Busy busy(Pool());
  // A rewind is a restart left paused.
  if (TweenSlot* s = Pool().ResolveTopLevel(*this)) Pool().Restart(*s, includeDelay, false);
}
void TweenHandle::Complete() const {
  TweenPool::Busy busy(Pool());
  if (TweenSlot* s = Pool().ResolveTopLevel(*this)) Pool().Complete(*s, true);
}
void TweenHandle::Kill(bool complete) const {
  TweenPool::Busy busy(Pool());
  // Unlike the other controls this also accepts a child; its sequence then skips it.
  if (TweenSlot* s = Pool().Resolve(*this)) Pool().Kill(*s, complete, false);
}
void TweenHandle::Goto(float time, bool andPlay) const {
  TweenPool::Busy busy(Pool());
  if (TweenSlot* s = Pool().ResolveTopLevel(*this)) Pool().Goto(*s, time, andPlay);
}

bool TweenHandle::IsActive() const { return Pool().Resolve(*this) != nullptr; }
bool TweenHandle::IsPlaying() const {
  TweenSlot* s = Pool().Resolve(*this);
  return s && s->playing;
}
bool TweenHandle::IsComplete() const {
  TweenSlot* s = Pool().Resolve(*this);
  return s && s->complete;
}
bool TweenHandle::IsBackwards() const {
  TweenSlot* s = Pool().Resolve(*this);
  return s && s->backwards;
}
float TweenHandle::Duration(bool includeLoops) const {
  TweenSlot* s = Pool().Resolve(*this);
  if (!s) return 0.0f;
  if (!includeLoops) return s->duration;
  return Endless(*s) ? std::numeric_limits<float>::infinity() : FullDuration(*s);
}
float TweenHandle::Elapsed(bool includeLoops) const {
  TweenSlot* s = Pool().Resolve(*this);
  if (!s) return 0.0f;
  // Duration 2, one loop done and position 0.5 give 2.5 with loops and 0.5 without. The delay is
  // not counted.
  return includeLoops ? static_cast<float>(s->completedLoops) * s->duration + s->position : s->position;
}
float TweenHandle::Delay() const {
  TweenSlot* s = Pool().Resolve(*this);
  return s ? s->delay : 0.0f;
}
int TweenHandle::Loops() const {
  TweenSlot* s = Pool().Resolve(*this);
  // 0 can only mean a dead handle, as live tweens hold -1 or at least 1.
  return s ? s->loops : 0;
}
int TweenHandle::CompletedLoops() const {
  TweenSlot* s = Pool().Resolve(*this);
  return s ? s->completedLoops : 0;
}

// --- Sequence ---

Sequence Sequence::Append(TweenHandle tween) const {
  // The present duration is the end of the timeline, including any interval or callback added so
  // far.
  if (TweenSlot* s = Pool().Resolve(*this)) Pool().AddToSequence(*this, tween, s->duration, false);
  return *this;
}
Sequence Sequence::Join(TweenHandle tween) const {
  Pool().AddToSequence(*this, tween, 0.0f, true);
  return *this;
}
Sequence Sequence::Insert(float atTime, TweenHandle tween) const {
  Pool().AddToSequence(*this, tween, atTime, false);
  return *this;
}
Sequence Sequence::AppendInterval(float seconds) const {
  TweenSlot* s = Pool().Resolve(*this);
  // Just moves the end, so the next Append starts later; Join still lines up with the last
  // inserted tween.
  if (s && !s->started) s->duration += std::max(0.0f, seconds);
  return *this;
}
Sequence Sequence::AppendCallback(std::function<void()> cb) const {
  // The negative time is AddCall's sign for the current end.
  Pool().AddCall(*this, -1.0f, std::move(cb));
  return *this;
}
Sequence Sequence::InsertCallback(float atTime, std::function<void()> cb) const {
  // Clamped here so that a caller's negative time means 0 and is not taken for an append.
  Pool().AddCall(*this, std::max(0.0f, atTime), std::move(cb));
  return *this;
}

// --- Tweens ---

namespace Tweens {

TweenHandle To(std::function<float()> get, std::function<void(float)> set, float end, float duration) {
  return Pool().CreateValue<Track<float>>(Track<float>{std::move(get), std::move(set), end}, duration, false);
}
TweenHandle To(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 end, float duration) {
  return Pool().CreateValue<Track<Vector2>>(Track<Vector2>{std::move(get), std::move(set), end}, duration, false);
}
TweenHandle To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration) {
  return Pool().CreateValue<Track<Vector3>>(Track<Vector3>{std::move(get), std::move(set), end}, duration, false);
}
TweenHandle To(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion end,
               float duration) {
  return Pool().CreateValue<Track<Quaternion>>(Track<Quaternion>{std::move(get), std::move(set), end}, duration,
                                               false);
}
TweenHandle To(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration) {
  return Pool().CreateValue<Track<Color>>(Track<Color>{std::move(get), std::move(set), end}, duration, false);
}
TweenHandle Rotate(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Vector3 endEuler,
                   float duration, RotateMode mode) {
  // A quaternion cannot tell 720 degrees from none, so only the shortest mode goes through it.
  // Other modes interpolate the angles and make the full turns.
  if (mode == RotateMode::Shortest) return To(std::move(get), std::move(set), Quaternion::Euler(endEuler), duration);
  return Pool().CreateValue<EulerTrack>(EulerTrack{std::move(get), std::move(set), endEuler, {}, {}}, duration,
                                        false);
}

// The value passed is where the movement begins; the end is read from the getter on the first
// step, and the jump happens then, not in this call.
TweenHandle From(std::function<float()> get, std::function<void(float)> set, float from, float duration) {
  return Pool().CreateValue<Track<float>>(Track<float>{std::move(get), std::move(set), from}, duration, true);
}
TweenHandle From(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 from, float duration) {
  return Pool().CreateValue<Track<Vector2>>(Track<Vector2>{std::move(get), std::move(set), from}, duration, true);
}
TweenHandle From(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 from, float duration) {
  return Pool().CreateValue<Track<Vector3>>(Track<Vector3>{std::move(get), std::move(set), from}, duration, true);
}
TweenHandle From(std::function<Quaternion()> get, std::function<void(Quaternion)> set, Quaternion from,
                 float duration) {
  return Pool().CreateValue<Track<Quaternion>>(Track<Quaternion>{std::move(get), std::move(set), from}, duration,
                                               true);
}
TweenHandle From(std::function<Color()> get, std::function<void(Color)> set, Color from, float duration) {
  return Pool().CreateValue<Track<Color>>(Track<Color>{std::move(get), std::move(set), from}, duration, true);
}

TweenHandle Shake(std::function<Vector3()> get, std::function<void(Vector3)> set, float duration, Vector3 strength,
                  int vibrato, float randomness, bool fadeOut) {
  TweenHandle h = Pool().CreatePath(Kind::Shake, std::move(get), std::move(set), duration);
  // The handle is empty if a function was missing, and then there is nothing to set up.
  if (TweenSlot* s = Pool().Resolve(h)) {
    s->strength = strength;
    s->vibrato = std::max(1, vibrato);
    s->randomness = randomness;
    s->fadeOut = fadeOut;
  }
  return h;
}
TweenHandle Shake(std::function<Vector3()> get, std::function<void(Vector3)> set, float duration, float strength,
                  int vibrato, float randomness, bool fadeOut) {
  // Equal strength on the three axes, so a non-zero strength shakes in depth as well.
  return Shake(std::move(get), std::move(set), duration, Vector3(strength, strength, strength), vibrato, randomness,
               fadeOut);
}
TweenHandle Punch(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 punch, float duration,
                  int vibrato, float elasticity) {
  TweenHandle h = Pool().CreatePath(Kind::Punch, std::move(get), std::move(set), duration);
  if (TweenSlot* s = Pool().Resolve(h)) {
    s->strength = punch;
    s->vibrato = std::max(1, vibrato);
    // Above 1 the back swing would be larger than the punch itself.
    s->elasticity = Mathf::Clamp01(elasticity);
  }
  return h;
}

TweenHandle DelayedCall(float delay, std::function<void()> cb, bool unscaledTime) {
  // A tween of zero duration: once the delay has passed, its first step completes it, runs the
  // callback as onComplete and kills it. Even with no delay this waits for an Update.
  uint32_t index = Pool().Create(Kind::Call);
  TweenSlot& s = Pool().At(index);
  s.delay = std::max(0.0f, delay);
  s.unscaled = unscaledTime;
  s.onComplete = std::move(cb);
  return TweenPool::HandleOf(index, s);
}

Sequence NewSequence() {
  uint32_t index = Pool().Create(Kind::Sequence);
  TweenSlot& s = Pool().At(index);
  // Apply feeds eased progress to the timeline, so the default ease would shift the children's
  // timing.
  s.ease = Ease::Linear;
  return TweenPool::AsSequence(TweenPool::HandleOf(index, s));
}

void Update(float scaledDt, float unscaledDt) { Pool().Update(scaledDt, unscaledDt); }

int Kill(const void* target, bool complete) {
  // Null is what tweens without a target hold, so it would match all of those.
  if (!target) return 0;
  return Pool().KillWhere([target](const TweenSlot& s) { return s.target == target; }, complete);
}
int KillById(int id, bool complete) {
  return Pool().KillWhere([id](const TweenSlot& s) { return s.hasIntId && s.intId == id; }, complete);
}
int KillById(std::string_view id, bool complete) {
  return Pool().KillWhere([id](const TweenSlot& s) { return s.hasStrId && s.strId == id; }, complete);
}
int KillAll(bool complete) { return Pool().KillAllTopLevel(complete, false); }
int ActiveCount() { return Pool().liveTopLevel_; }

void SetRandom(std::function<float()> uniform01) {
  Pool().random_ = std::move(uniform01);
  // Going back to the built-in source starts its series from the beginning.
  if (!Pool().random_) Pool().rng_.seed(kRandomSeed);
}
void SetDefaultEase(Ease ease, float overshootOrAmplitude, float period) {
  // Applies to tweens created from now on. Sequences, shakes and punches set their own linear
  // ease.
  Pool().defaultEase_ = ease;
  Pool().defaultOvershoot_ = overshootOrAmplitude;
  Pool().defaultPeriod_ = period;
}
void Reserve(int count) { Pool().Reserve(count); }
void Reset() { Pool().ResetAll(); }

}  // namespace Tweens

}  // namespace sg
