// A small animation state machine. Parameters (float, int, bool, trigger)
// drive transitions between states; each state plays a motion: keyframed
// local position / rotation (Euler degrees) / scale curves for named child
// objects ("" is the animator's own object). Described in the prefab entry,
// or in a controller file named by "controller":
//
//   {"type": "Animator", "defaultState": "Idle",
//    "parameters": [{"name": "Run", "type": "Trigger"}, {"name": "Shop", "type": "Bool"}],
//    "states": [{"name": "Idle", "speed": 1, "motion": {"length": 1, "loop": true,
//                "curves": [{"path": "Body", "property": "position", "keys": [[0, 0,0,0], [0.5, 0,0.2,0]]}]}}],
//    "transitions": [{"from": "Any", "to": "Run", "duration": 0.2,
//                     "conditions": [{"parameter": "Run", "mode": "If"}]},
//                    {"from": "Land", "to": "Idle", "hasExitTime": true, "exitTime": 1}]}
//
// Condition modes: If / IfNot (bools and triggers), Greater / Less (floats and
// ints), Equals / NotEqual (ints). A trigger stays set until a transition that
// tests it is taken (or ResetTrigger). Exit time is in normalised state time
// (1 = the end of the motion's first play). "Any" transitions are tested before
// the current state's own. One transition starts per step; a transition with
// a duration cross-fades the two poses.
#pragma once

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/resources/resources.h"
#include "engine/scene/component.h"
#include "engine/scene/object.h"

namespace sg {

class GameObject;

enum class EAnimatorParameterType { Float, Int, Bool, Trigger };
enum class EAnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };
enum class EAnimatedProperty { Position, Rotation, Scale };

struct AnimatorCondition {
  int parameter = -1;
  EAnimatorConditionMode mode = EAnimatorConditionMode::If;
  float threshold = 0;
};

struct AnimatorTransition {
  int from = -1;  // -1: any state
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;
  float duration = 0;  // seconds of cross-fade
  bool canTransitionToSelf = true;
};

struct TransformCurve {
  struct Key {
    float time;
    Vector3 value;
  };
  std::string path;
  EAnimatedProperty property = EAnimatedProperty::Position;
  std::vector<Key> keys;          // sorted by time
  Vector3 Sample(float t) const;  // rotations are Euler degrees, interpolated as rotations
};

struct AnimationMotion {
  float length = 1.0f;
  bool loop = true;
  std::vector<TransformCurve> curves;
};

struct AnimatorState {
  std::string name;
  float speed = 1.0f;
  AnimationMotion motion;
};

struct AnimatorParameterInfo {
  std::string name;
  EAnimatorParameterType type = EAnimatorParameterType::Float;
  float defaultValue = 0;
};

// The shared description; every animator made from the same prefab shares one.
class AnimatorController : public Asset {
 public:
  static std::vector<std::string> Extensions() { return {".json"}; }
  static std::shared_ptr<AnimatorController> LoadFile(const std::string& file, std::string& error);
  // Null with the reason on bad data.
  static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j, std::string& error);

  std::vector<AnimatorParameterInfo> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;
  int FindState(std::string_view name) const;
  int FindParameter(std::string_view name) const;
};

struct AnimatorStateInfo {
  std::string_view name;
  float normalizedTime = 0;
  float length = 0;
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
 public:
  float speed = 1.0f;
  bool unscaledTime = false;

  void SetController(std::shared_ptr<const AnimatorController> c);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  void SetFloat(std::string_view name, float v);
  void SetInteger(std::string_view name, int v);
  void SetBool(std::string_view name, bool v);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  float GetFloat(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  bool GetTrigger(std::string_view name) const;
  bool HasParameter(std::string_view name) const;

  // Jumps to a state at once (no cross-fade); an unknown name warns and changes nothing.
  void Play(std::string_view stateName, float normalizedTime = 0);
  void CrossFade(std::string_view stateName, float seconds);
  std::string_view currentStateName() const;
  AnimatorStateInfo GetCurrentAnimatorStateInfo() const;
  bool IsInTransition() const { return next_ >= 0; }
  // Advances time, takes at most one transition and writes the pose (Update calls it).
  void Step(float dt);
  // Finds the animated child objects again (after the hierarchy changed).
  void Rebind();

  void Awake() override;
  void Update() override;
  void ReadFields(FieldReader& r) override;
  void CopyFieldsFrom(const Component& other) override;

 private:
  int Param(std::string_view name, EAnimatorParameterType type, const char* op) const;
  bool ConditionsHold(const AnimatorTransition& t) const;
  void Begin(const AnimatorTransition& t);
  void ApplyPose();
  float Normalized(int state, float time) const;
  // The object a curve animates: curves are bound by slot (one per distinct path), made when
  // the controller is set, so the first pose of a state allocates nothing.
  GameObject* Bound(int slot);
  int Slot(int state, size_t curve) const { return curveSlots_[state][curve]; }

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<float> values_;  // one per parameter; bools and triggers as 0/1
  int current_ = -1;
  float time_ = 0;  // seconds in the current state (scaled by state speed)
  int next_ = -1;
  float nextTime_ = 0;
  float fade_ = 0, fadeDuration_ = 0;
  std::vector<std::vector<int>> curveSlots_;  // per state, per curve
  std::vector<std::string_view> slotPaths_;   // into controller_'s curves
  std::vector<Ref<GameObject>> slotBones_;
  std::vector<char> slotWarned_;  // a missing child is reported once
};

}  // namespace sg
