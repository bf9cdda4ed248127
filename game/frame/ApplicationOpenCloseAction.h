#pragma once
// The quit hook list: actions run, in the order added, each time the app loses focus.
#include <functional>
#include <vector>

namespace tw::game {

class ApplicationOpenCloseAction {
 public:
  static void Add(std::function<void()> action);
  // Runs every action once. An action that throws ends the pass; the error is logged.
  static void RunAll();
  // Empties the list (a world's end: the next run starts with none).
  static void Clear();
  static size_t Count();

 private:
  static std::vector<std::function<void()>>& Actions();
};

}  // namespace tw::game
