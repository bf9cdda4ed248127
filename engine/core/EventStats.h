#pragma once
// How often each named event was raised in this run; the scenario runner reads these.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tw {

class EventStats {
 public:
  static void Count(const char* name);
  // The counter of a name, stable for the whole run (Reset zeroes counters, never drops them).
  static int64_t* Slot(const char* name);
  static int64_t Get(std::string_view name);
  static void Reset();
  // Every count so far, for "raised since then" questions.
  static std::map<std::string, int64_t, std::less<>> Snapshot();
};

}  // namespace tw
