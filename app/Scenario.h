#pragma once
// Scenario files: scripted, deterministic headless sessions that check what the game did.
// The format is documented in docs/scenarios.md.
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/App.h"
#include "engine/core/Math.h"

namespace tw {
class World;
class GameObject;
}

namespace tw::app {

// Exit codes: 0 every expectation held; 1 a failed expectation or a bad step; 2 a bad file.
int RunScenarioFile(const Options& o, std::ostream& out, std::ostream& err);

// What a scenario file says about its run, checked before anything runs.
inline constexpr int kMinFps = 1, kMaxFps = 1000;
// The longest wait, timeout or hold a step may ask for, in seconds (about eleven days).
inline constexpr double kMaxStepSeconds = 1'000'000;
struct ScenarioHeader {
  std::string scene = "MainScene";
  std::optional<uint64_t> seed;
  std::optional<int> fps;
  bool dev = false;
};
// Reads the file's scene, seed, fps and dev and checks that its steps are a list of step objects.
// False with `problem` naming the file, the JSON path and what was expected.
bool ReadScenarioHeader(const nlohmann::json& file, const std::string& fileName, ScenarioHeader& h,
                        std::string& problem);

// Hooks the screen layers fill in: where a UI element or a world point is on the screen,
// and writing the last frame to a PNG. Unset hooks make the steps that need them fail clearly.
struct ScenarioHooks {
  static inline std::function<bool(World&, GameObject&, Vec2&)> uiElementCenter;
  static inline std::function<bool(World&, const Vec3&, Vec2&)> worldToScreen;
  static inline std::function<bool(World&, const std::string&)> screenshot;
};

// Reads a path of the scenario language ("prefs:KEY", "field:Obj/Path:Component.field",
// "count:TEMPLATE", "events:Name") in the running world. Returns false with `error` set when the
// path does not name anything.
bool ReadScenarioPath(World* w, const std::string& path, nlohmann::json& out, std::string& error);

}  // namespace tw::app
