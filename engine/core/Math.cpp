/*
 * Converts rotations to Euler degrees and builds them from a view direction. Both fall back to a
 * fixed choice where the answer is not unique.
 */
#include "engine/core/Math.h"

namespace tw {

Vec3 ToEulerDegrees(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Inverse of Ry * Rx * Rz.
  float sinx = 2.0f * (q.w * q.x - q.y * q.z);
  sinx = glm::clamp(sinx, -1.0f, 1.0f);
  float x = std::asin(sinx);
  float y, z;
  if (std::fabs(sinx) < 0.9999f) {
    y = std::atan2(2.0f * (q.x * q.z + q.w * q.y), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    z = std::atan2(2.0f * (q.x * q.y + q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z));
  } else {
    // Near x = 90 or 270 degrees y and z turn about the same axis, so z is taken as 0 and y
    // carries the whole turn.
    y = std::atan2(-2.0f * (q.x * q.z - q.w * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));
    z = 0.0f;
  }
  Vec3 deg = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i) {
    while (deg[i] < 0) deg[i] += 360.0f;
    while (deg[i] >= 360.0f) deg[i] -= 360.0f;
  }
  return deg;
}

Quat LookRotation(const Vec3& forwardIn, const Vec3& upIn) {
  float len = glm::length(forwardIn);
  if (len < 1e-6f) return Quat(1, 0, 0, 0);
  Vec3 f = forwardIn / len;
  Vec3 up = upIn;
  // The cross product below would vanish if up ran along f, so another axis stands in.
  if (std::fabs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = std::fabs(f.z) < 0.9f ? Vec3(0, 0, 1) : Vec3(1, 0, 0);
  Vec3 r = glm::normalize(glm::cross(up, f));
  Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

}  // namespace tw
