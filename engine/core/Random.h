#pragma once
// The game's seeded random generators: one for every random choice, and a separate stream for the
// ids and GUIDs that objects take when they are created, so that objects added to a scene (or
// kept hidden) do not shift the draws of the others. A headless run with the same seed repeats
// exactly.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace tw {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint64_t NextU64();
  // [0, 1)
  float Value();
  // Integer in [minInclusive, maxExclusive); returns min when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Float in [min, max].
  float Range(float min, float max);
  Vec3 InsideUnitSphere();
  Vec3 OnUnitSphere();
  Vec2 InsideUnitCircle();
  // A GUID string "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" and its 32-bit hash id.
  std::string NewGuid();
  static int32_t HashId(const std::string& guid);

  // The generator of the running world.
  static Random& Global();
  static void SetGlobal(Random* r);
  // The running world's stream of creation ids.
  static Random& Ids();
  static void SetIds(Random* r);
  // A fresh 32-bit id from the id stream (the hash of a new GUID).
  static int32_t NewId() { return HashId(Ids().NewGuid()); }

 private:
  uint64_t s_[4];
};

}  // namespace tw
