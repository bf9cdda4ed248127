#pragma once
// Vector maths shared by engine and game: glm with a few game-facing helpers.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>
#include <cmath>

namespace tw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// World axes. Joystick up walks +x, joystick right walks -z (see the camera rig).
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
  Vec4 vec() const { return {r, g, b, a}; }
};

inline Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Rotation from Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
inline Quat EulerDegrees(const Vec3& deg) {
  Vec3 r = glm::radians(deg);
  return glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
         glm::angleAxis(r.z, Vec3(0, 0, 1));
}

// Euler angles in degrees (0..360) of a rotation, the inverse of EulerDegrees.
Vec3 ToEulerDegrees(const Quat& q);

// Rotation that looks along `forward` (+z of the object) with `up` as near up as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);

inline float Distance(const Vec3& a, const Vec3& b) { return glm::length(a - b); }

// Distance from `p` to the segment from `a` to `b`.
inline float SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  float t = len2 > 1e-12f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}

inline Vec3 MoveTowards(const Vec3& cur, const Vec3& target, float maxDelta) {
  Vec3 d = target - cur;
  float len = glm::length(d);
  if (len <= maxDelta || len == 0.0f) return target;
  return cur + d / len * maxDelta;
}

inline float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace tw
