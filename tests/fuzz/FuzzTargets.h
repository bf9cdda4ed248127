#pragma once
// Entry points that take arbitrary bytes as one of the game's inputs. libFuzzer drives them
// (scripts/fuzz); the test run replays every input kept under tests/fuzz/<target>/.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tw {
class World;
}

namespace tw::fuzz {

struct Target {
  const char* name;
  void (*run)(const uint8_t* data, size_t size);
};

std::span<const Target> Targets();
const Target* FindTarget(const char* name);
// Adds a target defined in another file (one that needs more than the engine).
bool RegisterTarget(Target t);

// A world with a few objects for saved references and paths to find.
void Island(World& w);

}  // namespace tw::fuzz
