#pragma once
// A character mover: an upright solid capsule moved by Move(delta). It slides along solid
// colliders instead of stopping, pushes itself out of anything it starts inside, and reports
// what it touched (collision flags, isGrounded). It is its own moving body, so trigger zones
// report it. While disabled, Move does nothing and the capsule leaves the world like any
// disabled collider.
#include "engine/physics/Collider.h"

namespace tw {

enum CollisionFlags : int { CollidedNone = 0, CollidedSides = 1, CollidedAbove = 2, CollidedBelow = 4 };

class CharacterMover final : public Collider {
  TW_COMPONENT(CharacterMover)
 public:
  CharacterMover() { center = Vec3(0, 1, 0); }

  float radius = 0.5f;
  float height = 2.0f;      // end to end, caps included
  float slopeLimit = 45;    // degrees: steeper contacts count as sides, flatter ones as ground
  float skinWidth = 0.02f;  // contacts this close count as touching

  // Moves by `delta` (world units), sliding along solid colliders. Returns the collision flags.
  int Move(const Vec3& delta);

  bool isGrounded() const { return (flags_ & CollidedBelow) != 0; }
  int collisionFlags() const { return flags_; }
  // Actual travel of the last Move divided by the frame time.
  const Vec3& velocity() const { return velocity_; }

  void Reflect(Fields& f) override;

 protected:
  WorldShape ComputeShape(const Mat4& m) const override;
  Vec4 ShapeKey() const override { return {radius, height, 0, 0}; }
  bool isBody() const override { return true; }

 private:
  int Resolve(Vec3& pos, const Vec3& moveDir);

  int flags_ = CollidedNone;
  Vec3 velocity_{0};
};

}  // namespace tw
