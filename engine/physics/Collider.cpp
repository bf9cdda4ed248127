/*
 * Turns box, sphere and capsule settings plus the object's transform into world-space shapes, and
 * ties each collider's place in the PhysicsWorld to its component's life. Activation adds the
 * collider; deactivation, component destruction and the destructor take it out. Shapes are
 * computed on demand by worldShape and cached, while setters and reflection mark the registry
 * dirty.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/content/Asset.h"
#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace tw {

TW_REGISTER_COMPONENT(BoxCollider);
TW_REGISTER_COMPONENT(SphereCollider);
TW_REGISTER_COMPONENT(CapsuleCollider);

namespace {

Vec3 Column(const Mat4& m, int i) { return Vec3(m[i]); }

float SafeLength(const Vec3& v) { return glm::length(v); }

// A column scaled to zero has no direction and dividing by its length would give NaN, so unit axis
// i stands in: a zero column 1 gives (0, 1, 0).
Vec3 SafeAxis(const Vec3& v, int i) {
  float len = glm::length(v);
  if (len > 1e-9f) return v / len;
  Vec3 e(0);
  e[i] = 1;
  return e;
}

}  // namespace

Collider::~Collider() { Unregister(); }

void Collider::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  pairId_ = 0;
  if (registry_) registry_->MarkDirty();
}

// Disabling leaves a collider registered, so being in the registry does not mean it takes part;
// this test decides that.
bool Collider::participating() const {
  const GameObject* g = gameObject();
  return enabled_ && g && g->live() && g->activeInHierarchy() && !g->destroyQueued();
}

int Collider::layer() const { return gameObject()->layer; }

const WorldShape& Collider::worldShape() const {
  const Transform& t = gameObject()->transform();
  Vec4 key = ShapeKey();
  // Comparing the key and center as well as the transform version catches fields written directly,
  // without a ShapeChanged call.
  if (shapeVersion_ != t.version() || key != shapeKey_ || center != shapeCenter_) {
    const Mat4& m = t.localToWorld();
    shape_ = ComputeShape(m);
    shapeVersion_ = t.version();
    shapeKey_ = key;
    shapeCenter_ = center;
  }
  return shape_;
}

void Collider::Reflect(Fields& f) {
  // Routed through SetEnabled so that a change by name takes the collider out properly.
  bool on = enabled_;
  f("isTrigger", isTrigger)("center", center)("enabled", on);
  if (on != enabled_) SetEnabled(on);
  if (registry_) registry_->MarkDirty();  // a shape field may have changed by name
}

void Collider::ShapeChanged() {
  shapeVersion_ = ~0ull;
  if (registry_) registry_->MarkDirty();
}

void Collider::OnActivate() { Register(); }

void Collider::OnDeactivate() {
  pairId_ = 0;
  // Unwatch tests registry_, so it runs while the collider is still registered.
  Unwatch();
  Unregister();
}

void Collider::OnDestroyComponent() {
  pairId_ = 0;
  Unwatch();
  Unregister();
}

void Collider::Unwatch() {
  // Its moves no longer concern the grid; a collider that shares the transform is watched again
  // by the rebuild that leaving sets off.
  if (registry_ && gameObject()) gameObject()->transform().SetWatched(false);
}

void Collider::Register() {
  if (registry_) return;
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  if (auto* pw = w->GetSystem<PhysicsWorld>()) pw->Add(this);
}

void Collider::Unregister() {
  if (registry_) registry_->Remove(this);
}

void BoxCollider::Reflect(Fields& f) {
  Collider::Reflect(f);
  f("size", size);
}

WorldShape BoxCollider::ComputeShape(const Mat4& m) const {
  Vec3 axes[3];
  Vec3 half;
  for (int i = 0; i < 3; ++i) {
    Vec3 c = Column(m, i);
    axes[i] = SafeAxis(c, i);
    // The axes are unit length, so the scale goes into the half extents: size 2 under scale 3
    // gives 3. A negative size counts as positive.
    half[i] = std::abs(size[i]) * 0.5f * SafeLength(c);
  }
  return WorldShape::Box(Vec3(m * Vec4(center, 1)), axes, half);
}

void SphereCollider::Reflect(Fields& f) {
  Collider::Reflect(f);
  f("radius", radius);
}

WorldShape SphereCollider::ComputeShape(const Mat4& m) const {
  // The largest axis scale wins, so the shape stays a sphere: radius 0.5 under scale (1, 2, 3)
  // gives 1.5.
  float s = std::max({SafeLength(Column(m, 0)), SafeLength(Column(m, 1)), SafeLength(Column(m, 2))});
  return WorldShape::Sphere(Vec3(m * Vec4(center, 1)), std::abs(radius) * s);
}

WorldShape CapsuleShape(const Mat4& m, const Vec3& center, float radius, float height, int direction) {
  // Keeps the column index valid even for a direction that Validate reports as an error; 5 acts as
  // z.
  int d = std::clamp(direction, 0, 2);
  Vec3 col = Column(m, d);
  float along = SafeLength(col);
  float across = 0;
  for (int i = 0; i < 3; ++i)
    if (i != d) across = std::max(across, SafeLength(Column(m, i)));
  float r = std::abs(radius) * across;
  // Height includes the caps: unscaled, height 2 and radius 0.5 leave 0.5 each side of the center.
  // A height below twice the radius clamps to 0, which makes a sphere of radius r.
  float halfSeg = std::max(0.0f, std::abs(height) * along * 0.5f - r);
  Vec3 c = Vec3(m * Vec4(center, 1));
  Vec3 axis = SafeAxis(col, d);
  return WorldShape::Capsule(c - axis * halfSeg, c + axis * halfSeg, r);
}

void CapsuleCollider::Reflect(Fields& f) {
  Collider::Reflect(f);
  f("radius", radius)("height", height)("direction", direction);
}

void CapsuleCollider::Validate(ContentIssues& issues) const {
  if (direction < 0 || direction > 2)
    issues.Error("CapsuleCollider.direction", "expected 0 (x), 1 (y) or 2 (z), got " + std::to_string(direction));
}

WorldShape CapsuleCollider::ComputeShape(const Mat4& m) const {
  return CapsuleShape(m, center, radius, height, direction);
}

}  // namespace tw
