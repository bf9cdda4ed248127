#pragma once
// Pieces of the scenario runner shared by its files: object lookup by path or selector, reading
// and writing paths, matching expected values, the event table and the captured log.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/World.h"

namespace tw {
class Asset;
class ContentDB;
}

namespace tw::app {

using nlohmann::json;

// Any mistake in a step: the runner reports it with the step's index.
struct StepError {
  std::string message;
};

// ---- objects (ScenarioSelectors.cpp)

// An object path ("Island/Forest/Tree1") or a selector ("#StoneArea[stoneType=wood]#1").
bool IsSelector(const std::string& text);
// The object named by a path or selector; throws StepError naming it when nothing matches.
GameObject* FindObject(World& w, const std::string& pathOrSelector, const char* step);
// Every live (not destroyed) object a selector matches, in scene order; the index suffix, if
// any, keeps only that match.
std::vector<GameObject*> SelectAll(World& w, const std::string& selector);

// ---- paths (ScenarioPaths.cpp)

// What the runner adds to the world when reading paths: counts since the last expect, the
// event arguments and log lines gathered since then.
struct PathContext {
  std::map<std::string, int64_t, std::less<>> eventBase;
  const std::vector<std::string>* warnings = nullptr;
  const std::vector<std::string>* errors = nullptr;
};

// Reads a path; throws StepError with a message naming the path when it names nothing.
json ReadPath(World* w, const std::string& path, const PathContext& ctx);
// Writes a value at a path (field:, asset:, prefs:); throws StepError.
void WritePath(World* w, const std::string& path, const json& value);
// A component's or an asset's value at a dotted path; references to data assets are followed.
bool ReadComponentPath(Component& c, const std::string& path, json& out);
bool ReadAssetPath(Asset& a, const std::string& path, json& out);
// "Component.field" (or GameObject.x, Transform.x) on an object; throws StepError.
json ReadOnObject(GameObject& g, const std::string& objText, const std::string& compField);
// Splits "Object/Path:Component.field" at the last ':' outside brackets (selectors may hold ':').
bool SplitObjectAndField(const std::string& text, std::string& object, std::string& compField);

// ---- matching (ScenarioMatch.cpp)

// True when `actual` is what `expected` describes (a literal or a matcher object).
bool Matches(const json& expected, const json& actual);
// A short text of a value for messages; NaN and infinities spelled out.
std::string Show(const json& j);
// The value with NaN and infinities as the strings "NaN", "inf", "-inf" (JSON has no spelling).
json Printable(const json& j);

// ---- events (ScenarioEvents.cpp)

// Starts recording the arguments of every raise of every event (until StopEventRecording).
void StartEventRecording();
void StopEventRecording();
// Forgets recorded arguments (each expect starts afresh).
void ClearEventArguments();
// True when `name` is an event of the table (by raise method name, or its On... field).
bool KnownEvent(const std::string& name);
// The name raise counts are kept under (the raise method's) for any accepted spelling.
std::string CanonicalEventName(const std::string& name);
// The recorded arguments of every raise of the event since the last clear; each a JSON list.
const std::vector<json>& EventArguments(const std::string& name);
int EventArity(const std::string& name);
// Raises an event by name with arguments written as in content; throws StepError.
void RaiseEvent(World& w, const std::string& name, const json& args);

// ---- log (ScenarioLog.cpp)

// Keeps warn and error lines while it lives; the stderr output keeps its own level.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  void Clear();
  const std::vector<std::string>& warnings() const;
  const std::vector<std::string>& errors() const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tw::app
