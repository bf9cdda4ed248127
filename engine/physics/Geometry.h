#pragma once
// Shape maths of the physics layer: world shapes of colliders, overlap tests, ray tests and the
// push-out a capsule needs to leave another shape. Every collider reduces to one of two shapes:
// a capsule (a sphere is a capsule whose segment is a point) or an oriented box.
#include "engine/core/Math.h"

namespace tw {

struct Aabb {
  Vec3 min{0};
  Vec3 max{0};
  bool Overlaps(const Aabb& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
           min.z <= o.max.z && max.z >= o.min.z;
  }
  Aabb Expanded(float by) const { return {min - Vec3(by), max + Vec3(by)}; }
  Aabb Union(const Aabb& o) const { return {glm::min(min, o.min), glm::max(max, o.max)}; }
  Aabb Moved(const Vec3& d) const { return {min + d, max + d}; }
};

struct WorldShape {
  enum class Kind { Capsule, Box };
  Kind kind = Kind::Capsule;
  // Capsule: segment a..b and radius.
  Vec3 a{0}, b{0};
  float radius = 0;
  // Box: centre, unit axes and half extents along them.
  Vec3 center{0};
  Vec3 axis[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 half{0};

  static WorldShape Sphere(const Vec3& c, float r) { return Capsule(c, c, r); }
  static WorldShape Capsule(const Vec3& a, const Vec3& b, float r);
  static WorldShape Box(const Vec3& c, const Vec3 axes[3], const Vec3& half);

  Aabb bounds() const;
  WorldShape Moved(const Vec3& d) const;
  // Smallest half thickness: the step length at which sampling a sweep cannot skip it.
  float thickness() const;
  Vec3 ClosestPoint(const Vec3& p) const;
};

// Closest points between segments p1q1 and p2q2.
void ClosestSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2);
Vec3 ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p);

bool Overlap(const WorldShape& s, const WorldShape& t);

// Whether `s`, moved by any part of `travel`, surely stays apart from `t`: false when they may
// meet (or the shapes are not of a kind it can tell). For a sphere against a sphere or a box,
// whose moved centres lie along one segment; margins cover rounding, so that sampled moves
// that this rules out never overlap.
bool SweepSurelyApart(const WorldShape& s, const Vec3& travel, const WorldShape& t);

// Whether `s` and `t`, which have just moved by `sTravel` and `tTravel` in this step, met at any
// point of it: where they are now, or at samples of their relative travel finer than either is thick.
bool OverlapDuringStep(const WorldShape& s, const Vec3& sTravel, const WorldShape& t, const Vec3& tTravel);

// A ray (unit direction) entering the shape at distance `t` (>= 0) with surface normal `n`.
// A ray that starts inside a shape does not hit it.
bool RayShape(const Vec3& origin, const Vec3& dir, const WorldShape& s, float& t, Vec3& n);

// Contact of the capsule a..b (radius r) with `other` when their surfaces are closer than
// `margin`: `depth` is how far the capsule must move along `normal` (unit, pointing away from
// `other`) to stop overlapping; negative while they are apart by less than the margin.
struct Contact {
  Vec3 normal{0, 1, 0};
  float depth = 0;
};
bool CapsuleContact(const Vec3& a, const Vec3& b, float r, const WorldShape& other, float margin, Contact& out);

}  // namespace tw
