/*
 * Keeps one process-wide list of callbacks and runs a snapshot of it in order. A callback that
 * throws is logged and ends that pass.
 */
#include "game/frame/ApplicationOpenCloseAction.h"

#include <exception>

#include "engine/core/Log.h"

namespace tw::game {

// The local static is built on first use, so hooks may be added even during static initialisation.
std::vector<std::function<void()>>& ApplicationOpenCloseAction::Actions() {
  static std::vector<std::function<void()>> actions;
  return actions;
}

void ApplicationOpenCloseAction::Add(std::function<void()> action) {
  // An empty function is dropped here, since calling it would throw in RunAll and cut the pass
  // short.
  if (action) Actions().push_back(std::move(action));
}

void ApplicationOpenCloseAction::RunAll() {
  // A copy: an action may add others, which run from the next pass on.
  auto actions = Actions();
  for (auto& a : actions) {
    try {
      a();
    } catch (const std::exception& e) {
      log::error("quit hook failed: {}", e.what());
      return;
    } catch (...) {
      log::error("quit hook failed");
      return;
    }
  }
}

void ApplicationOpenCloseAction::Clear() { Actions().clear(); }

size_t ApplicationOpenCloseAction::Count() { return Actions().size(); }

}  // namespace tw::game
