#pragma once
// How often each game event was raised: the scenario runner's `events:` paths read this.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tw {

class EventStats {
 public:
  static void Count(const char* name);
  static int64_t Get(std::string_view name);
  static void Reset();
  // Every count so far, for "raised since then" questions.
  static std::map<std::string, int64_t, std::less<>> Snapshot();
};

}  // namespace tw
