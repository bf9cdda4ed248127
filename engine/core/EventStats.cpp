#include "engine/core/EventStats.h"

#include <map>
#include <string>

namespace tw {

namespace {
std::map<std::string, int64_t, std::less<>>& Counts() {
  static std::map<std::string, int64_t, std::less<>> m;
  return m;
}
}  // namespace

void EventStats::Count(const char* name) { ++Counts()[name]; }

int64_t EventStats::Get(std::string_view name) {
  auto it = Counts().find(name);
  return it == Counts().end() ? 0 : it->second;
}

void EventStats::Reset() { Counts().clear(); }

std::map<std::string, int64_t, std::less<>> EventStats::Snapshot() { return Counts(); }

}  // namespace tw
