// The scenario reader as a fuzz target: it needs the whole program, so it lives apart from the
// engine's targets.
#include <string>
#include <string_view>

#include "app/Scenario.h"
#include "app/ScenarioInternal.h"
#include "engine/content/Fields.h"
#include "engine/prefs/PrefsSystem.h"
#include "tests/fuzz/FuzzTargets.h"

namespace tw::fuzz {
namespace {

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

// The input as a scenario file: parsed and checked as the runner does before it starts a game,
// and each text in its steps read as a selector or path in a small world.
void Scenario(const uint8_t* data, size_t size) {
  Json file;
  std::string problem;
  if (!ParseJson(std::string_view(reinterpret_cast<const char*>(data), size), file, problem, true)) return;
  app::ScenarioHeader header;
  if (!app::ReadScenarioHeader(file, "fuzz.json", header, problem)) return;
  World w;
  w.AddSystem<PrefsSystem>("");
  Island(w);
  TryStrings(w, file["steps"], 0);
}

[[maybe_unused]] const bool registered = RegisterTarget({"scenario", Scenario});

}  // namespace
}  // namespace tw::fuzz
