#pragma once
// The six-part limb rig the characters' poses share: each part is posed as a turn and a lift on
// top of the rest pose it had when the rig was captured.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace tw::game {

class LimbRig {
 public:
  // Remembers the rest pose of each part that is set.
  void Capture(ObjectRef<Transform>* const (&parts)[6]) {
    for (int i = 0; i < 6; ++i)
      if (Transform* t = parts[i]->get()) rest_[i] = {t->localRotation(), t->localPosition()};
  }
  // Poses part `i` (the index it had in Capture) turned by `eulerDeg` and lifted by `lift`. A part
  // whose turn is as it was posed last time (a held limb) is left alone.
  void Pose(ObjectRef<Transform>& part, int i, const Vec3& eulerDeg, const Vec3& lift = Vec3(0)) {
    Transform* t = part.get();
    if (!t) return;
    Rest& r = rest_[i];
    if (!r.posed || eulerDeg != r.turn || t->localRotation() != r.posedRotation) {
      t->SetLocalRotation(r.rotation * Turn(eulerDeg));
      r.posed = true;
      r.turn = eulerDeg;
      r.posedRotation = t->localRotation();
    }
    const Vec3 at = r.position + lift;
    if (t->localPosition() != at) t->SetLocalPosition(at);
  }

 private:
  // EulerDegrees without the turns about axes left at zero: the same rotation, and a posed limb
  // mostly turns about one or two axes.
  static Quat Turn(const Vec3& deg) {
    Quat q(1, 0, 0, 0);
    bool any = false;
    auto turn = [&](float d, const Vec3& axis) {
      if (d == 0) return;
      Quat r = glm::angleAxis(glm::radians(d), axis);
      q = any ? q * r : r;
      any = true;
    };
    turn(deg.y, Vec3(0, 1, 0));
    turn(deg.x, Vec3(1, 0, 0));
    turn(deg.z, Vec3(0, 0, 1));
    return q;
  }

  struct Rest {
    Quat rotation{1, 0, 0, 0};
    Vec3 position{0, 0, 0};
    // The last turn posed and the local rotation it gave.
    bool posed = false;
    Vec3 turn{0, 0, 0};
    Quat posedRotation{1, 0, 0, 0};
  };
  Rest rest_[6];
};

}  // namespace tw::game
