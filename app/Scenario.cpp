#include "app/Scenario.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/Session.h"
#include "engine/content/Fields.h"
#include "engine/core/EventStats.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/UI.h"

namespace tw::app {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct StepError {
  std::string message;
};

std::string Brief(const json& j) {
  std::string s = j.dump();
  return s.size() > 200 ? s.substr(0, 197) + "..." : s;
}

void CountTemplate(const GameObject& g, const std::string& name, int64_t& n) {
  if (g.templateName == name && !g.destroyQueued()) ++n;
  for (auto& ch : g.children()) CountTemplate(*ch, name, n);
}

bool ReadTransform(const Transform& t, const std::string& field, json& out) {
  WriteContext w;
  if (field == "position") out = Codec<Vec3>::Write(t.position(), w);
  else if (field == "localPosition") out = Codec<Vec3>::Write(t.localPosition(), w);
  else if (field == "rotation" || field == "eulerAngles") out = Codec<Vec3>::Write(t.eulerAngles(), w);
  else if (field == "localScale" || field == "scale") out = Codec<Vec3>::Write(t.localScale(), w);
  else if (field == "position.x") out = t.position().x;
  else if (field == "position.y") out = t.position().y;
  else if (field == "position.z") out = t.position().z;
  else return false;
  return true;
}

}  // namespace

bool ReadScenarioPath(World* w, const std::string& path, json& out, std::string& error) {
  size_t colon = path.find(':');
  if (colon == std::string::npos) {
    error = "unknown path '" + path + "' (expected prefs:, field:, count: or events:)";
    return false;
  }
  std::string kind = path.substr(0, colon), rest = path.substr(colon + 1);
  if (kind == "prefs") {
    if (!Prefs::HasKey(rest)) {
      out = nullptr;
      return true;
    }
    // The store is typed; report the value as stored.
    std::string s = Prefs::GetString(rest, "\x01");
    if (s != "\x01") {
      out = s;
    } else {
      int i = Prefs::GetInt(rest, INT32_MIN);
      float f = Prefs::GetFloat(rest, NAN);
      if (i != INT32_MIN)
        out = i;
      else
        out = f;
    }
    return true;
  }
  if (kind == "events") {
    out = EventStats::Get(rest);
    return true;
  }
  if (!w) {
    error = "no running game (after quit) to read '" + path + "'";
    return false;
  }
  if (kind == "count") {
    int64_t n = 0;
    for (auto& r : w->scene().roots()) CountTemplate(*r, rest, n);
    out = n;
    return true;
  }
  if (kind == "field") {
    size_t c2 = rest.rfind(':');
    if (c2 == std::string::npos) {
      error = "expected field:Object/Path:Component.field in '" + path + "'";
      return false;
    }
    std::string objPath = rest.substr(0, c2), compField = rest.substr(c2 + 1);
    size_t dot = compField.find('.');
    std::string comp = compField.substr(0, dot);
    std::string field = dot == std::string::npos ? "" : compField.substr(dot + 1);
    GameObject* g = w->Find(objPath);
    if (!g) {
      error = "no object at '" + objPath + "'";
      return false;
    }
    if (comp == "GameObject") {
      if (field == "active" || field == "activeSelf") out = g->activeSelf();
      else if (field == "activeInHierarchy") out = g->activeInHierarchy();
      else if (field == "name") out = g->name;
      else if (field == "tag") out = g->tag;
      else {
        error = "GameObject has no field '" + field + "' (active, activeInHierarchy, name, tag)";
        return false;
      }
      return true;
    }
    if (comp == "Transform") {
      if (ReadTransform(g->transform(), field, out)) return true;
      error = "Transform has no field '" + field + "' (position, localPosition, rotation, scale)";
      return false;
    }
    Component* c = g->GetComponentByTypeName(comp);
    if (!c) {
      error = "object '" + objPath + "' has no component " + comp;
      return false;
    }
    if (field == "enabled") {
      auto* b = dynamic_cast<Behaviour*>(c);
      out = b ? b->enabled() : true;
      return true;
    }
    if (!ReadField(*c, field, out)) {
      error = comp + " has no field '" + field + "'";
      return false;
    }
    return true;
  }
  error = "unknown path kind '" + kind + "' in '" + path + "' (expected prefs, field, count or events)";
  return false;
}

