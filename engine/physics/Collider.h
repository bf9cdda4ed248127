#pragma once
// Colliders: box, sphere and capsule volumes that move with their object (world position,
// rotation and scale). A trigger collider reports overlaps (OnTriggerEnter/Stay/Exit) instead
// of blocking; a solid one blocks character movers. The object's layer is the collider's layer.
//
// Colliders are components, not behaviours, but they have an enabled flag of their own. It is
// authored and read as the field "enabled" like a behaviour's, and SetEnabled(false) takes the
// collider out of the world at once: its trigger pairs are forgotten without exit reports.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/physics/Geometry.h"

namespace tw {

class PhysicsWorld;

class Collider : public Component {
 public:
  ~Collider() override;

  bool isTrigger = false;
  Vec3 center{0, 0, 0};

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  // Enabled, on an active live object that is not about to be destroyed.
  bool participating() const;
  int layer() const;

  // The shape in world space (cached until the transform or the shape fields change).
  const WorldShape& worldShape() const;
  Aabb bounds() const { return worldShape().bounds(); }
  // Call after changing size, radius, height, centre or the trigger flag of a live collider from
  // code (changes by name through the field table are noticed on their own).
  void ShapeChanged();
  // Closest point of the volume to `p` (p itself when inside).
  Vec3 ClosestPoint(const Vec3& p) const { return worldShape().ClosestPoint(p); }

  void Reflect(Fields& f) override;

 protected:
  // The shape from the object's world matrix; called when the cache is stale.
  virtual WorldShape ComputeShape(const Mat4& localToWorld) const = 0;
  // A cheap fingerprint of the shape fields: a change invalidates the cache.
  virtual Vec4 ShapeKey() const = 0;
  // A collider that is its own moving body (the character mover).
  virtual bool isBody() const { return false; }
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyComponent() override;

 private:
  friend class PhysicsWorld;
  void Register();
  void Unregister();
  void Unwatch();

  bool enabled_ = true;
  PhysicsWorld* registry_ = nullptr;
  size_t registryIndex_ = 0;
  // Identity of one stretch of participation; 0 while out. A pair of ids is one trigger pair,
  // so a collider that leaves and comes back starts fresh pairs.
  uint64_t pairId_ = 0;

  mutable WorldShape shape_;
  mutable uint64_t shapeVersion_ = ~0ull;
  mutable Vec4 shapeKey_{0};
  mutable Vec3 shapeCenter_{0};
};

class BoxCollider final : public Collider {
  TW_COMPONENT(BoxCollider)
 public:
  Vec3 size{1, 1, 1};
  void Reflect(Fields& f) override;

 protected:
  WorldShape ComputeShape(const Mat4& m) const override;
  Vec4 ShapeKey() const override { return {size, 0}; }
};

class SphereCollider final : public Collider {
  TW_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  void Reflect(Fields& f) override;

 protected:
  WorldShape ComputeShape(const Mat4& m) const override;
  Vec4 ShapeKey() const override { return {radius, 0, 0, 0}; }
};

class CapsuleCollider final : public Collider {
  TW_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis of the capsule: 0 = x, 1 = y, 2 = z
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

 protected:
  WorldShape ComputeShape(const Mat4& m) const override;
  Vec4 ShapeKey() const override { return {radius, height, static_cast<float>(direction), 0}; }
};

// A capsule along one local axis, in world space (shared with the character mover).
WorldShape CapsuleShape(const Mat4& m, const Vec3& center, float radius, float height, int direction);

}  // namespace tw
