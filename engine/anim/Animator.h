#pragma once
// Animator: named parameters and a small state machine authored in content.
//
//   {"type": "Animator",
//    "parameters": [{"name": "Running", "type": "bool"}, {"name": "runSpeed", "type": "float", "value": 1},
//                   {"name": "Hit", "type": "trigger"}],
//    "states": [
//      {"name": "Hit", "conditions": [{"param": "Hit", "op": "true"}], "length": 0.5, "loop": false,
//       "events": [{"time": 0.2, "method": "AttackAction"}]},
//      {"name": "Run", "conditions": [{"param": "Running", "op": "true"}], "length": 0.8,
//       "speedParameter": "runSpeed", "events": [{"time": 0.4, "method": "FootStep"}]},
//      {"name": "Idle", "length": 1}]}
//
// How the state is chosen, once per frame before the clock advances:
// 1. Trigger entry: the first state (list order) that has a trigger condition and whose conditions all
//    hold with that trigger set is entered (from its start, even when it is the current state, even
//    in the middle of a one-shot). Entering a state consumes (clears) the triggers of its conditions.
//    A trigger that enters nothing stays set until it does or until ResetTrigger.
// 2. A one-shot state (loop off) that has not reached its end keeps playing.
// 3. Otherwise the first state whose conditions hold is wanted; the current loop counts its own
//    trigger conditions as holding (the trigger that brought it in keeps it). A state with no
//    conditions always holds. If the wanted state is another one it is entered; if it is the current
//    one it goes on: a loop wraps around, a finished one-shot stays on its last frame (it plays again
//    only after another state has played, or by a trigger). When nothing holds the current state
//    goes on; the very first state is then the first in the list.
// Conditions: {param, op, value}; ops "true"/"false" for bools (and "true" for triggers),
// "equals"/"notEqual"/"greater"/"less" for ints and floats.
// Clock: a state plays `length` seconds at speed `speed` times the float parameter `speedParameter`
// (when named). Speed 2 plays it in half the time, so its events come twice as often; speed 0 holds.
// Events: {time (seconds into the state, in list order), method, args (optional list)}. Each event
// whose time the clock passes calls the method of that name on every behaviour of the same object
// (bound once through the reflection table). In a loop an event at 0 fires at every cycle's start; in a
// one-shot an event at `length` fires when it ends.
// Parameters and the state are kept while the object is inactive; the machine does not run then.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace tw {

enum class AnimParamType { boolean, integer, floating, trigger };
template <> struct EnumNames<AnimParamType> {
  static std::span<const EnumEntry<AnimParamType>> entries();
};

enum class AnimConditionOp { isTrue, isFalse, equals, notEqual, greater, less };
template <> struct EnumNames<AnimConditionOp> {
  static std::span<const EnumEntry<AnimConditionOp>> entries();
};

// A parameter or comparison value: written as true/false or a number.
struct AnimValue {
  float v = 0;
};
template <> struct Codec<AnimValue> {
  static void Read(const Json& j, AnimValue& out, ReadContext& c);
  static Json Write(const AnimValue& in, WriteContext&) { return in.v; }
};

struct AnimatorParameter {
  std::string name;
  AnimParamType type = AnimParamType::boolean;
  AnimValue value;  // the authored start value, then the live one
  void Reflect(Fields& f) { f("name", name)("type", type)("value", value); }
};

struct AnimatorCondition {
  std::string param;
  AnimConditionOp op = AnimConditionOp::isTrue;
  AnimValue value;
  void Reflect(Fields& f) { f("param", param)("op", op)("value", value); }
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  Json args = Json::array();
  void Reflect(Fields& f) { f("time", time)("method", method)("args", args); }
};

struct AnimatorState {
  std::string name;
  std::vector<AnimatorCondition> conditions;
  float length = 1;
  float speed = 1;
  std::string speedParameter;
  bool loop = true;
  std::vector<AnimationEvent> events;
  void Reflect(Fields& f) {
    f("name", name)("conditions", conditions)("length", length)("speed", speed)("speedParameter", speedParameter)(
        "loop", loop)("events", events);
  }
};

class Animator final : public Behaviour {
  TW_COMPONENT(Animator)
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  // Setting an undeclared parameter, or one of another type, is ignored with a warning.
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetBool(std::string_view name) const;
  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;
  bool HasParameter(std::string_view name) const { return Find(name) >= 0; }

  // The playing state ("" before the first frame or without states) and its phase in 0..1
  // (the fraction of the current cycle; a finished one-shot reads 1).
  const std::string& currentStateName() const { return currentName_; }
  int currentStateIndex() const { return current_; }
  float normalizedTime() const { return phase_; }
  float stateTime() const { return time_; }
  bool IsInState(std::string_view name) const { return current_ >= 0 && currentName_ == name; }

  // One frame of `dt` seconds: choose the state, advance its clock, fire the events passed.
  void Step(float dt);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct Binding {
    ObjectRef<Component> target;
    MethodCall call;
  };
  int Find(std::string_view name) const;
  AnimatorParameter* Param(std::string_view name, AnimParamType type, const char* op);
  void Warn(std::string_view name, const std::string& what) const;
  void Prepare();
  bool Holds(int state, bool asCurrent) const;
  bool HasTrigger(int state) const;
  void Enter(int state);
  // False when an event took the animator away (disabled, deactivated, destroyed).
  bool Fire(int state, float from, float to, bool inclusiveEnd, float length);
  bool Call(const AnimationEvent& e);

  int current_ = -1;
  float time_ = 0;
  float phase_ = 0;
  bool finished_ = false;
  std::string currentName_;
  bool registered_ = false;

  bool prepared_ = false;
  size_t preparedStates_ = 0, preparedParams_ = 0;
  std::vector<std::vector<int>> condParams_;  // per state, per condition: parameter index
  std::vector<int> speedParams_;

  size_t boundComponents_ = 0;
  std::unordered_map<std::string, std::vector<Binding>> bindings_;
  mutable std::vector<std::string> warned_;
};

// Steps every active animator once per frame, after the behaviours' Update.
class AnimatorSystem final : public WorldSystem {
 public:
  void Update(World& w, float dt) override;
  void SceneUnloaded(World&) override;

 private:
  friend class Animator;
  void Add(Animator* a);
  void Remove(Animator* a);
  std::vector<Animator*> animators_;
  bool holes_ = false;
};

}  // namespace tw
