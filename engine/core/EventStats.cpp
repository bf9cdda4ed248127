/*
 * Counts events by name in one map shared by all the functions here. Slot creates an entry on
 * first use and nothing erases one, so a caller may keep the pointer.
 */
#include "engine/core/EventStats.h"

#include <functional>
#include <unordered_map>

namespace tw {

namespace {
// The transparent hash and equality let find take a string_view without building a string.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>>& Counts() {
  static std::unordered_map<std::string, int64_t, NameHash, std::equal_to<>> counts;
  return counts;
}
}  // namespace

void EventStats::Count(const char* name) { ++*Slot(name); }

int64_t* EventStats::Slot(const char* name) {
  auto& m = Counts();
  std::string_view key(name);
  if (auto it = m.find(key); it != m.end()) return &it->second;
  // Rehashing an unordered_map doesn't move its elements, so this address survives later
  // insertions.
  return &m.emplace(std::string(key), 0).first->second;
}

int64_t EventStats::Get(std::string_view name) {
  auto& m = Counts();
  auto it = m.find(name);
  return it == m.end() ? 0 : it->second;
}

void EventStats::Reset() {
  for (auto& [name, count] : Counts()) count = 0;
}

std::map<std::string, int64_t, std::less<>> EventStats::Snapshot() {
  return {Counts().begin(), Counts().end()};
}

}  // namespace tw
