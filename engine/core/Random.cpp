/*
 * Draws repeatable random numbers, points and ids from 256 bits of state that a seed fills. They
 * all come down to NextU64, so each draw moves the stream on and the order of calls decides what
 * later callers get. The shared generators are pointers that fall back to fixed-seed ones when no
 * world has set its own.
 */
#include "engine/core/Random.h"

#include <cstdio>

namespace tw {

namespace {
// Spreads even a small seed such as 1 over all four state words, because xoshiro cannot leave an
// all-zero state.
uint64_t SplitMix(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
inline uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
Random gFallback(1);
Random* gGlobal = &gFallback;
Random gIdsFallback(2);
Random* gIds = &gIdsFallback;
}  // namespace

void Random::Seed(uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

// xoshiro256**: fast and identical on every platform, unlike std distributions.
uint64_t Random::NextU64() {
  uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

// The top 24 bits fit a float exactly, so the largest result is 1 - 2^-24 and never rounds up to
// 1.
float Random::Value() { return static_cast<float>(NextU64() >> 40) * (1.0f / 16777216.0f); }

int Random::Range(int minInclusive, int maxExclusive) {
  // An empty range takes no draw. Otherwise Range(3, 10) has span 7 and gives 3 to 9; 64-bit
  // arithmetic keeps the widest int range from overflowing.
  if (maxExclusive <= minInclusive) return minInclusive;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

float Random::Range(float min, float max) {
  double u = static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740991.0);  // [0,1]
  return static_cast<float>(min + (max - min) * u);
}

Vec3 Random::InsideUnitSphere() {
  for (;;) {
    Vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    // Points outside the ball are drawn again, not scaled in, which keeps the density even; the
    // number of draws therefore varies.
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

Vec3 Random::OnUnitSphere() {
  for (;;) {
    Vec3 v = InsideUnitSphere();
    float l = glm::length(v);
    if (l > 1e-4f) return v / l;
  }
}

Vec2 Random::InsideUnitCircle() {
  for (;;) {
    Vec2 v(Range(-1.f, 1.f), Range(-1.f, 1.f));
    if (glm::dot(v, v) <= 1.0f) return v;
  }
}

std::string Random::NewGuid() {
  uint64_t a = NextU64(), b = NextU64();
  a = (a & ~0xF000ull) | 0x4000ull;                             // version 4
  b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;      // variant
  char buf[40];
  std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFFF),
                static_cast<unsigned>(b >> 48), static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
  return buf;
}

int32_t Random::HashId(const std::string& guid) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : guid) h = (h ^ c) * 16777619u;
  return static_cast<int32_t>(h);
}

Random& Random::Global() { return *gGlobal; }
void Random::SetGlobal(Random* r) { gGlobal = r ? r : &gFallback; }
Random& Random::Ids() { return *gIds; }
void Random::SetIds(Random* r) { gIds = r ? r : &gIdsFallback; }

}  // namespace tw
