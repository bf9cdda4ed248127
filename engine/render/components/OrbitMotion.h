#pragma once
// Circles its object slowly around a point, looking at it: a camera showing a place off by
// itself (a title screen's backdrop, a showcase).
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw {

class OrbitMotion final : public Behaviour {
  TW_COMPONENT(OrbitMotion)
 public:
  Vec3 centre{0, 0, 0};
  float radius = 40;
  float height = 25;
  float degreesPerSecond = 4;  // positive turns anticlockwise seen from above
  float startAngle = 180;      // degrees about y from +x
  float lookHeight = 0;        // the looked-at point sits this far above the centre

  float angle() const { return angle_; }

  void Reflect(Fields& f) override;
  void Awake() override;
  void Update() override;
  // Places the object at the current angle.
  void Place();

 private:
  float angle_ = 0;
};

}  // namespace tw
