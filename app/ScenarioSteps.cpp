// The steps of a scenario file (see docs/scenarios.md).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/Scenario.h"
#include "app/ScenarioRunner.h"
#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMesh.h"
#include "engine/prefs/Prefs.h"

namespace tw::app {

namespace {

// A value of the content format, or a step error with `expected`.
template <class T> T Value(const json& j, const char* expected) {
  T v{};
  ReadContext ctx;
  try {
    Codec<T>::Read(j, v, ctx);
  } catch (const ContentError&) {
    // The codec's own message is dropped for the caller's text, which shows the form the step
    // should have.
    throw StepError{expected};
  }
  return v;
}

// A number of seconds (or units) from 0 up to kMaxStepSeconds, checked before it becomes frames.
double Seconds(const json& v, const std::string& what) {
  // is_number comes first because get<double> throws a json exception on other types, and the
  // runner's checks here report StepError.
  if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > kMaxStepSeconds)
    throw StepError{what + ": expected a number from 0 to " + std::to_string(static_cast<long>(kMaxStepSeconds)) +
                    ", got " + Show(v)};
  return v.get<double>();
}

// A missing key gives `def` unchecked. A value that is present must pass the range of Seconds,
// even where it is a distance, such as the radius of walkTo.
double Num(const json& j, const char* key, double def) {
  auto it = j.find(key);
  return it == j.end() ? def : Seconds(*it, key);
}

// Drops the height, so that distances and directions are measured along the ground.
Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

}  // namespace

// The gate for steps that need a live game: after quit it throws instead of handing out a world
// that was shut down.
World& Runner::W() {
  if (!running_) throw StepError{"the game is not running (after quit: use restart)"};
  return session_->world();
}

// Rounds to whole frames and plays at least one: 0.5 seconds at 120 fps are 60 frames, and a wait
// of 0 still plays one.
void Runner::Frames(double seconds) {
  // Seconds are checked (at most kMaxStepSeconds) and fps too, so this stays far within an int.
  int n = std::max(1, static_cast<int>(std::lround(seconds * fps_)));
  for (int k = 0; k < n && running_; ++k) W().Frame(1.0f / static_cast<float>(fps_));
}

void Runner::Frame() { W().Frame(1.0f / static_cast<float>(fps_)); }

GameObject* Runner::Player() {
  GameObject* p = W().FindWithTag("Player");
  if (!p) throw StepError{"no object tagged Player to steer"};
  return p;
}

// Event counts, event arguments and log lines start again from here.
void Runner::StartCounting() {
  // Event counts keep growing, so the present ones are stored as the base to subtract, while
  // arguments and log lines are really cleared.
  paths_.eventBase = EventStats::Snapshot();
  ClearEventArguments();
  if (logs_) {
    logs_->Clear();
    // Clear empties the vectors without replacing them, so these pointers hold for as long as
    // logs_ keeps the same capture.
    paths_.warnings = &logs_->warnings();
    paths_.errors = &logs_->errors();
  }
}

// Hands over no world after quit instead of going through W(), which would throw; prefs can still
// be read then from the store that quit opened.
json Runner::Read(const std::string& path) { return ReadPath(running_ ? &W() : nullptr, path, paths_); }

