/*
 * Moves an upright capsule in short sub-steps and pushes it out of the solids it meets. Move
 * advances a trial position, and Resolve corrects it after each sub-step and gathers the collision
 * flags. The transform is written once, after the last sub-step, because Resolve measures each
 * trial position from where the transform still stands.
 */
#include "engine/physics/CharacterMover.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace tw {

TW_REGISTER_COMPONENT(CharacterMover);

void CharacterMover::Reflect(Fields& f) {
  Collider::Reflect(f);
  f("radius", radius)("height", height)("slopeLimit", slopeLimit)("skinWidth", skinWidth);
  if (f.mode() == Fields::Mode::Find) {
    // Read-only state for scenarios and the inspector; writes to these copies are dropped.
    bool grounded = isGrounded();
    int flags = flags_;
    Vec3 v = velocity_;
    f("isGrounded", grounded)("collisionFlags", flags)("velocity", v);
  }
}

WorldShape CharacterMover::ComputeShape(const Mat4& m) const {
  // Always upright, whatever the object's rotation; scale stretches height and radius.
  float sx = glm::length(Vec3(m[0])), sy = glm::length(Vec3(m[1])), sz = glm::length(Vec3(m[2]));
  float r = std::abs(radius) * std::max(sx, sz);
  // Height includes the caps, so the radius comes off each half: height 2 and radius 0.5 at unit
  // scale leave a half segment of 0.5. A height under twice the radius gives a sphere.
  float halfSeg = std::max(0.0f, std::abs(height) * sy * 0.5f - r);
  Vec3 c = Vec3(m * Vec4(center, 1));
  return WorldShape::Capsule(c - Vec3(0, halfSeg, 0), c + Vec3(0, halfSeg, 0), r);
}

int CharacterMover::Move(const Vec3& delta) {
  GameObject* g = gameObject();
  if (!enabled() || !g || !g->activeInHierarchy()) return CollidedNone;
  Transform& t = g->transform();
  const Vec3 start = t.position();
  Vec3 pos = start;
  float len = glm::length(delta);
  Vec3 dir = len > 1e-9f ? delta / len : Vec3(0);
  // Short sub-steps so that a long move cannot jump over a thin wall.
  float stepLen = std::max(0.05f, std::abs(radius) * 0.5f);
  // Radius 0.5 makes stepLen 0.25, so a move of 1 unit takes 4 steps. A zero move still runs one
  // step, which resolves overlaps and refreshes the flags.
  int n = std::clamp(static_cast<int>(std::ceil(len / stepLen)), 1, 64);
  int flags = CollidedNone;
  for (int i = 0; i < n; ++i) {
    pos += delta / static_cast<float>(n);
    flags |= Resolve(pos, dir);
  }
  t.SetPosition(pos);
  flags_ = flags;
  velocity_ = Time::deltaTime > 0 ? (pos - start) / Time::deltaTime : Vec3(0);
  return flags;
}

int CharacterMover::Resolve(Vec3& pos, const Vec3& moveDir) {
  PhysicsWorld* pw = Physics::world();
  if (!pw) return CollidedNone;
  const Vec3 base = gameObject()->transform().position();
  const WorldShape shape = worldShape();
  const float cosSlope = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
  const float skin = std::max(0.0f, skinWidth);
  int flags = CollidedNone;
  // A push can drive the capsule into another solid, so the query repeats, up to 4 passes, until
  // one pushes nothing.
  for (int iter = 0; iter < 4; ++iter) {
    WorldShape cap = shape.Moved(pos - base);
    bool pushed = false;
    pw->ForEachSolid(cap.bounds().Expanded(skin), gameObject(), [&](Collider&, const WorldShape& s) {
      Contact ct;
      if (!CapsuleContact(cap.a, cap.b, cap.radius, s, skin, ct)) return;
      float ny = ct.normal.y;
      bool pressing = ct.depth > 0;
      if (ny >= cosSlope) {
        // A contact within the skin but not overlapping is ground only when the move does not
        // rise, so a jump leaves the ground at once.
        if (pressing || moveDir.y <= 0) flags |= CollidedBelow;
      } else if (ny <= -cosSlope) {
        if (pressing || moveDir.y > 0) flags |= CollidedAbove;
      } else if (pressing || glm::dot(ct.normal, moveDir) < -1e-3f) {
        flags |= CollidedSides;
      }
      if (pressing) {
        pos += ct.normal * ct.depth;
        // Later solids in this pass must see the corrected capsule, or they would push out an
        // overlap that is already gone.
        cap = shape.Moved(pos - base);
        pushed = true;
      }
    });
    if (!pushed) break;
  }
  return flags;
}

}  // namespace tw
