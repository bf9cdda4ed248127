#pragma once
// Entry points that take arbitrary bytes as one of the game's inputs. libFuzzer drives them
// (scripts/fuzz); the test run replays every input kept under tests/fuzz/<target>/.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tw::fuzz {

struct Target {
  const char* name;
  void (*run)(const uint8_t* data, size_t size);
};

std::span<const Target> Targets();
const Target* FindTarget(const char* name);

}  // namespace tw::fuzz