void Runner::Step(const json& s) {
  if (!s.is_object() || s.empty()) throw StepError{"expected a step object, got " + Show(s)};
  const std::string kind = s.begin().key();
  // The step is chosen by the first branch below whose key is present, not by `kind`, which only
  // serves the error at the end. Other keys, such as "seconds", are parameters of that branch.
  auto has = [&](const char* k) { return s.contains(k); };
  if (has("prefs")) {
    const json& kv = s["prefs"];
    if (!kv.is_object()) throw StepError{"prefs: expected an object of key: value"};
    for (auto it = kv.begin(); it != kv.end(); ++it) WritePath(nullptr, "prefs:" + it.key(), *it);
    // Saved at once, because this step also works while no game runs, when no end-of-frame commit
    // would follow.
    Prefs::Save();
  } else if (has("wait")) {
    Frames(Seconds(s["wait"], "wait"));
  } else if (has("joystick")) {
    Input::HoldJoystick(Value<Vec2>(s["joystick"], "joystick: expected [x, y]"));
    Frames(Num(s, "seconds", 0.5));
    Input::HoldJoystick({0, 0});
    // The centred stick needs a frame of its own for the game to notice the release before the
    // next step.
    Frame();
  } else if (has("drag")) {
    // A finger: down at `from`, moved to `to`, held for `seconds`, lifted.
    const json& d = s["drag"];
    const char* expected = "drag: expected {\"from\": [x, y], \"to\": [x, y]} in screen pixels";
    if (!d.is_object() || !d.contains("from") || !d.contains("to")) throw StepError{expected};
    Vec2 from = Value<Vec2>(d["from"], expected), to = Value<Vec2>(d["to"], expected);
    Input::PointerDown(from);
    // The press gets its own frame, so the game sees the finger land at `from` before it moves.
    Frame();
    Input::PointerMove(to);
    Frames(Num(s, "seconds", 0.5));
    // With "hold": true the finger stays down for the steps that follow.
    if (!s.value("hold", false)) {
      Input::PointerUp(to);
      Frame();
    }
  } else if (has("walkTo")) {
    WalkTo(s);
  } else if (has("tap")) {
    Tap(s["tap"]);
  } else if (has("key")) {
    if (!s["key"].is_string()) throw StepError{"key: expected a key name"};
    std::string k = s["key"].get<std::string>();
    Input::KeyDown(k);
    // By default the key is down for exactly one frame: 1 / fps seconds times fps.
    Frames(Num(s, "seconds", 1.0 / fps_));
    Input::KeyUp(k);
    Frame();
  } else if (has("call")) {
    Call(s);
  } else if (has("raise")) {
    if (!s["raise"].is_string()) throw StepError{"raise: expected an event name"};
    RaiseEvent(W(), s["raise"].get<std::string>(), s.value("args", json::array()));
  } else if (has("set")) {
    const json& kv = s["set"];
    if (!kv.is_object()) throw StepError{"set: expected an object of path: value"};
    for (auto it = kv.begin(); it != kv.end(); ++it) WritePath(&W(), it.key(), *it);
  } else if (has("spawn")) {
    Spawn(s);
  } else if (has("pause")) {
    W().Pause(true);
    W().Focus(false);
  } else if (has("resume")) {
    // Undoes the pause step in reverse order: focus first, then the pause.
    W().Focus(true);
    W().Pause(false);
  } else if (has("quit")) {
    // Only the game ends here. The Session object stays, because its saveDir is read just below
    // and restart uses it again.
    session_->Shutdown();
    running_ = false;
    // Expectations after quit read the save as it was left on disk.
    closedSave_ = std::make_unique<PrefStore>(session_->saveDir());
    Prefs::SetStore(closedSave_.get());
  } else if (has("restart")) {
    if (running_) session_->Shutdown();
    if (closedSave_) {
      // Prefs must let go of the store before it is destroyed, or it would keep a dangling
      // pointer. Both happen before Restart starts the game on the save again.
      Prefs::SetStore(nullptr);
      closedSave_.reset();
    }
    session_->Restart();
    running_ = true;
  } else if (has("expect")) {
    Expect(s["expect"]);
  } else if (has("dump")) {
    Dump(s["dump"]);
  } else if (has("screenshot")) {
    if (!ScenarioHooks::screenshot) throw StepError{"screenshot: this build cannot draw"};
    if (!ScenarioHooks::screenshot(W(), s["screenshot"].get<std::string>()))
      throw StepError{"screenshot: could not write " + s["screenshot"].get<std::string>()};
  } else {
    // "kill" is listed although it has no branch here: Life handles it, as the step that ends a
    // life of the game.
    throw StepError{"unknown step '" + kind +
                    "' (prefs, wait, joystick, drag, walkTo, tap, key, call, raise, set, spawn, pause, resume, quit, "
                    "restart, kill, expect, dump, screenshot)"};
  }
}

