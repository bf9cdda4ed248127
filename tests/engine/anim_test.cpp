/*
 * Runs the Animator on small state machines and checks which state plays, when its timed events
 * fire and which content mistakes stop a load. Figures come from JSON through a ContentDB, or
 * straight from AnimScene, whose world needs the AnimatorSystem for anything to move. Parameters
 * set by a test take effect as the world advances; the playing state then calls methods by name on
 * the receivers, whose counters the tests read. States are tried in the order listed and the first
 * whose conditions hold wins, so a state without conditions belongs last.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"

using namespace tw;

namespace {

// Stands in for the game's behaviours that animations call back.
class AnimTestReceiver : public Behaviour {
  TW_COMPONENT(AnimTestReceiver)
 public:
  int hits = 0, swings = 0, deaths = 0;
  std::vector<std::string> said;
  // These let a callback hide or destroy its own object while the Animator is still working
  // through that object's events.
  bool hideOnHit = false, destroyOnHit = false;
  void DiggingAnimationCount() {
    ++hits;
    if (hideOnHit) gameObject()->SetActive(false);
    // This has to stay the last statement: the receiver goes with its object, so no member may be
    // touched afterwards. The hit is counted first for the same reason.
    if (destroyOnHit) world().DestroyImmediate(gameObject());
  }
  void Swing() { ++swings; }
  void DeadAction() { ++deaths; }
  void Say(std::string s) { said.push_back(std::move(s)); }
  // Events find their methods by these strings, and a name that is not registered here is refused
  // when content loads.
  void Reflect(Fields& f) override {
    f.Method("DiggingAnimationCount", this, &AnimTestReceiver::DiggingAnimationCount);
    f.Method("Swing", this, &AnimTestReceiver::Swing);
    f.Method("DeadAction", this, &AnimTestReceiver::DeadAction);
    f.Method("Say", this, &AnimTestReceiver::Say);
  }
};
TW_REGISTER_COMPONENT(AnimTestReceiver);

// A second receiver on the same object: events reach every behaviour that has the method.
class AnimTestOther : public Behaviour {
  TW_COMPONENT(AnimTestOther)
 public:
  int hits = 0;
  void DiggingAnimationCount() { ++hits; }
  // Uses the same name as the first receiver on purpose, so that one event has two listeners.
  void Reflect(Fields& f) override { f.Method("DiggingAnimationCount", this, &AnimTestOther::DiggingAnimationCount); }
};
TW_REGISTER_COMPONENT(AnimTestOther);

// With the defaults it asks for a bool or a trigger to be set; v matters only to operations that
// compare, such as equals.
AnimatorCondition When(const char* p, AnimConditionOp op = AnimConditionOp::isTrue, float v = 0) {
  return {p, op, {v}};
}

// Event times are in seconds from the start of the state and must lie within 0..length. Without
// conditions the state holds at any time.
AnimatorState St(const char* name, std::vector<AnimatorCondition> conds, float length, bool loop = true,
                 std::vector<AnimationEvent> events = {}) {
  AnimatorState st;
  st.name = name;
  st.conditions = std::move(conds);
  st.length = length;
  st.loop = loop;
  st.events = std::move(events);
  return st;
}

struct AnimScene {
  World world;
  AnimScene() { world.AddSystem<AnimatorSystem>(); }
  // Fills the fields directly, so the checks made when content loads do not run on these states;
  // the receiver is there for their events to call.
  std::pair<Animator*, AnimTestReceiver*> Make(std::vector<AnimatorParameter> params, std::vector<AnimatorState> states) {
    GameObject* g = world.CreateObject("Figure");
    auto* r = g->AddComponent<AnimTestReceiver>();
    auto* a = g->AddComponent<Animator>();
    a->parameters = std::move(params);
    a->states = std::move(states);
    return {a, r};
  }
};

}  // namespace

// The dig state as the content declares it, its pace taken from a float parameter.
TEST(Animator, DigEventsComeAsOftenAsTheSpeedParameterSays) {
  const Json figure = Json::parse(R"({
    "name": "Digger",
    "components": [
      {"type": "AnimTestReceiver"},
      {"type": "AnimTestOther"},
      {"type": "Animator",
       "parameters": [{"name": "Digging", "type": "bool"}, {"name": "diggingSpeed", "type": "float", "value": 1}],
       "states": [
         {"name": "Dig", "conditions": [{"param": "Digging", "op": "true"}], "length": 1,
          "speedParameter": "diggingSpeed", "events": [{"time": 0.5, "method": "DiggingAnimationCount"}]},
         {"name": "Idle", "length": 1}]}]})");
  struct Case {
    float speed;
    int hits;  // in 4 s
  } cases[] = {{1, 4}, {2, 8}, {0.5f, 2}, {0, 0}};
  // Hits are speed * 4 for this state of length 1. At speed 0.5 the middle is passed after 1 s and
  // 3 s, which gives 2; at speed 0 the state is entered but its time stands still.
  for (const Case& c : cases) {
    AnimScene s;
    ContentDB db;
    db.AddTemplate("Digger", figure);
    GameObject* g = db.Instantiate(s.world, *db.FindTemplate("Digger"), nullptr, nullptr, nullptr);
    auto* anim = g->GetComponent<Animator>();
    auto* r = g->GetComponent<AnimTestReceiver>();
    // A second in Idle first, so that Dig is entered through a switch and begins at phase 0.
    s.world.Advance(1.0);
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->SetFloat("diggingSpeed", c.speed);
    anim->SetBool("Digging", true);
    s.world.Advance(4.0);
    EXPECT_EQ(r->hits, c.hits) << "speed " << c.speed;
    EXPECT_EQ(g->GetComponent<AnimTestOther>()->hits, c.hits) << "every behaviour with the method hears it";
    EXPECT_EQ(anim->currentStateName(), "Dig");
    Json phase;
    // Read through the reflected field, by name. A looping state wraps, so its phase stays below 1
    // however long it has played.
    ASSERT_TRUE(ReadField(*anim, "phase", phase));
    EXPECT_GE(phase.get<float>(), 0.0f);
    EXPECT_LT(phase.get<float>(), 1.0f);
    anim->SetBool("Digging", false);
    s.world.Advance(2.0);
    EXPECT_EQ(r->hits, c.hits) << "no digging, no hits";
    // currentState is reflected as the state's name, not as an index.
    Json state;
    ASSERT_TRUE(ReadField(*anim, "currentState", state));
    EXPECT_EQ(state, "Idle");
  }
}

TEST(Animator, TriggerIsConsumedByTheStateItEnters) {
  AnimScene s;
  auto [a, r] = s.Make({{"Hit", AnimParamType::trigger, {}}},
                       {St("Hit", {When("Hit")}, 0.5f, false, {{0.25f, "Swing"}}), St("Idle", {}, 1)});
  s.world.Advance(0.1);
  a->SetTrigger("Hit");
  a->SetTrigger("Hit");  // a trigger is a flag, not a count
  // Enough for the switch but short of the event at 0.25 s, so the state is seen while it still
  // plays.
  s.world.Advance(0.05);
  EXPECT_EQ(a->currentStateName(), "Hit");
  EXPECT_FALSE(a->IsTriggerSet("Hit"));
  // Time enough for two plays of 0.5 s, so a second stored trigger would show up as a second
  // swing.
  s.world.Advance(1.0);
  EXPECT_EQ(r->swings, 1);
  EXPECT_EQ(a->currentStateName(), "Idle") << "a one-shot hands back once it has played";

  a->SetTrigger("Hit");
  // Both calls come before any frame runs, so the machine does not get to see the trigger.
  a->ResetTrigger("Hit");
  s.world.Advance(1.0);
  EXPECT_EQ(r->swings, 1) << "a reset trigger enters nothing";

  a->SetTrigger("Hit");
  s.world.Advance(1.0);
  EXPECT_EQ(r->swings, 2);
}

// Camera-style switching: each state is entered by its trigger and kept until another trigger.
TEST(Animator, TriggeredStatesStayUntilTheNextTrigger) {
  AnimScene s;
  // There is no fallback state here. Once a trigger is used up no condition holds, and the machine
  // keeps the state it is in.
  auto [a, r] = s.Make({{"MainCam", AnimParamType::trigger, {}}, {"TaskCam", AnimParamType::trigger, {}}},
                       {St("MainCam", {When("MainCam")}, 1), St("TaskCam", {When("TaskCam")}, 1)});
  s.world.Advance(0.5);
  EXPECT_EQ(a->currentStateName(), "MainCam") << "nothing holds: the first state plays";
  a->SetTrigger("TaskCam");
  s.world.Advance(3.0);
  EXPECT_EQ(a->currentStateName(), "TaskCam");
  a->SetTrigger("MainCam");
  s.world.Advance(0.1);
  EXPECT_EQ(a->currentStateName(), "MainCam");
  // Entering TaskCam used its trigger up; if it were still set, the camera could be pulled back
  // again.
  EXPECT_FALSE(a->IsTriggerSet("TaskCam"));
}

TEST(Animator, BoolsSwitchStatesAndAOneShotHoldsItsEnd) {
  AnimScene s;
  auto [a, r] = s.Make({{"Walk", AnimParamType::boolean, {}},
                        {"Attack", AnimParamType::boolean, {}},
                        {"Dead", AnimParamType::boolean, {}},
                        {"AnimationID", AnimParamType::integer, {}}},
                       {St("Dead", {When("Dead")}, 0.5f, false, {{0.5f, "DeadAction"}}),
                        St("Attack1", {When("Attack"), When("AnimationID", AnimConditionOp::equals, 1)}, 1, false,
                         {{0.5f, "Swing"}}),
                        St("Attack0", {When("Attack")}, 1, false, {{0.5f, "Swing"}}),
                        St("Walk", {When("Walk")}, 0.8f),
                        St("Idle", {}, 1)});
  s.world.Advance(0.1);
  EXPECT_EQ(a->currentStateName(), "Idle");
  a->SetBool("Walk", true);
  s.world.Advance(0.5);
  EXPECT_EQ(a->currentStateName(), "Walk");
  // 0.5 s into a length of 0.8 s is 0.625. Time spent in Idle must not carry over.
  EXPECT_NEAR(a->normalizedTime(), 0.5f / 0.8f, 0.02f) << "a state starts from its beginning";
  a->SetBool("Walk", false);
  s.world.Advance(0.1);
  EXPECT_EQ(a->currentStateName(), "Idle") << "a loop gives way at once";

  // A one-shot plays to its end before the machine looks again; then, still wanted, it holds.
  a->SetInteger("AnimationID", 1);
  a->SetBool("Attack", true);
  s.world.Advance(0.3);
  EXPECT_EQ(a->currentStateName(), "Attack1");
  a->SetInteger("AnimationID", 0);
  // 0.8 s into Attack1: past its swing at 0.5 s but not at its end, so the changed AnimationID has
  // no effect yet.
  s.world.Advance(0.5);
  EXPECT_EQ(a->currentStateName(), "Attack1");
  EXPECT_EQ(r->swings, 1);
  // At 1.2 s the first attack has ended and the machine chooses again. AnimationID is now 0, so
  // Attack0 takes over.
  s.world.Advance(0.4);
  EXPECT_EQ(a->currentStateName(), "Attack0");
  // Attack0 swings once and then stays on its last pose. Had it looped, several more swings would
  // have been counted.
  s.world.Advance(3.0);
  EXPECT_EQ(r->swings, 2);
  EXPECT_EQ(a->normalizedTime(), 1.0f);

  // The held attack has already played out, so Dead can take over at once. Its event sits exactly
  // at its length, 0.5 s, and must still fire.
  a->SetBool("Dead", true);
  s.world.Advance(3.0);
  EXPECT_EQ(a->currentStateName(), "Dead");
  EXPECT_EQ(r->deaths, 1) << "the end-of-death event fires once, the pose holds";

  // Wrong names and types are ignored (with a warning), never a crash.
  a->SetFloat("Walk", 2);
  a->SetBool("NoSuchThing", true);
  EXPECT_FALSE(a->GetBool("Walk"));
}

TEST(Animator, InactiveAnimatorIsFrozenAndAnEventCanHideItsOwnObject) {
  AnimScene s;
  // The bool starts as true, so Dig plays from the first frame without any call.
  auto [a, r] = s.Make({{"Digging", AnimParamType::boolean, {1}}},
                       {St("Dig", {When("Digging")}, 1, true,
                         {{0.2f, "DiggingAnimationCount"}, {0.4f, "Swing"}, {0.6f, "Say", Json::array({"after"})}})});
  s.world.Advance(1.0);
  EXPECT_EQ(r->hits, 1);
  EXPECT_EQ(r->swings, 1);
  EXPECT_EQ(r->said, std::vector<std::string>{"after"}) << "event arguments reach the method";

  a->gameObject()->SetActive(false);
  // Taken after hiding, then compared exactly: a frozen animator must not move by even a fraction
  // of a frame.
  float phase = a->normalizedTime();
  s.world.Advance(2.0);
  EXPECT_EQ(r->hits, 1);
  EXPECT_EQ(a->normalizedTime(), phase);
  a->gameObject()->SetActive(true);
  s.world.Advance(1.0);
  EXPECT_EQ(r->hits, 2) << "it picks up where it was";

  // One long frame passes all three events; the first hides the object, so the others do not run.
  r->hideOnHit = true;
  int swings = r->swings;
  size_t said = r->said.size();
  // A single step of a whole second, so that all three event times fall within one update.
  s.world.Frame(1.0f);
  EXPECT_EQ(r->hits, 3);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  // Compared with the counts taken just before, since both events have run in earlier seconds.
  EXPECT_EQ(r->swings, swings);
  EXPECT_EQ(r->said.size(), said);

  // An event may even destroy its object on the spot.
  auto [b, rb] = s.Make({{"Digging", AnimParamType::boolean, {1}}},
                        {St("Dig", {When("Digging")}, 1, true, {{0.2f, "DiggingAnimationCount"}, {0.4f, "Swing"}})});
  rb->destroyOnHit = true;
  // Empties itself when the object dies. b and rb are plain pointers and must not be used after
  // the next frame.
  ObjectRef<GameObject> gone(b->gameObject());
  s.world.Frame(1.0f);
  EXPECT_FALSE(gone);
  // The world has to keep running with the destroyed animator gone from it.
  s.world.Advance(0.5);
}

TEST(Animator, ContentMistakesAreNamedAtLoad) {
  // Wraps each faulty animator in an object that has a receiver, so that a method such as Swing
  // does exist and the one mistake under test is what gets reported.
  auto figure = [](const char* animator) {
    return Json::parse(std::string(R"({"name": "Figure", "components": [{"type": "AnimTestReceiver"}, )") +
                       animator + "]}");
  };
  struct Case {
    const char* animator;
    const char* message;
  } cases[] = {
      {R"({"type": "Animator", "states": [{"name": "A", "events": [{"time": 0.5, "method": "Dance"}]}]})",
       "no behaviour on this object has a method 'Dance'"},
      {R"({"type": "Animator", "states": [{"name": "A", "conditions": [{"param": "Walk", "op": "true"}]}]})",
       "'Walk' is not a declared parameter"},
      {R"({"type": "Animator", "parameters": [{"name": "Walk", "type": "bool"}],
           "states": [{"name": "A", "conditions": [{"param": "Walk", "op": "greater", "value": 1}]}]})",
       "op 'greater' does not apply to bool parameter 'Walk'"},
      {R"({"type": "Animator", "states": [{"name": "A", "speedParameter": "fast"}]})",
       "'fast' is not a declared float parameter"},
      {R"({"type": "Animator", "states": [{"name": "A", "length": 1, "events": [{"time": 2, "method": "Swing"}]}]})",
       "expected a time within 0..length"},
      {R"({"type": "Animator", "states": [{"name": "A", "length": 0}]})", "expected a length above 0"},
      {R"({"type": "Animator", "states": [{"name": "A"}, {"name": "A"}]})", "two states are named 'A'"},
      {R"({"type": "Animator", "parameters": [{"name": "Walk", "type": "boolean"}]})", "one of bool, int, float, trigger"},
  };
  for (const Case& c : cases) {
    // The directory does not exist, so the template added below is the content being checked.
    ContentDB db("/nonexistent-data-dir");
    // Kept outside the try block: adding a template is expected to pass, and the mistake is to be
    // reported by Load().
    db.AddTemplate("Figure", figure(c.animator));
    try {
      db.Load();
      // Reached only when Load() accepts the mistake. It records a failure without stopping, so
      // the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.animator;
    } catch (const ContentError& e) {
      // Looks for a part of the message, so its wording may grow around it. The next check wants
      // the file named too, so that whoever edits the content knows where to look.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("templates/Figure.json"), std::string::npos) << e.what();
    }
  }
}