namespace {

// Expected forms: a literal (numbers within 1e-4), or {"near": v, "within": t}, {"min": a, "max": b},
// {"not": v}. Lists compare element by element.
bool Matches(const json& expected, const json& actual) {
  if (expected.is_object()) {
    if (expected.contains("not")) return !Matches(expected["not"], actual);
    if (expected.contains("near")) {
      double tol = expected.value("within", 1e-4);
      const json& v = expected["near"];
      if (v.is_array()) {
        if (!actual.is_array() || actual.size() != v.size()) return false;
        for (size_t i = 0; i < v.size(); ++i)
          if (!actual[i].is_number() || std::fabs(actual[i].get<double>() - v[i].get<double>()) > tol) return false;
        return true;
      }
      return actual.is_number() && std::fabs(actual.get<double>() - v.get<double>()) <= tol;
    }
    if (expected.contains("min") || expected.contains("max")) {
      if (!actual.is_number()) return false;
      double a = actual.get<double>();
      if (expected.contains("min") && a < expected["min"].get<double>()) return false;
      if (expected.contains("max") && a > expected["max"].get<double>()) return false;
      return true;
    }
    return expected == actual;
  }
  if (expected.is_number() && actual.is_number())
    return std::fabs(expected.get<double>() - actual.get<double>()) <= 1e-4;
  if (expected.is_array() && actual.is_array()) {
    if (expected.size() != actual.size()) return false;
    for (size_t i = 0; i < expected.size(); ++i)
      if (!Matches(expected[i], actual[i])) return false;
    return true;
  }
  return expected == actual;
}

class Runner {
 public:
  Runner(const Options& o, std::ostream& out, std::ostream& err) : opts_(o), out_(out), err_(err) {}

  int Run() {
    json file;
    try {
      file = ReadJsonFile(opts_.scenarioFile);
    } catch (const ContentError& e) {
      err_ << "scenario: " << e.what() << "\n";
      return 2;
    }
    if (!file.is_object() || !file.contains("steps") || !file["steps"].is_array()) {
      err_ << "scenario: " << opts_.scenarioFile << ": expected an object with a \"steps\" list\n";
      return 2;
    }
    std::string scene = !opts_.scene.empty() ? opts_.scene : file.value("scene", std::string("MainScene"));
    Options o = opts_;
    if (file.contains("seed") && opts_.seed == 1) o.seed = file["seed"].get<uint64_t>();
    if (file.contains("fps")) o.fps = file["fps"].get<int>();
    if (file.value("dev", false)) o.dev = true;
    fps_ = o.fps > 0 ? o.fps : 120;
    std::string tempDir;
    if (o.saveDir.empty()) {
      char tmpl[] = "/tmp/timberwatch-scenario-XXXXXX";
      if (char* d = mkdtemp(tmpl)) tempDir = o.saveDir = d;
    }
    int code = 0;
    try {
      session_ = std::make_unique<Session>(o);
      const json& steps = file["steps"];
      // Leading prefs steps are written into the store before the scene loads.
      size_t i = 0;
      session_->Prepare();
      for (; i < steps.size() && steps[i].is_object() && steps[i].contains("prefs"); ++i) {
        index_ = i;
        Step(steps[i]);
      }
      session_->Start(scene);
      running_ = true;
      for (; i < steps.size(); ++i) {
        index_ = i;
        Step(steps[i]);
      }
      if (running_ && !opts_.screenshot.empty() && !WriteScreenshot(session_->world(), opts_.screenshot))
        throw StepError{"could not write the screenshot " + opts_.screenshot};
      if (running_) session_->Shutdown();
      out_ << "scenario " << fs::path(opts_.scenarioFile).filename().string() << ": " << steps.size()
           << " steps passed\n";
    } catch (const StepError& e) {
      err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": " << e.message << "\n";
      code = 1;
    } catch (const ContentError& e) {
      err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": content error: " << e.what() << "\n";
      code = 1;
    }
    session_.reset();
    if (closedSave_) {
      Prefs::SetStore(nullptr);
      closedSave_.reset();
    }
    if (!tempDir.empty()) {
      std::error_code ec;
      fs::remove_all(tempDir, ec);
    }
    return code;
  }

 private:
  World& W() {
    if (!running_) throw StepError{"the game is not running (after quit: use restart)"};
    return session_->world();
  }

  void Frames(double seconds) {
    int n = std::max(1, static_cast<int>(std::lround(seconds * fps_)));
    for (int k = 0; k < n && running_; ++k) W().Frame(1.0f / static_cast<float>(fps_));
  }
  void Frame() { W().Frame(1.0f / static_cast<float>(fps_)); }