// Steers the joystick towards the target: along the navigation mesh's path when the scene has a
// mesh and both ends are on it, else (or with "straight": true) in a straight line. With
// "each": true it walks to every object the path matches, the nearest first, until none is left
// (pieces scattered around the player); a target picked up on the way counts as reached, and
// the timeout covers the whole walk.
void Runner::WalkTo(const json& s) {
  if (!s["walkTo"].is_string()) throw StepError{"walkTo: expected an object path or selector"};
  std::string path = s["walkTo"].get<std::string>();
  double radius = Num(s, "radius", 1.0), timeout = Num(s, "timeout", 20.0);
  bool straight = s.value("straight", false), each = s.value("each", false);
  NavMeshSystem* nav = straight ? nullptr : W().GetSystem<NavMeshSystem>();
  // Without a usable mesh the walk falls back to straight lines.
  if (nav && !nav->EnsureBuilt()) nav = nullptr;
  // The timeout becomes a budget of loop turns: 20 seconds at 120 fps are 2400.
  int frames = static_cast<int>(timeout * fps_);
  // A held stick would carry over into the following steps, so the walk centres it before it
  // returns or gives up on the target.
  auto release = [&] { Input::HoldJoystick({0, 0}); };
  // References rather than plain pointers: one whose object is destroyed becomes null, so a new
  // object at the same address is not taken for one already reached.
  std::vector<ObjectRef<GameObject>> reached;
  auto nearest = [&]() -> GameObject* {
    std::vector<GameObject*> found;
    if (IsSelector(path)) {
      found = SelectAll(W(), path);
    } else if (GameObject* first = W().Find(path)) {
      // Every object of that name beside it.
      if (Transform* parent = first->transform().parent()) {
        for (int i = 0; i < parent->childCount(); ++i)
          if (GameObject* g = parent->GetChild(i)->gameObject(); g->name == first->name) found.push_back(g);
      } else {
        for (auto& r : W().scene().roots())
          if (r->name == first->name) found.push_back(r.get());
      }
    }
    GameObject* best = nullptr;
    float bestD = 0;
    Vec3 me = Player()->transform().position();
    for (GameObject* g : found) {
      // Objects queued for destruction can still be found, and a reached one may not be picked up
      // yet. Choosing either again would keep the walk on a target that is already done.
      if (g->destroyQueued() || std::any_of(reached.begin(), reached.end(), [g](auto& r) { return r.get() == g; })) continue;
      float d = glm::length(Flat(g->transform().position() - me));
      if (!best || d < bestD) best = g, bestD = d;
    }
    return best;
  };
  // With "each" nothing to walk to is no error: the reference is empty and the first turn of the
  // loop returns. Otherwise FindObject throws when nothing matches.
  ObjectRef<GameObject> ref(each ? nearest() : FindObject(W(), path, "walkTo"));
  std::vector<Vec3> corners;
  size_t corner = 0;
  Vec3 plannedFor(NAN);
  // About four plans a second, every 30 frames at 120 fps. The minimum of 1 keeps the modulo below
  // from dividing by zero when fps is under 4.
  int replanEvery = std::max(1, fps_ / 4);
  for (int k = 0; k < frames; ++k) {
    if (each && !ref) {
      // The last target was reached or has vanished, both of which count as done; with none left
      // the walk has succeeded.
      ref.reset(nearest());
      plannedFor = Vec3(NAN);
      if (!ref) {
        release();
        Frame();
        return;
      }
    }
    if (!ref) {
      release();
      throw StepError{"walkTo: '" + path + "' was destroyed on the way"};
    }
    Vec3 me = Player()->transform().position(), goal = ref->transform().position();
    Vec3 d = Flat(goal - me);
    if (glm::length(d) <= radius) {
      if (!each) {
        release();
        Frame();
        return;
      }
      // Reached: it is picked up within a few frames; walk on to the next meanwhile.
      reached.push_back(ref);
      // Emptying the reference makes the next turn choose a new target. This turn plays no frame
      // but still uses up one of the budget.
      ref.reset(nullptr);
      continue;
    }
    // Plan again now and then: the player slides along things, and the target may move.
    if (nav && (k % replanEvery == 0 || glm::length(Flat(goal - plannedFor)) > 0.5f)) {
      corners.clear();
      corner = 0;
      plannedFor = goal;
      Vec3 end;
      // The target may stand off the mesh, so a mesh point near it is looked for: within 3 units
      // for a radius of 1 or less, within 6 for a radius of 4.
      float reach = static_cast<float>(std::max(radius, 1.0)) + 2.0f;
      if (nav->SamplePosition(goal, reach, end) && nav->CalculatePath(me, end, corners) && !corners.empty()) {
        // The first corner is where the player stands.
        while (corner + 1 < corners.size() && glm::length(Flat(corners[corner] - me)) < 0.3f) ++corner;
      } else {
        // Empty corners are the sign for steering straight at the target until the next plan.
        corners.clear();
      }
    }
    if (!corners.empty()) {
      while (corner + 1 < corners.size() && glm::length(Flat(corners[corner] - me)) < 0.3f) ++corner;
      // Past the last corner the target itself is the aim (it may stand inside an obstacle).
      Vec3 aim = corner + 1 < corners.size() || glm::length(Flat(corners[corner] - me)) >= 0.3f ? corners[corner] : goal;
      d = Flat(aim - me);
      // Standing on the corner itself leaves no direction to steer in, so the target gives one.
      if (glm::length(d) < 1e-4f) d = Flat(goal - me);
    }
    // Joystick up walks world +x, joystick right walks world -z.
    Vec2 stick(-d.z, d.x);
    // A target at d = (3, 0, 0) gives the stick (0, 1), and one at (0, 0, -2) gives (1, 0).
    // Normalizing means full tilt at any distance; the test avoids dividing by a zero length.
    Input::HoldJoystick(glm::length(stick) > 1e-6f ? glm::normalize(stick) : Vec2(0, 0));
    Frame();
  }
  release();
  // The reference is empty if the budget ran out just after a target was reached; the distance is
  // then given as 0.
  Vec3 d = ref ? Flat(ref->transform().position() - Player()->transform().position()) : Vec3(0);
  char buf[96];
  std::snprintf(buf, sizeof buf, " within %g s (still %.2f units away)", timeout, glm::length(d));
  throw StepError{"walkTo: did not reach '" + path + "'" + buf};
}

