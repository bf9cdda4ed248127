/*
 * Circles the object by advancing one stored angle with scaled frame time and recomputing its pose
 * from that; startAngle is read only in Awake.
 */
#include "engine/render/components/OrbitMotion.h"

#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"

namespace tw {

TW_REGISTER_COMPONENT(OrbitMotion);

void OrbitMotion::Reflect(Fields& f) {
  f("centre", centre)("radius", radius)("height", height)("degreesPerSecond", degreesPerSecond);
  f("startAngle", startAngle)("lookHeight", lookHeight);
}

void OrbitMotion::Awake() {
  angle_ = startAngle;
  Place();
}

void OrbitMotion::Update() {
  // fmod keeps the sign, so a negative speed wraps within -360 to 0, for example -361 becomes -1.
  angle_ = std::fmod(angle_ + degreesPerSecond * Time::deltaTime, 360.0f);
  Place();
}

void OrbitMotion::Place() {
  float a = glm::radians(angle_);
  Vec3 p = centre + Vec3(std::cos(a) * radius, height, -std::sin(a) * radius);
  transform()->SetPosition(p);
  transform()->LookAt(centre + Vec3(0, lookHeight, 0));
}

}  // namespace tw
