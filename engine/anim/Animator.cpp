/*
 * Plays state machines authored in content: a step picks a state from named parameters, moves its
 * clock on and calls the methods of the events the clock passed. AnimatorSystem steps the
 * animators that OnEnable registered with it. Step has Prepare turn names into indices, chooses
 * with HasTrigger and Holds, switches with Enter and gives the time span covered to Fire, which
 * reaches the object's behaviours through Call. An event method may edit, disable or destroy the
 * animator, so the clock is stored before Fire runs and nothing is touched after Fire reports
 * false.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace tw {

TW_REGISTER_COMPONENT(Animator);

// The table is static because the returned span only points at it.
std::span<const EnumEntry<AnimParamType>> EnumNames<AnimParamType>::entries() {
  static const EnumEntry<AnimParamType> e[] = {{AnimParamType::boolean, "bool"},
                                               {AnimParamType::integer, "int"},
                                               {AnimParamType::floating, "float"},
                                               {AnimParamType::trigger, "trigger"}};
  return e;
}

std::span<const EnumEntry<AnimConditionOp>> EnumNames<AnimConditionOp>::entries() {
  static const EnumEntry<AnimConditionOp> e[] = {
      {AnimConditionOp::isTrue, "true"},       {AnimConditionOp::isFalse, "false"},
      {AnimConditionOp::equals, "equals"},     {AnimConditionOp::notEqual, "notEqual"},
      {AnimConditionOp::greater, "greater"},   {AnimConditionOp::less, "less"}};
  return e;
}

// Bools become 1 or 0, so one float serves parameters of every type. Write gives back the number,
// so an authored true is saved as 1.
void Codec<AnimValue>::Read(const Json& j, AnimValue& out, ReadContext& c) {
  if (j.is_boolean())
    out.v = j.get<bool>() ? 1.0f : 0.0f;
  else if (j.is_number())
    Codec<float>::Read(j, out.v, c);
  else
    c.Fail("true, false or a number", j);
}

namespace {
constexpr int kMaxCyclesPerStep = 64;  // a tiny loop length with a huge frame cannot spin for ever
}

void Animator::Reflect(Fields& f) {
  f("parameters", parameters)("states", states);
  // Read by scenarios and the renderer; an authored "currentState" is the state the machine starts in.
  f("currentState", currentName_)("phase", phase_);
}

void Animator::Validate(ContentIssues& issues) const {
  auto where = [](const std::string& a) { return "Animator." + a; };
  for (size_t i = 0; i < parameters.size(); ++i) {
    const auto& p = parameters[i];
    std::string w = where("parameters[" + std::to_string(i) + "]");
    if (p.name.empty()) issues.Error(w, "a parameter needs a name");
    // Looking only at earlier entries reports a clash once for each pair, at the later index.
    for (size_t k = 0; k < i; ++k)
      if (parameters[k].name == p.name) issues.Error(w, "two parameters are named '" + p.name + "'");
  }
  auto* self = const_cast<Animator*>(this);
  for (size_t si = 0; si < states.size(); ++si) {
    const auto& s = states[si];
    std::string w = where("states[" + std::to_string(si) + "]");
    if (s.name.empty()) issues.Error(w, "a state needs a name");
    for (size_t k = 0; k < si; ++k)
      if (states[k].name == s.name) issues.Error(w, "two states are named '" + s.name + "'");
    // The negated comparisons also reject NaN, which a plain "length < 0" would let through.
    if (!(s.length >= 0) || (s.loop && !(s.length > 0)))
      issues.Error(w + ".length", "expected a length above 0 (0 is allowed only for a one-shot)");
    if (!(s.speed >= 0)) issues.Error(w + ".speed", "expected a speed of 0 or more");
    if (!s.speedParameter.empty()) {
      int pi = Find(s.speedParameter);
      if (pi < 0 || parameters[pi].type != AnimParamType::floating)
        issues.Error(w + ".speedParameter", "'" + s.speedParameter + "' is not a declared float parameter");
    }
    for (size_t ci = 0; ci < s.conditions.size(); ++ci) {
      const auto& c = s.conditions[ci];
      std::string cw = w + ".conditions[" + std::to_string(ci) + "]";
      int pi = Find(c.param);
      if (pi < 0) {
        issues.Error(cw, "'" + c.param + "' is not a declared parameter");
        // Without a declared parameter there is no type to check the op against, and index -1 must
        // not reach the list.
        continue;
      }
      AnimParamType t = parameters[pi].type;
      // Triggers take only "true", bools take "true" or "false", and numbers take the four
      // comparisons. So "greater" on a bool is an error, and so is "false" on a trigger.
      bool truth = c.op == AnimConditionOp::isTrue || c.op == AnimConditionOp::isFalse;
      if ((t == AnimParamType::trigger && c.op != AnimConditionOp::isTrue) ||
          (t == AnimParamType::boolean && !truth) ||
          ((t == AnimParamType::integer || t == AnimParamType::floating) && truth))
        issues.Error(cw + ".op", std::string("op '") + EnumToString(c.op) + "' does not apply to " +
                                     EnumToString(t) + " parameter '" + c.param + "'");
    }
    for (size_t ei = 0; ei < s.events.size(); ++ei) {
      const auto& e = s.events[ei];
      std::string ew = w + ".events[" + std::to_string(ei) + "]";
      if (!(e.time >= 0 && e.time <= s.length)) issues.Error(ew + ".time", "expected a time within 0..length");
      // Fire calls events in list order, so the list has to follow time for the calls to do so.
      // Equal times are accepted.
      if (ei > 0 && e.time < s.events[ei - 1].time) issues.Error(ew + ".time", "events must be listed in time order");
      if (!e.args.is_array()) issues.Error(ew + ".args", "expected a list of arguments");
      if (e.method.empty()) {
        issues.Error(ew + ".method", "an event needs a method name");
        continue;
      }
      bool found = false;
      // The same filter as in Call: behaviours of this object other than the animator itself. With
      // no object nothing is found, and the event is reported.
      if (GameObject* g = self->gameObject())
        for (auto& c : g->components())
          if (c.get() != this && dynamic_cast<Behaviour*>(c.get()) && FindMethod(*c, e.method)) found = true;
      if (!found) issues.Error(ew + ".method", "no behaviour on this object has a method '" + e.method + "'");
    }
  }
}

// ------------------------------------------------------------------ parameters

int Animator::Find(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// Logs each pair of name and text once per animator, so a bad call repeated every frame does not
// flood the log. warned_ is mutable because const methods warn too.
void Animator::Warn(std::string_view name, const std::string& what) const {
  std::string key = std::string(name) + "|" + what;
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  log::warn("animator on '{}': {}", gameObject() ? gameObject()->path() : std::string("?"), what);
}

// The pointer goes into the parameters vector and is good only until that list changes; the
// setters use it at once.
AnimatorParameter* Animator::Param(std::string_view name, AnimParamType type, const char* op) {
  int i = Find(name);
  if (i < 0) {
    Warn(name, std::string(op) + ": no parameter '" + std::string(name) + "'");
    return nullptr;
  }
  if (parameters[i].type != type) {
    Warn(name, std::string(op) + ": '" + std::string(name) + "' is a " + EnumToString(parameters[i].type) +
                   " parameter");
    return nullptr;
  }
  return &parameters[i];
}

void Animator::SetBool(std::string_view name, bool value) {
  if (auto* p = Param(name, AnimParamType::boolean, "SetBool")) p->value.v = value ? 1.0f : 0.0f;
}
// Kept as a float, so whole numbers are exact only up to 16777216 in size.
void Animator::SetInteger(std::string_view name, int value) {
  if (auto* p = Param(name, AnimParamType::integer, "SetInteger")) p->value.v = static_cast<float>(value);
}
void Animator::SetFloat(std::string_view name, float value) {
  if (auto* p = Param(name, AnimParamType::floating, "SetFloat")) p->value.v = value;
}
void Animator::SetTrigger(std::string_view name) {
  if (auto* p = Param(name, AnimParamType::trigger, "SetTrigger")) p->value.v = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
  if (auto* p = Param(name, AnimParamType::trigger, "ResetTrigger")) p->value.v = 0.0f;
}
// The getters neither check the type nor warn: an undeclared name reads as false or 0, and a float
// of 0.5 reads as true here.
bool Animator::GetBool(std::string_view name) const {
  int i = Find(name);
  return i >= 0 && parameters[i].value.v != 0;
}
// Rounds to the nearest whole number, as Holds does for integer conditions: 2.6 reads as 3.
int Animator::GetInteger(std::string_view name) const {
  int i = Find(name);
  return i >= 0 ? static_cast<int>(std::lround(parameters[i].value.v)) : 0;
}
float Animator::GetFloat(std::string_view name) const {
  int i = Find(name);
  return i >= 0 ? parameters[i].value.v : 0.0f;
}
bool Animator::IsTriggerSet(std::string_view name) const {
  int i = Find(name);
  return i >= 0 && parameters[i].type == AnimParamType::trigger && parameters[i].value.v != 0;
}

// ------------------------------------------------------------------ state machine

void Animator::Prepare() {
  // Step calls this on first use and whenever either list changes size. In between, the cached
  // indices rely on names and order staying as they were.
  prepared_ = true;
  preparedStates_ = states.size();
  preparedParams_ = parameters.size();
  condParams_.assign(states.size(), {});
  speedParams_.assign(states.size(), -1);
  for (size_t s = 0; s < states.size(); ++s) {
    for (auto& c : states[s].conditions) {
      int pi = Find(c.param);
      if (pi < 0) Warn(c.param, "state '" + states[s].name + "' tests undeclared parameter '" + c.param + "'");
      // An unresolved -1 is stored too, keeping this list parallel to the conditions; Holds then
      // treats the state as never holding.
      condParams_[s].push_back(pi);
    }
    if (!states[s].speedParameter.empty()) {
      int pi = Find(states[s].speedParameter);
      if (pi < 0 || parameters[pi].type != AnimParamType::floating) {
        Warn(states[s].speedParameter, "state '" + states[s].name + "' takes its speed from '" +
                                           states[s].speedParameter + "', not a float parameter");
        // With -1 the state plays at its own speed alone.
        pi = -1;
      }
      speedParams_[s] = pi;
    }
  }
  // Must follow the loop above, since Enter reads condParams_. An authored name that matches no
  // state is cleared, and Step chooses as usual. A looping start state can still be left in the
  // same step if an earlier state holds.
  if (current_ < 0 && !currentName_.empty()) {
    for (size_t s = 0; s < states.size(); ++s)
      if (states[s].name == currentName_) Enter(static_cast<int>(s));
    if (current_ < 0) currentName_.clear();
  }
}

// Marks the states that may interrupt whatever is playing; the others wait for a loop or a
// finished one-shot.
bool Animator::HasTrigger(int s) const {
  for (int pi : condParams_[s])
    if (pi >= 0 && parameters[pi].type == AnimParamType::trigger) return true;
  return false;
}

// All conditions must hold, so an empty list gives true. asCurrent lets unset triggers pass: Enter
// has already cleared the trigger that started a loop, and without this the loop would lose its
// claim on the next step.
bool Animator::Holds(int s, bool asCurrent) const {
  const auto& conds = states[s].conditions;
  for (size_t i = 0; i < conds.size(); ++i) {
    int pi = condParams_[s][i];
    if (pi < 0) return false;
    const AnimatorParameter& p = parameters[pi];
    float v = p.value.v, c = conds[i].value.v;
    if (p.type == AnimParamType::trigger) {
      if (!asCurrent && v == 0) return false;
      continue;
    }
    // Both sides are rounded, so 2.9999 equals 3 for an integer. Floats are compared exactly.
    if (p.type == AnimParamType::integer) {
      v = std::round(v);
      c = std::round(c);
    }
    bool ok = false;
    switch (conds[i].op) {
      case AnimConditionOp::isTrue: ok = v != 0; break;
      case AnimConditionOp::isFalse: ok = v == 0; break;
      case AnimConditionOp::equals: ok = v == c; break;
      case AnimConditionOp::notEqual: ok = v != c; break;
      case AnimConditionOp::greater: ok = v > c; break;
      case AnimConditionOp::less: ok = v < c; break;
    }
    if (!ok) return false;
  }
  return true;
}

// Also restarts the state when it is already current. Only triggers named in this state's
// conditions are cleared; others stay set for later steps.
void Animator::Enter(int s) {
  current_ = s;
  time_ = 0;
  phase_ = 0;
  finished_ = false;
  currentName_ = states[s].name;
  for (int pi : condParams_[s])
    if (pi >= 0 && parameters[pi].type == AnimParamType::trigger) parameters[pi].value.v = 0;
}

void Animator::Step(float dt) {
  if (states.empty()) return;
  if (!prepared_ || preparedStates_ != states.size() || preparedParams_ != parameters.size()) Prepare();
  int n = static_cast<int>(states.size());

  // Choose.
  int fresh = -1;
  for (int s = 0; s < n && fresh < 0; ++s)
    if (HasTrigger(s) && Holds(s, false)) fresh = s;
  if (fresh >= 0) {
    Enter(fresh);
  } else if (current_ < 0 || states[current_].loop || finished_) {
    int want = -1;
    // Only a loop gets the asCurrent allowance. A finished one-shot brought in by a trigger no
    // longer holds, so the search passes on to, say, an idle state without conditions.
    for (int s = 0; s < n && want < 0; ++s)
      if (Holds(s, s == current_ && states[s].loop)) want = s;
    if (want < 0 && current_ < 0) want = 0;
    if (want >= 0 && want != current_) Enter(want);
  }

  // Advance.
  const AnimatorState& st = states[current_];
  float speed = st.speed;
  if (int pi = speedParams_[current_]; pi >= 0) speed *= parameters[pi].value.v;
  // Zero, negative, NaN or overflowing movement holds the clock and fires nothing, though the
  // state has been chosen by now. An event at 0 then waits for the first step that moves.
  if (!(speed > 0) || !(dt > 0) || !std::isfinite(speed * dt)) return;
  float d = speed * dt;
  // The length and index are copied because an event may edit the states and leave st dangling.
  float len = st.length;
  int state = current_;
  // A state without a positive length also takes this path, which keeps it out of the wrapping
  // loop below, where subtracting 0 would make no progress.
  if (!st.loop || !(len > 0)) {
    if (finished_) return;
    float t0 = time_, t1 = time_ + d;
    if (t1 >= len) {
      // Stops exactly at the end and includes it. With length 0.5, time 0.4 and a move of 0.2, t1
      // is 0.6, the clock stays at 0.5, and events from 0.4 to 0.5 fire, both ends included.
      time_ = len;
      phase_ = 1;
      finished_ = true;
      Fire(state, t0, len, true, len);
      return;
    }
    time_ = t1;
    phase_ = len > 0 ? t1 / len : 1;
    Fire(state, t0, t1, false, len);
    return;
  }
  float t0 = time_, t1 = time_ + d;
  // Each pass finishes one cycle. With length 0.8, time 0.6 and a move of 1.2, t1 is 1.8: events
  // fire over 0.6 to 0.8, then 0 to 0.8, and after the loop over 0 to 0.2.
  for (int cycle = 0; t1 >= len; ++cycle) {
    if (cycle >= kMaxCyclesPerStep) {
      // The remaining whole cycles are dropped without firing their events; only the position
      // within the last one is kept.
      t1 = std::fmod(t1, len);
      break;
    }
    // Set before the events run, so an animator disabled by one of them resumes at the start of
    // the next cycle and does not repeat the end of this one.
    time_ = 0;
    phase_ = 0;
    if (!Fire(state, t0, len, false, len)) return;
    t0 = 0;
    t1 -= len;
  }
  time_ = t1;
  phase_ = t1 / len;
  Fire(state, t0, t1, false, len);
}

// Calls the events between from and to. The end is normally left out, so an event on the border of
// two steps fires once: one at 0.4 is skipped by 0.3 to 0.4 and fired by 0.4 to 0.5.
bool Animator::Fire(int state, float from, float to, bool inclusiveEnd, float length) {
  auto passed = [&](const AnimatorState& st, size_t i) {
    float e = st.events[i].time;
    // In a loop the end is the next start, so an event at 0.8 in a 0.8 second loop counts as time
    // 0.
    if (st.loop && length > 0 && e >= length) e = std::fmod(e, length);
    return e >= from && (inclusiveEnd ? e <= to : e < to);
  };
  // Most steps pass no event: nothing is set up for calling until one does.
  size_t first = 0;
  const auto& events = states[state].events;
  while (first < events.size() && !passed(states[state], first)) ++first;
  if (first == events.size()) return true;
  ObjectRef<Animator> self(this);
  // Indexed afresh after every call: a called method may edit the lists or take the animator away.
  for (size_t i = first; state < static_cast<int>(states.size()) && i < states[state].events.size(); ++i) {
    const AnimatorState& st = states[state];
    if (!passed(st, i)) continue;
    // A copy, since the called method may change the event list while its arguments are still in
    // use.
    AnimationEvent ev = st.events[i];
    Call(ev);
    // Tested before any member is read, because the animator may no longer exist.
    if (!self) return false;
    if (!isActiveAndEnabled() || current_ != state) return false;
  }
  return true;
}

bool Animator::Call(const AnimationEvent& e) {
  GameObject* g = gameObject();
  if (!g) return false;
  // A changed number of components drops all bindings, and methods are looked up again when their
  // events next fire.
  if (boundComponents_ != g->components().size()) {
    bindings_.clear();
    boundComponents_ = g->components().size();
  }
  auto it = bindings_.find(e.method);
  if (it == bindings_.end()) {
    std::vector<Binding> b;
    for (auto& c : g->components()) {
      if (c.get() == this || !dynamic_cast<Behaviour*>(c.get())) continue;
      if (MethodCall m = FindMethod(*c, e.method)) b.push_back({ObjectRef<Component>(c.get()), std::move(m)});
    }
    if (b.empty()) Warn(e.method, "no behaviour has a method '" + e.method + "' for an animation event");
    // An empty result is cached as well, so a missing method is not searched for at every event.
    it = bindings_.emplace(e.method, std::move(b)).first;
  }
  // Copied: a call may add or remove components and so clear the cache.
  std::vector<Binding> targets = it->second;
  for (auto& b : targets) {
    // An earlier call in this loop may have destroyed the target.
    if (!b.target) continue;
    // A method that throws a standard exception is logged, and the remaining targets are still
    // called.
    try {
      b.call(e.args);
    } catch (const std::exception& ex) {
      Warn(e.method, "animation event '" + e.method + "' failed: " + ex.what());
    }
  }
  return true;
}

// In a world without an AnimatorSystem the animator stays unregistered and moves only when Step is
// called directly.
void Animator::OnEnable() {
  World* w = gameObject()->world();
  if (auto* s = w ? w->GetSystem<AnimatorSystem>() : nullptr) {
    s->Add(this);
    registered_ = true;
  }
}

// registered_ makes a second call do nothing, which OnDestroy relies on when the animator was
// disabled first.
void Animator::OnDisable() {
  if (!registered_) return;
  registered_ = false;
  World* w = gameObject()->world();
  if (auto* s = w ? w->GetSystem<AnimatorSystem>() : nullptr) s->Remove(this);
}

// The system holds plain pointers, so the animator has to leave its list before it goes away.
void Animator::OnDestroy() { OnDisable(); }

// ------------------------------------------------------------------ system

void AnimatorSystem::Add(Animator* a) {
  // A duplicate entry would step the animator twice per frame.
  if (std::find(animators_.begin(), animators_.end(), a) == animators_.end()) animators_.push_back(a);
}

// Leaves a null in place of the entry, because an event may get here while Update walks the list;
// erasing would shift the next animator into a slot already passed.
void AnimatorSystem::Remove(Animator* a) {
  auto it = std::find(animators_.begin(), animators_.end(), a);
  if (it != animators_.end()) {
    *it = nullptr;
    holes_ = true;
  }
}

void AnimatorSystem::Update(World&, float dt) {
  size_t n = animators_.size();  // animators added by an event start next frame
  // Goes by index, as an animator added during a step may reallocate the vector.
  for (size_t i = 0; i < n; ++i)
    if (Animator* a = animators_[i]) a->Step(dt);
  // Closing the gaps waits until the walk is over and keeps the order of the rest.
  if (holes_) {
    animators_.erase(std::remove(animators_.begin(), animators_.end(), nullptr), animators_.end());
    holes_ = false;
  }
}

// Later Remove calls from the dropped animators find no entry and change nothing.
void AnimatorSystem::SceneUnloaded(World&) {
  animators_.clear();
  holes_ = false;
}

}  // namespace tw