  // A value of the content format, or a step error with `expected`.
  template <class T> static T Value(const json& j, const char* expected) {
    T v{};
    ReadContext ctx;
    try {
      Codec<T>::Read(j, v, ctx);
    } catch (const ContentError&) {
      throw StepError{expected};
    }
    return v;
  }

  static double Num(const json& j, const char* key, double def) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<double>() : def;
  }

  GameObject* Player() {
    GameObject* p = W().FindWithTag("Player");
    if (!p) throw StepError{"no object tagged Player to steer"};
    return p;
  }

  void Step(const json& s) {
    if (!s.is_object() || s.empty()) throw StepError{"expected a step object, got " + Brief(s)};
    const std::string kind = s.begin().key();
    auto has = [&](const char* k) { return s.contains(k); };
    if (has("prefs")) {
      const json& kv = s["prefs"];
      if (!kv.is_object()) throw StepError{"prefs: expected an object of key: value"};
      for (auto it = kv.begin(); it != kv.end(); ++it) {
        if (it->is_number_integer()) Prefs::SetInt(it.key(), it->get<int>());
        else if (it->is_number()) Prefs::SetFloat(it.key(), it->get<float>());
        else if (it->is_string()) Prefs::SetString(it.key(), it->get<std::string>());
        else if (it->is_boolean()) Prefs::SetInt(it.key(), it->get<bool>() ? 1 : 0);
        else if (it->is_null()) Prefs::DeleteKey(it.key());
        else Prefs::SetString(it.key(), it->dump());  // a JSON list value
      }
      Prefs::Save();
    } else if (has("wait")) {
      if (!s["wait"].is_number()) throw StepError{"wait: expected seconds"};
      Frames(s["wait"].get<double>());
    } else if (has("joystick")) {
      Input::HoldJoystick(Value<Vec2>(s["joystick"], "joystick: expected [x, y]"));
      Frames(Num(s, "seconds", 0.5));
      Input::HoldJoystick({0, 0});
      Frame();
    } else if (has("drag")) {
      // A finger: down at `from`, moved to `to`, held for `seconds`, lifted.
      const json& d = s["drag"];
      const char* expected = "drag: expected {\"from\": [x, y], \"to\": [x, y]} in screen pixels";
      if (!d.is_object() || !d.contains("from") || !d.contains("to")) throw StepError{expected};
      Vec2 from = Value<Vec2>(d["from"], expected), to = Value<Vec2>(d["to"], expected);
      Input::PointerDown(from);
      Frame();
      Input::PointerMove(to);
      Frames(Num(s, "seconds", 0.5));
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
      Frames(Num(s, "seconds", 1.0 / fps_));
      Input::KeyUp(k);
      Frame();
    } else if (has("call")) {
      Call(s);
    } else if (has("pause")) {
      W().Pause(true);
      W().Focus(false);
    } else if (has("resume")) {
      W().Focus(true);
      W().Pause(false);
    } else if (has("quit")) {
      session_->Shutdown();
      running_ = false;
      // Expectations after quit read the save as it was left on disk.
      closedSave_ = std::make_unique<PrefStore>(session_->saveDir());
      Prefs::SetStore(closedSave_.get());
    } else if (has("restart")) {
      if (running_) session_->Shutdown();
      if (closedSave_) {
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
      throw StepError{"unknown step '" + kind +
                      "' (prefs, wait, joystick, drag, walkTo, tap, key, call, pause, resume, quit, restart, expect, "
                      "dump, screenshot)"};
    }
  }

  void WalkTo(const json& s) {
    if (!s["walkTo"].is_string()) throw StepError{"walkTo: expected an object path"};
    std::string path = s["walkTo"].get<std::string>();
    double radius = Num(s, "radius", 1.0), timeout = Num(s, "timeout", 20.0);
    GameObject* target = W().Find(path);
    if (!target) throw StepError{"walkTo: no object at '" + path + "'"};
    ObjectRef<GameObject> ref(target);
    int frames = static_cast<int>(timeout * fps_);
    for (int k = 0; k < frames; ++k) {
      if (!ref) throw StepError{"walkTo: '" + path + "' was destroyed on the way"};
      Vec3 d = ref->transform().position() - Player()->transform().position();
      d.y = 0;
      if (glm::length(d) <= radius) {
        Input::HoldJoystick({0, 0});
        Frame();
        return;
      }
      // Joystick up walks world +x, joystick right walks world -z.
      Vec2 stick(-d.z, d.x);
      Input::HoldJoystick(glm::normalize(stick));
      Frame();
    }
    Input::HoldJoystick({0, 0});
    Vec3 d = ref->transform().position() - Player()->transform().position();
    d.y = 0;
    throw StepError{"walkTo: did not reach '" + path + "' within " + std::to_string(timeout) +
                    " s (still " + std::to_string(glm::length(d)) + " units away)"};
  }

  void Tap(const json& t) {
    Vec2 p;
    if (t.is_string()) {
      GameObject* g = W().Find(t.get<std::string>());
      if (!g) throw StepError{"tap: no object at '" + t.get<std::string>() + "'"};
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
    Frame();
    Input::PointerUp(p);
    Frame();
  }

  void Call(const json& s) {
    if (!s["call"].is_string()) throw StepError{"call: expected \"Object/Path:Component.Method\""};
    std::string target = s["call"].get<std::string>();
    size_t colon = target.rfind(':'), dot = target.rfind('.');
    if (colon == std::string::npos || dot == std::string::npos || dot < colon)
      throw StepError{"call: expected \"Object/Path:Component.Method\", got '" + target + "'"};
    std::string objPath = target.substr(0, colon), comp = target.substr(colon + 1, dot - colon - 1),
                method = target.substr(dot + 1);
    GameObject* g = W().Find(objPath);
    if (!g) throw StepError{"call: no object at '" + objPath + "'"};
    Component* c = g->GetComponentByTypeName(comp);
    if (!c) throw StepError{"call: object '" + objPath + "' has no component " + comp};
    MethodCall m = FindMethod(*c, method);
    if (!m) throw StepError{"call: " + comp + " has no method '" + method + "'"};
    json args = s.value("args", json::array());
    try {
      m(args);
    } catch (const ContentError& e) {
      throw StepError{"call: " + target + ": " + e.what()};
    }
  }

  void Expect(const json& e) {
    if (!e.is_object()) throw StepError{"expect: expected an object of path: value"};
    for (auto it = e.begin(); it != e.end(); ++it) {
      json actual;
      std::string error;
      if (!ReadScenarioPath(running_ ? &W() : nullptr, it.key(), actual, error)) throw StepError{"expect: " + error};
      if (it.key().rfind("events:", 0) == 0) {
        auto b = eventBase_.find(it.key().substr(7));
        actual = actual.get<int64_t>() - (b == eventBase_.end() ? 0 : b->second);
      }
      if (!Matches(*it, actual))
        throw StepError{"expect " + it.key() + ": expected " + Brief(*it) + ", actual " + Brief(actual)};
    }
    // Event counts start again from here.
    eventBase_ = EventStats::Snapshot();
  }

  void Dump(const json& paths) {
    if (!paths.is_array()) throw StepError{"dump: expected a list of paths"};
    json line = json::object();
    line["step"] = index_;
    for (auto& p : paths) {
      if (!p.is_string()) throw StepError{"dump: expected path strings"};
      json v;
      std::string error;
      if (!ReadScenarioPath(running_ ? &W() : nullptr, p.get<std::string>(), v, error))
        throw StepError{"dump: " + error};
      line[p.get<std::string>()] = v;
    }
    out_ << line.dump() << "\n";
  }

  Options opts_;
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<PrefStore> closedSave_;
  bool running_ = false;
  size_t index_ = 0;
  int fps_ = 120;
  std::map<std::string, int64_t, std::less<>> eventBase_;
};

}  // namespace

static void InstallHooks() {
  if (!ScenarioHooks::screenshot) ScenarioHooks::screenshot = [](World& w, const std::string& p) { return WriteScreenshot(w, p); };
  if (!ScenarioHooks::uiElementCenter)
    ScenarioHooks::uiElementCenter = [](World&, GameObject& g, Vec2& out) {
      auto* rt = g.GetComponent<RectTransform>();
      if (!rt || !rt->laidOut || !g.activeInHierarchy()) return false;
      out = rt->screenRect.center();
      return true;
    };
  if (!ScenarioHooks::worldToScreen)
    ScenarioHooks::worldToScreen = [](World& w, const Vec3& p, Vec2& out) {
      Camera* cam = Camera::Main(w);
      if (!cam) return false;
      Vec2 screen = Input::ScreenSize();
      Vec3 s = cam->WorldToScreenPoint(p, screen);
      out = Vec2(s.x, s.y);
      return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y;
    };
}

int RunScenarioFile(const Options& o, std::ostream& out, std::ostream& err) {
  InstallHooks();
  EventStats::Reset();
  Input::Reset();
  Runner r(o, out, err);
  return r.Run();
}

int RunScenario(const Options& o) { return RunScenarioFile(o, std::cout, std::cerr); }

}  // namespace tw::app