void Runner::Tap(const json& t) {
  Vec2 p;
  if (t.is_string()) {
    GameObject* g = FindObject(W(), t.get<std::string>(), "tap");
    // An unset hook is tested before the call, since calling an empty std::function throws an
    // exception that is no StepError.
    if (!ScenarioHooks::uiElementCenter || !ScenarioHooks::uiElementCenter(W(), *g, p))
      throw StepError{"tap: '" + t.get<std::string>() + "' is not a UI element on screen"};
  } else if (t.is_object() && t.contains("screen")) {
    p = Value<Vec2>(t["screen"], "tap: expected {\"screen\": [x, y]}");
  } else if (t.is_object() && t.contains("world")) {
    Vec3 wp = Value<Vec3>(t["world"], "tap: expected {\"world\": [x, y, z]}");
    if (!ScenarioHooks::worldToScreen || !ScenarioHooks::worldToScreen(W(), wp, p))
      throw StepError{"tap: the world point is not on screen"};
  } else {
    throw StepError{"tap: expected a UI object path, {\"screen\": [x, y]} or {\"world\": [x, y, z]}"};
  }
  Input::PointerDown(p);
  // Press and release fall into separate frames, so the game sees the finger down before it is
  // lifted.
  Frame();
  Input::PointerUp(p);
  Frame();
}

