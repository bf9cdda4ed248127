// The scenario reader and runner as a fuzz target: it needs the whole program, so it lives apart
// from the engine's targets.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/Scenario.h"
#include "app/ScenarioInternal.h"
#include "engine/content/Fields.h"
#include "engine/prefs/PrefsSystem.h"
#include "tests/fuzz/FuzzTargets.h"

namespace tw::fuzz {
namespace {

namespace fs = std::filesystem;

// Every text in a scenario step, tried as the selector or path it may be.
void TryStrings(World& w, const Json& j, int depth) {
  if (depth > kJsonMaxDepth) return;
  if (j.is_string()) {
    const std::string& text = j.get_ref<const std::string&>();
    try {
      if (app::IsSelector(text)) (void)app::SelectAll(w, text);
      else if (text.find(':') != std::string::npos) (void)app::ReadPath(&w, text, app::PathContext{});
    } catch (const app::StepError&) {
    }
    return;
  }
  if (j.is_structured())
    for (auto& e : j) TryStrings(w, e, depth + 1);
  if (j.is_object())
    for (auto it = j.begin(); it != j.end(); ++it) TryStrings(w, Json(it.key()), depth + 1);
}

// Bounds on one input's run: a few simulated seconds in all, on the small fixture scene.
constexpr size_t kMaxSteps = 24;
constexpr double kStepSeconds = 0.25;
constexpr int kMaxFps = 60;

// The steps made cheap to run: long waits, holds and timeouts cut short, a kill (a process of
// its own) played as a restart, the scene always the fixture. Values of the wrong kind stay, so
// the runner's refusals are fuzzed too.
void Bound(Json& file) {
  file["scene"] = (fs::path(TW_SOURCE_DIR) / "tests" / "fixtures" / "ScenarioFixture.json").string();
  if (auto it = file.find("fps"); it != file.end() && it->is_number() && it->get<double>() > kMaxFps) *it = kMaxFps;
  Json& steps = file["steps"];
  if (steps.size() > kMaxSteps) steps.erase(steps.begin() + kMaxSteps, steps.end());
  for (Json& s : steps) {
    if (!s.is_object()) continue;
    if (s.contains("kill")) s = Json{{"restart", true}};
    for (const char* key : {"wait", "seconds", "timeout"}) {
      auto it = s.find(key);
      if (it != s.end() && it->is_number() && it->get<double>() > kStepSeconds) *it = kStepSeconds;
    }
    if (s.contains("walkTo") && !s.contains("timeout")) s["timeout"] = kStepSeconds;
    if ((s.contains("joystick") || s.contains("drag")) && !s.contains("seconds")) s["seconds"] = kStepSeconds;
    s.erase("screenshot");
    if (s.empty()) s = Json{{"wait", 0}};
  }
}

// Runs the scenario file `text` as `timberwatch scenario` does, its output thrown away.
void RunFile(const std::string& text) {
  static const fs::path file = fs::temp_directory_path() / ("tw-fuzz-scenario-" + std::to_string(::getpid()) + ".json");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
  }
  app::Options o;
  o.scenarioFile = file.string();
  o.logLevel = "off";
  std::ostringstream out, err;
  (void)app::RunScenarioFile(o, out, err);
  std::error_code ec;
  fs::remove(file, ec);
}

// The input as a scenario file: parsed and checked as the runner does, each text in its steps
// read as a selector or path in a small world, then its steps run (bounded) on the fixture scene.
// An input that is not a scenario goes to the runner as it stands, to be refused.
void Scenario(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Json file;
  std::string problem;
  app::ScenarioHeader header;
  if (!ParseJson(bytes, file, problem, true) || !app::ReadScenarioHeader(file, "fuzz.json", header, problem)) {
    RunFile(std::string(bytes));
    return;
  }
  {
    World w;
    w.AddSystem<PrefsSystem>("");
    Island(w);
    TryStrings(w, file["steps"], 0);
  }
  Bound(file);
  RunFile(file.dump());
}

[[maybe_unused]] const bool registered = RegisterTarget({"scenario", Scenario});

}  // namespace
}  // namespace tw::fuzz
