#pragma once
// A ballistic body: velocity and world gravity, integrated at every fixed step. It does not
// bounce off anything; its colliders (on its object and children) take part in trigger pairs,
// and the path it travelled in a step is swept, so a fast projectile is reported by a trigger it
// passed through between two steps. A kinematic body does not integrate: something else moves
// it (a navigation agent), but it still counts as a moving body for triggers.
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw {

class PhysicsWorld;

class RigidBody final : public Component {
  TW_COMPONENT(RigidBody)
 public:
  ~RigidBody() override;

  Vec3 velocity{0, 0, 0};
  bool useGravity = true;
  bool isKinematic = false;

  void Reflect(Fields& f) override;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyComponent() override;

 private:
  friend class PhysicsWorld;
  bool active() const;
  // Advances one step; returns the distance travelled.
  Vec3 Integrate(float dt, const Vec3& gravity);
  void Unregister();

  PhysicsWorld* registry_ = nullptr;
  size_t registryIndex_ = 0;
};

}  // namespace tw
