#pragma once
// Levelled logging for engine and game (spdlog). Debug lines carry no behaviour.
#include <spdlog/spdlog.h>

#include <string>
#include <string_view>

namespace tw::log {
using spdlog::debug;
using spdlog::error;
using spdlog::info;
using spdlog::trace;
using spdlog::warn;

// A key or value as a log line shows it: anything longer than `max` bytes is cut, with its size
// (a saved key or text can be megabytes).
inline std::string Cut(std::string_view s, size_t max = 120) {
  if (s.size() <= max) return std::string(s);
  return std::string(s.substr(0, max)) + "... (" + std::to_string(s.size()) + " bytes)";
}
}  // namespace tw::log
