/*
 * Runs a state machine whose states pose a transform hierarchy from key-framed curves. FromJson
 * checks a description and turns its names into indices, so playback can index states and
 * parameters without further checks. SetController then builds the per-instance data: parameter
 * values, and one slot for each distinct curve path, which Bound resolves to an object when it is
 * first needed. Each Update calls Step, which advances the clocks, finishes a fade or looks for a
 * transition, and ends in ApplyPose. next_ is -1 unless a cross-fade is running, and current_ is
 * -1 only without a controller.
 */
#include "engine/animation/animator.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/resources/component_registry.h"
#include "engine/scene/game_object.h"
#include "engine/time/time.h"
#include "platform/small_sort.h"

namespace sg {

namespace {

using nlohmann::json;

// Out-of-line readers and one error builder: a description is read once, and inline copies of
// json::value() and of string concatenation at every field were most of this loader's code.
[[noreturn]] void Fail(std::initializer_list<std::string_view> parts) {
  // The exception is caught in FromJson, where its text becomes the error message, so the readers
  // below belong inside that try block.
  std::string why;
  for (std::string_view p : parts) why += p;
  throw std::runtime_error(why);
}
// The fallback stands in for an absent key only. A value of the wrong type throws, which rejects
// the whole description instead of quietly using the default. Name has no fallback and throws for
// an absent key as well.
float Num(const json& j, const char* key, float fallback) { return j.value(key, fallback); }
bool Flag(const json& j, const char* key, bool fallback) { return j.value(key, fallback); }
std::string Str(const json& j, const char* key, const std::string& fallback) { return j.value(key, fallback); }
std::string Name(const json& j, const char* key) { return j.at(key).get<std::string>(); }
// A list member, or an empty list when it is absent.
json List(const json& j, const char* key) { return j.value(key, json::array()); }

// Matches the spelling exactly, including case: "float" is not "Float". A value that is not a
// string throws from get.
template <class E>
E ParseEnum(const json& j, const char* what, std::initializer_list<std::pair<const char*, E>> names) {
  std::string s = j.get<std::string>();
  for (auto& [n, e] : names)
    if (s == n) return e;
  Fail({what, ": unknown value \"", s, "\""});
}

}  // namespace

// Holds the first value before the first key and the last value after the last one; a curve
// without keys gives a zero vector. The keys must be in ascending time order, which FromJson sees
// to.
Vector3 TransformCurve::Sample(float t) const {
  if (keys.empty()) return {};
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // Finds the first key later than t. The two checks above leave t strictly inside the range, so
  // both hi and the key before it exist. With keys at 0, 1 and 3 and t = 1.5, lo is the key at 1,
  // hi the key at 3 and u is 0.25.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
  auto lo = hi - 1;
  float span = hi->time - lo->time;
  float u = span > 0 ? (t - lo->time) / span : 1.0f;
  // Angles are blended as quaternions because blending the numbers goes the long way round:
  // halfway between 350 and 10 would be 180.
  if (property == EAnimatedProperty::Rotation)
    return Quaternion::Slerp(Quaternion::Euler(lo->value), Quaternion::Euler(hi->value), u).EulerAngles();
  return Vector3::LerpUnclamped(lo->value, hi->value, u);
}

// An exact, linear search. FromJson also uses the -1 to refuse a second state of the same name, so
// a name leads to one state only.
int AnimatorController::FindState(std::string_view name) const {
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// Reads parameters, then states, then transitions, because each part refers to those before it by
// index. A problem at any point drops the half-built controller and returns null with the reason
// in error; on success error is left alone.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const nlohmann::json& j, std::string& error) {
  auto c = std::make_shared<AnimatorController>();
  try {
    for (auto& p : List(j, "parameters")) {
      AnimatorParameterInfo info;
      info.name = Name(p, "name");
      info.type = ParseEnum<EAnimatorParameterType>(p.at("type"), "parameter type",
                                                    {{"Float", EAnimatorParameterType::Float},
                                                     {"Int", EAnimatorParameterType::Int},
                                                     {"Bool", EAnimatorParameterType::Bool},
                                                     {"Trigger", EAnimatorParameterType::Trigger}});
      if (p.contains("default")) {
        auto& d = p["default"];
        // Parameters of each type are stored as floats, so a default of true becomes 1.
        info.defaultValue = d.is_boolean() ? (d.get<bool>() ? 1.0f : 0.0f) : d.get<float>();
      }
      if (c->FindParameter(info.name) >= 0) Fail({"parameter ", info.name, " declared twice"});
      c->parameters.push_back(std::move(info));
    }
    for (auto& s : j.at("states")) {
      AnimatorState st;
      st.name = Name(s, "name");
      st.speed = Num(s, "speed", 1.0f);
      if (c->FindState(st.name) >= 0) Fail({"state ", st.name, " declared twice"});
      if (s.contains("motion")) {
        auto& m = s["motion"];
        st.motion.length = Num(m, "length", 1.0f);
        st.motion.loop = Flag(m, "loop", true);
        // Playback divides by the length to get normalized time and wraps looping motions by it,
        // so zero cannot be let through.
        if (st.motion.length <= 0) Fail({"state ", st.name, ": motion length must be positive"});
        for (auto& cv : List(m, "curves")) {
          TransformCurve curve;
          curve.path = Str(cv, "path", "");
          curve.property = ParseEnum<EAnimatedProperty>(cv.at("property"), "curve property",
                                                        {{"position", EAnimatedProperty::Position},
                                                         {"rotation", EAnimatedProperty::Rotation},
                                                         {"scale", EAnimatedProperty::Scale}});
          for (auto& k : cv.at("keys")) {
            if (!k.is_array() || k.size() != 4) Fail({"state ", st.name, ": a key is [time, x, y, z]"});
            curve.keys.push_back({k[0].get<float>(), {k[1].get<float>(), k[2].get<float>(), k[3].get<float>()}});
          }
          if (curve.keys.empty()) Fail({"state ", st.name, ": a curve without keys"});
          // Sample's binary search needs ascending times, whatever order the description lists
          // them in. Between a curve's ends, two keys with equal times make a jump: from that
          // moment Sample starts from the later one in the list.
          SmallStableSort(curve.keys.begin(), curve.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
          st.motion.curves.push_back(std::move(curve));
        }
      }
      c->states.push_back(std::move(st));
    }
    if (c->states.empty()) Fail({"no states"});
    // Without a defaultState the first state listed is the one to start in.
    std::string def = Str(j, "defaultState", c->states[0].name);
    c->defaultState = c->FindState(def);
    if (c->defaultState < 0) Fail({"defaultState ", def, " is not a state"});
    for (auto& t : List(j, "transitions")) {
      AnimatorTransition tr;
      std::string from = Str(t, "from", "Any"), to = Name(t, "to");
      // -1 means any state, and an absent "from" means the same. FindState also gives -1 for an
      // unknown name, so the check below has to look at the text again to tell them apart.
      tr.from = from == "Any" ? -1 : c->FindState(from);
      tr.to = c->FindState(to);
      if (from != "Any" && tr.from < 0) Fail({"transition from unknown state ", from});
      if (tr.to < 0) Fail({"transition to unknown state ", to});
      tr.hasExitTime = Flag(t, "hasExitTime", false);
      tr.exitTime = Num(t, "exitTime", 1.0f);
      // A negative duration becomes 0, which Begin treats as an immediate switch.
      tr.duration = std::max(0.0f, Num(t, "duration", 0.0f));
      tr.canTransitionToSelf = Flag(t, "canTransitionToSelf", true);
      for (auto& cj : List(t, "conditions")) {
        AnimatorCondition cond;
        std::string pname = Name(cj, "parameter");
        cond.parameter = c->FindParameter(pname);
        if (cond.parameter < 0) Fail({"condition on unknown parameter ", pname});
        cond.mode = ParseEnum<EAnimatorConditionMode>(cj.value("mode", json("If")), "condition mode",
                                                      {{"If", EAnimatorConditionMode::If},
                                                       {"IfNot", EAnimatorConditionMode::IfNot},
                                                       {"Greater", EAnimatorConditionMode::Greater},
                                                       {"Less", EAnimatorConditionMode::Less},
                                                       {"Equals", EAnimatorConditionMode::Equals},
                                                       {"NotEqual", EAnimatorConditionMode::NotEqual}});
        cond.threshold = Num(cj, "threshold", 0.0f);
        auto type = c->parameters[cond.parameter].type;
        bool flag = type == EAnimatorParameterType::Bool || type == EAnimatorParameterType::Trigger;
        bool flagMode = cond.mode == EAnimatorConditionMode::If || cond.mode == EAnimatorConditionMode::IfNot;
        // Bools and triggers go with If and IfNot, numbers with the four comparisons. Since an
        // absent mode means If, a condition on a number has to name its mode.
        if (flag != flagMode) Fail({"condition mode does not fit parameter ", pname});
        if (type == EAnimatorParameterType::Trigger && cond.mode == EAnimatorConditionMode::IfNot)
          Fail({"trigger ", pname, " can only be tested with If"});
        // ConditionsHold compares whole numbers for these two modes, so 1.2 and 1.9 would count as
        // equal; floats are limited to Greater and Less.
        if (type == EAnimatorParameterType::Float &&
            (cond.mode == EAnimatorConditionMode::Equals || cond.mode == EAnimatorConditionMode::NotEqual))
          Fail({"float ", pname, " cannot be tested with Equals or NotEqual"});
        tr.conditions.push_back(cond);
      }
      // An empty condition list always holds, so such a transition would fire as soon as its
      // source state was looked at.
      if (tr.conditions.empty() && !tr.hasExitTime)
        Fail({"transition ", from, " -> ", to, " has neither conditions nor exit time"});
      c->transitions.push_back(std::move(tr));
    }
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  return c;
}

std::shared_ptr<AnimatorController> AnimatorController::LoadFile(const std::string& file, std::string& error) {
  auto text = Resources::ReadWholeFile(file, error);
  if (!text) return nullptr;
  // Parsing runs with exceptions off, so broken text comes back as a discarded value and can be
  // reported with the file's name. FromJson's own messages get the same prefix below.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    error = file + ": not JSON";
    return nullptr;
  }
  auto c = FromJson(j, error);
  if (!c) error = file + ": " + error;
  return c;
}

// ---- Animator -----------------------------------------------------------------

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  // Starts over completely: parameter values, playback position, a running fade and the bound
  // objects are all dropped, and null leaves the animator idle. No pose is written here; that
  // waits for the next Step or Play.
  controller_ = std::move(c);
  values_.clear();
  curveSlots_.clear();
  slotPaths_.clear();
  slotBones_.clear();
  slotWarned_.clear();
  current_ = next_ = -1;
  time_ = nextTime_ = 0;
  if (!controller_) return;
  for (auto& p : controller_->parameters) values_.push_back(p.defaultValue);
  for (const auto& state : controller_->states) {
    std::vector<int>& slots = curveSlots_.emplace_back();
    for (const TransformCurve& c : state.motion.curves) {
      // Curves with the same path share a slot, so an object is looked up once however many curves
      // move it: the paths "", "Arm", "" get slots 0, 1, 0. For a new path the distance to the end
      // is the index it is about to get, so it must be taken before push_back, which also
      // invalidates the iterator.
      auto same = std::find(slotPaths_.begin(), slotPaths_.end(), std::string_view(c.path));
      slots.push_back(static_cast<int>(same - slotPaths_.begin()));
      if (same == slotPaths_.end()) slotPaths_.push_back(c.path);
    }
  }
  // The slots start out unbound; Bound fills them on first use.
  slotBones_.resize(slotPaths_.size());
  slotWarned_.assign(slotPaths_.size(), 0);
  current_ = controller_->defaultState;
}

// Returns the index shared by controller_->parameters and values_, or -1 after a warning that
// names the calling operation. A type fits itself, and Float and Int fit each other: SetInteger
// works on a Float parameter, while SetBool on a trigger warns and changes nothing.
int Animator::Param(std::string_view name, EAnimatorParameterType type, const char* op) const {
  int i = controller_ ? controller_->FindParameter(name) : -1;
  if (i < 0) {
    Log::Warning(std::string("Animator: ") + op + ": parameter \"" + std::string(name) + "\" does not exist on " +
                 (gameObject() ? this->name() : std::string("?")));
    return -1;
  }
  auto have = controller_->parameters[i].type;
  // Bools and triggers share storage; every other mix is a mistake worth hearing about.
  bool compatible = have == type || (have == EAnimatorParameterType::Float && type == EAnimatorParameterType::Int) ||
                    (have == EAnimatorParameterType::Int && type == EAnimatorParameterType::Float);
  if (!compatible) {
    Log::Warning(std::string("Animator: ") + op + ": parameter \"" + std::string(name) + "\" has another type");
    return -1;
  }
  return i;
}

void Animator::SetFloat(std::string_view n, float v) {
  if (int i = Param(n, EAnimatorParameterType::Float, "SetFloat"); i >= 0) values_[i] = v;
}
// Stored as a float, which holds whole numbers exactly up to 16777216.
void Animator::SetInteger(std::string_view n, int v) {
  if (int i = Param(n, EAnimatorParameterType::Int, "SetInteger"); i >= 0) values_[i] = static_cast<float>(v);
}
void Animator::SetBool(std::string_view n, bool v) {
  if (int i = Param(n, EAnimatorParameterType::Bool, "SetBool"); i >= 0) values_[i] = v ? 1.0f : 0.0f;
}
// The trigger stays set until a transition that tests it begins, ResetTrigger clears it or the
// controller is set again, so it can be raised during a fade and still count afterwards.
void Animator::SetTrigger(std::string_view n) {
  if (int i = Param(n, EAnimatorParameterType::Trigger, "SetTrigger"); i >= 0) values_[i] = 1.0f;
}
void Animator::ResetTrigger(std::string_view n) {
  if (int i = Param(n, EAnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) values_[i] = 0.0f;
}
// The getters fall back to 0 or false when Param refuses, so a misspelt name shows up only as a
// warning in the log.
float Animator::GetFloat(std::string_view n) const {
  int i = Param(n, EAnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? values_[i] : 0.0f;
}
int Animator::GetInteger(std::string_view n) const {
  int i = Param(n, EAnimatorParameterType::Int, "GetInteger");
  // The cast drops the fraction: a Float parameter at 2.7 reads as 2.
  return i >= 0 ? static_cast<int>(values_[i]) : 0;
}
bool Animator::GetBool(std::string_view n) const {
  int i = Param(n, EAnimatorParameterType::Bool, "GetBool");
  return i >= 0 && values_[i] != 0.0f;
}
bool Animator::GetTrigger(std::string_view n) const {
  int i = Param(n, EAnimatorParameterType::Trigger, "GetTrigger");
  return i >= 0 && values_[i] != 0.0f;
}
// Asks without the warning the getters and setters give, for callers that do not know which
// controller they have.
bool Animator::HasParameter(std::string_view n) const { return controller_ && controller_->FindParameter(n) >= 0; }

// Jumps at once, dropping a running fade, and writes the pose before returning. The time is a
// share of the motion's length: 0.5 in a motion of length 2 starts at 1. Triggers are left as they
// are.
void Animator::Play(std::string_view stateName, float normalizedTime) {
  int s = controller_ ? controller_->FindState(stateName) : -1;
  if (s < 0) {
    Log::Warning("Animator: Play: state \"" + std::string(stateName) + "\" does not exist");
    return;
  }
  current_ = s;
  next_ = -1;
  time_ = normalizedTime * controller_->states[s].motion.length;
  ApplyPose();
}

void Animator::CrossFade(std::string_view stateName, float seconds) {
  int s = controller_ ? controller_->FindState(stateName) : -1;
  if (s < 0) {
    Log::Warning("Animator: CrossFade: state \"" + std::string(stateName) + "\" does not exist");
    return;
  }
  // A transition built by hand has no conditions, so Begin clears no trigger. Zero or fewer
  // seconds switches at once; a fade already running is replaced, and the new one starts again
  // from the current state. The pose follows with the next Step.
  AnimatorTransition t;
  t.to = s;
  t.duration = seconds;
  Begin(t);
}

// The view points into the controller, so it must not outlive it. During a fade this is still the
// state being left.
std::string_view Animator::currentStateName() const {
  return controller_ && current_ >= 0 ? std::string_view(controller_->states[current_].name) : std::string_view();
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const {
  if (!controller_ || current_ < 0) return {};
  return {controller_->states[current_].name, Normalized(current_, time_), controller_->states[current_].motion.length};
}

// The result is not wrapped at 1: in a looping motion, 2.5 is halfway through the third round.
// Exit times are compared with this running figure.
float Animator::Normalized(int state, float time) const { return time / controller_->states[state].motion.length; }

// All conditions must hold, and an empty list holds. The indices were checked when the description
// was read, so values_ is indexed directly.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
  for (auto& c : t.conditions) {
    float v = values_[c.parameter];
    bool ok = false;
    switch (c.mode) {
      case EAnimatorConditionMode::If:
        ok = v != 0.0f;
        break;
      case EAnimatorConditionMode::IfNot:
        ok = v == 0.0f;
        break;
      case EAnimatorConditionMode::Greater:
        ok = v > c.threshold;
        break;
      case EAnimatorConditionMode::Less:
        ok = v < c.threshold;
        break;
      case EAnimatorConditionMode::Equals:
        // Both sides lose their fraction first, so a threshold of 2.9 matches the value 2.
        ok = static_cast<int>(v) == static_cast<int>(c.threshold);
        break;
      case EAnimatorConditionMode::NotEqual:
        ok = static_cast<int>(v) != static_cast<int>(c.threshold);
        break;
    }
    if (!ok) return false;
  }
  return true;
}

void Animator::Begin(const AnimatorTransition& t) {
  // The transition takes the triggers it tested.
  for (auto& c : t.conditions)
    if (controller_->parameters[c.parameter].type == EAnimatorParameterType::Trigger) values_[c.parameter] = 0.0f;
  // The new state starts at time 0 and no fade is left behind. With a duration, current_ stays the
  // old state until Step completes the fade.
  if (t.duration <= 0) {
    current_ = t.to;
    time_ = 0;
    next_ = -1;
    return;
  }
  next_ = t.to;
  nextTime_ = 0;
  fade_ = 0;
  fadeDuration_ = t.duration;
}

void Animator::Step(float dt) {
  if (!controller_ || current_ < 0) return;
  // The animator's speed scales the fade as well as the motions: at speed 2 a fade of 0.5 takes
  // 0.25 seconds, and at 0 it stands still. The states' own speeds affect only their motion
  // clocks.
  dt *= speed;
  time_ += dt * controller_->states[current_].speed;
  if (next_ >= 0) {
    nextTime_ += dt * controller_->states[next_].speed;
    fade_ += dt;
    if (fade_ >= fadeDuration_) {
      current_ = next_;
      // The new state has been playing throughout the fade; taking over its clock keeps the pose
      // from jumping back to the start.
      time_ = nextTime_;
      next_ = -1;
    }
  }
  // No transition is considered during a fade. Because the block above clears next_, one can still
  // begin in the same step in which a fade ends.
  if (next_ < 0) {
    float norm = Normalized(current_, time_);
    // The first pass tries the any-state transitions and the second those leaving the current
    // state, so an any-state one wins wherever it is listed. Within a pass the listed order
    // decides, and at most one transition begins per step.
    for (int pass = 0; pass < 2; ++pass) {
      bool taken = false;
      for (auto& t : controller_->transitions) {
        if (pass == 0 ? t.from != -1 : t.from != current_) continue;
        // Without this, an any-state transition whose Bool stays true would restart its own target
        // again and again.
        if (t.from == -1 && !t.canTransitionToSelf && t.to == current_) continue;
        // With exitTime 0.9 and a motion of length 2, the transition is held back until 1.8. After
        // that this test no longer blocks it, since the time does not wrap.
        if (t.hasExitTime && norm < t.exitTime) continue;
        if (!ConditionsHold(t)) continue;
        Begin(t);
        taken = true;
        break;
      }
      if (taken) break;
    }
  }
  // Posing comes last, so a state entered in this step is already visible in the same frame.
  ApplyPose();
}

// Returns the cached object, or looks the path up again when there is none; an empty path means
// the animator's own object. A failed lookup is warned about once per slot but tried again on each
// call, so a child added later is still picked up.
GameObject* Animator::Bound(int slot) {
  if (GameObject* go = slotBones_[slot].get()) return go;
  std::string_view path = slotPaths_[slot];
  Transform* t = path.empty() ? transform() : transform()->Find(path);
  if (!t) {
    if (!slotWarned_[slot]) {
      Log::Warning("Animator: " + name() + ": no child \"" + std::string(path) + "\" to animate");
      slotWarned_[slot] = 1;
    }
    return nullptr;
  }
  slotBones_[slot] = t->gameObject();
  return t->gameObject();
}

// For use after children have been replaced: a slot that still holds an object never looks at its
// path again. Clearing the warnings lets a path that is still missing be reported once more.
void Animator::Rebind() {
  for (auto& b : slotBones_) b = Ref<GameObject>{};
  std::fill(slotWarned_.begin(), slotWarned_.end(), 0);
}

// Writes only the properties that have curves; the rest of each transform stays as other code left
// it. Curves whose object cannot be found are skipped.
void Animator::ApplyPose() {
  if (!controller_ || current_ < 0) return;
  // Looping motions wrap and others stop at their end: for a length of 2, time 5 samples at 1 or
  // at 2.
  auto sampleTime = [&](int s, float t) {
    const auto& m = controller_->states[s].motion;
    return m.loop ? Mathf::Repeat(t, m.length) : Mathf::Clamp(t, 0.0f, m.length);
  };
  // A null target writes v as it is; otherwise w blends from v to the target. Rotations are
  // blended as quaternions here too.
  auto write = [&](GameObject* go, EAnimatedProperty p, Vector3 v, const Vector3* to, float w) {
    Transform* tr = go->transform();
    switch (p) {
      case EAnimatedProperty::Position:
        tr->SetLocalPosition(to ? Vector3::LerpUnclamped(v, *to, w) : v);
        break;
      case EAnimatedProperty::Rotation: {
        Quaternion q = Quaternion::Euler(v);
        tr->SetLocalRotation(to ? Quaternion::Slerp(q, Quaternion::Euler(*to), w) : q);
        break;
      }
      case EAnimatedProperty::Scale:
        tr->SetLocalScale(to ? Vector3::LerpUnclamped(v, *to, w) : v);
        break;
    }
  };
  auto current = [](Transform* tr, EAnimatedProperty p) {
    return p == EAnimatedProperty::Position ? tr->localPosition()
           : p == EAnimatedProperty::Scale  ? tr->localScale()
                                            : tr->localEulerAngles();
  };
  const auto& cur = controller_->states[current_].motion;
  float tc = sampleTime(current_, time_);
  if (next_ < 0) {
    for (size_t i = 0; i < cur.curves.size(); ++i)
      if (GameObject* go = Bound(Slot(current_, i))) write(go, cur.curves[i].property, cur.curves[i].Sample(tc), nullptr, 0);
    return;
  }
  // Cross-fade: curves of either state; a property only one state animates fades from or to its present value.
  const auto& nxt = controller_->states[next_].motion;
  float tn = sampleTime(next_, nextTime_);
  // The next state's share, from 0 to 1: 0.1 into a fade of 0.4 gives 0.25.
  float w = fadeDuration_ > 0 ? Mathf::Clamp01(fade_ / fadeDuration_) : 1.0f;
  for (size_t i = 0; i < cur.curves.size(); ++i) {
    const TransformCurve& c = cur.curves[i];
    GameObject* go = Bound(Slot(current_, i));
    if (!go) continue;
    auto other = std::find_if(nxt.curves.begin(), nxt.curves.end(),
                              [&](const TransformCurve& n) { return n.path == c.path && n.property == c.property; });
    Vector3 from = c.Sample(tc);
    // When the next state has no such curve, both ends are the same sample and the property goes
    // on following the current state's curve.
    Vector3 to = other != nxt.curves.end() ? other->Sample(tn) : from;
    write(go, c.property, from, &to, w);
  }
  for (size_t i = 0; i < nxt.curves.size(); ++i) {
    const TransformCurve& n = nxt.curves[i];
    // A property that both states animate was already blended in the loop above; writing it again
    // here would replace that blend.
    bool shared = std::any_of(cur.curves.begin(), cur.curves.end(),
                              [&](const TransformCurve& c) { return n.path == c.path && n.property == c.property; });
    if (shared) continue;
    GameObject* go = Bound(Slot(next_, i));
    if (!go) continue;
    // The state being left has no curve for this property, so the blend starts from the value the
    // transform holds now.
    Vector3 from = current(go->transform(), n.property), to = n.Sample(tn);
    write(go, n.property, from, &to, w);
  }
}

// Sets up only when no state has been chosen yet, so a Play or a parameter set before Awake is
// kept.
void Animator::Awake() {
  if (controller_ && current_ < 0) SetController(controller_);
}

void Animator::Update() { Step(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// An inline description takes the place of a "controller" field, even when it is faulty: then a
// warning is logged and the animator ends up without a controller.
void Animator::ReadFields(FieldReader& r) {
  r.Field("speed", speed);
  r.Field("unscaledTime", unscaledTime);
  std::shared_ptr<AnimatorController> c;
  r.Field("controller", c);
  // An inline description, parsed for each instance (small: a few states).
  if (r.Has("states")) {
    // Gathers just the four keys FromJson reads into an object of their own, apart from the
    // component's other fields.
    nlohmann::json desc;
    for (const char* key : {"states", "parameters", "transitions", "defaultState"})
      r.Raw(key, [&](const nlohmann::json& j) { desc[key] = j; });
    std::string err;
    c = AnimatorController::FromJson(desc, err);
    if (!c)
      r.Warn("animator: " + err);
    else
      c->SetPath(r.resourcePath() + "#Animator");
  }
  // Runs for null as well, so reading the fields always replaces the earlier controller and its
  // state.
  SetController(c);
}

// Shares the controller but not the playback: the copy starts in the default state and finds the
// objects to animate under its own transform.
void Animator::CopyFieldsFrom(const Component& other) {
  auto& o = static_cast<const Animator&>(other);
  speed = o.speed;
  unscaledTime = o.unscaledTime;
  SetController(o.controller_);
  // Has to follow SetController, which would reset the copied values to the defaults.
  values_ = o.values_;
}

SG_REGISTER_COMPONENT(Animator);

}  // namespace sg