void Runner::Call(const json& s) {
  if (!s["call"].is_string()) throw StepError{"call: expected \"Object/Path:Component.Method\""};
  std::string target = s["call"].get<std::string>(), objPath, compMethod;
  size_t dot = std::string::npos;
  // "Yard/Gate:Door.Open" gives the object "Yard/Gate", the component "Door" and the method
  // "Open". If either separator is missing, dot stays npos and one error covers both.
  if (SplitObjectAndField(target, objPath, compMethod)) dot = compMethod.rfind('.');
  if (dot == std::string::npos)
    throw StepError{"call: expected \"Object/Path:Component.Method\", got '" + target + "'"};
  std::string comp = compMethod.substr(0, dot), method = compMethod.substr(dot + 1);
  GameObject* g = FindObject(W(), objPath, "call");
  Component* c = g->GetComponentByTypeName(comp);
  if (!c) throw StepError{"call: object '" + objPath + "' has no component " + comp};
  MethodCall m = FindMethod(*c, method);
  if (!m) throw StepError{"call: " + comp + " has no method '" + method + "'"};
  json args = s.value("args", json::array());
  try {
    // Arguments that do not fit the method surface as a ContentError, which is turned into a step
    // error naming the target.
    m(args);
  } catch (const ContentError& e) {
    throw StepError{"call: " + target + ": " + e.what()};
  }
}

void Runner::Spawn(const json& s) {
  if (!s["spawn"].is_string()) throw StepError{"spawn: expected a template name"};
  std::string name = s["spawn"].get<std::string>();
  const Template* t = session_->content().FindTemplate(name);
  if (!t) throw StepError{"spawn: no template named '" + name + "'"};
  Vec3 at = s.contains("at") ? Value<Vec3>(s["at"], "spawn: expected \"at\": [x, y, z]") : Vec3(0);
  Quat rot = EulerDegrees(s.contains("rotation") ? Value<Vec3>(s["rotation"], "spawn: expected \"rotation\": [x, y, z]") : Vec3(0));
  Transform* parent = nullptr;
  if (s.contains("parent")) {
    if (!s["parent"].is_string()) throw StepError{"spawn: expected \"parent\": an object path or selector"};
    // FindObject throws when nothing matches, so its result can be dereferenced directly.
    parent = &FindObject(W(), s["parent"].get<std::string>(), "spawn")->transform();
  }
  GameObject* g = session_->content().Instantiate(W(), *t, &at, &rot, parent);
  if (s.contains("name")) {
    if (!s["name"].is_string()) throw StepError{"spawn: expected \"name\": a text"};
    // The new name lets later steps address this object by path.
    g->name = s["name"].get<std::string>();
  }
}

void Runner::Expect(const json& e) {
  if (!e.is_object()) throw StepError{"expect: expected an object of path: value"};
  for (auto it = e.begin(); it != e.end(); ++it) {
    json actual;
    try {
      actual = Read(it.key());
    } catch (const StepError& err) {
      throw StepError{"expect: " + err.message};
    }
    bool ok = false;
    try {
      ok = Matches(*it, actual);
    } catch (const json::exception&) {
      // A malformed matcher can make the json library throw; caught here, it fails as a step with
      // the path named.
      throw StepError{"expect " + it.key() + ": cannot use " + Show(*it) + " as an expected value"};
    }
    if (!ok) throw StepError{"expect " + it.key() + ": expected " + Show(*it) + ", actual " + Show(actual)};
  }
  // Reached only when every expectation held, so the next expect sees just the events and log
  // lines that come after this one.
  StartCounting();
}

void Runner::Dump(const json& paths) {
  if (!paths.is_array()) throw StepError{"dump: expected a list of paths"};
  json line = json::object();
  line["step"] = index_;
  for (auto& p : paths) {
    if (!p.is_string()) throw StepError{"dump: expected path strings"};
    try {
      // The json library writes NaN and infinities as null, so Printable turns them into strings
      // first. Unlike expect, a dump leaves the counting as it is.
      line[p.get<std::string>()] = Printable(Read(p.get<std::string>()));
    } catch (const StepError& err) {
      throw StepError{"dump: " + err.message};
    }
  }
  *out_ << line.dump() << "\n";
}

}  // namespace tw::app
