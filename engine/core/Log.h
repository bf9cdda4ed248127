#pragma once
// Levelled logging for engine and game (spdlog). Debug lines carry no behaviour.
#include <spdlog/spdlog.h>

namespace tw::log {
using spdlog::debug;
using spdlog::error;
using spdlog::info;
using spdlog::trace;
using spdlog::warn;
}  // namespace tw::log
