/*
 * Answers geometric questions about world shapes that are either capsules or oriented boxes:
 * whether two overlap or met while moving, where a ray enters, and how far a capsule must move to
 * get free. Box questions are solved in the box's own frame, where the box is a plain range on
 * each axis; capsule questions go through closest points on segments. A mixed pair first tries a
 * cheap test on the segment's ends and falls back to a numeric search. The swept test samples the
 * plain overlap test along the relative path. Nothing here keeps state between calls.
 */
#include "engine/physics/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tw {

namespace {

// Where this is compared with a squared length, it makes a segment shorter than about 0.0003 count
// as a point.
constexpr float kEps = 1e-7f;

float Dot(const Vec3& a, const Vec3& b) { return glm::dot(a, b); }

// The three dot products undo the box's rotation only because the axes are unit length and
// perpendicular; FromLocal relies on the same to be the inverse.
Vec3 ToLocal(const WorldShape& box, const Vec3& p) {
  Vec3 d = p - box.center;
  return {Dot(d, box.axis[0]), Dot(d, box.axis[1]), Dot(d, box.axis[2])};
}

Vec3 FromLocal(const WorldShape& box, const Vec3& l) {
  return box.center + box.axis[0] * l.x + box.axis[1] * l.y + box.axis[2] * l.z;
}

Vec3 ClampLocal(const WorldShape& box, const Vec3& l) { return glm::clamp(l, -box.half, box.half); }

// Zero for a point inside or on the box, since clamping then changes nothing.
float DistSqPointBox(const WorldShape& box, const Vec3& p) {
  Vec3 l = ToLocal(box, p);
  Vec3 d = l - ClampLocal(box, l);
  return Dot(d, d);
}

// Parameter on a..b closest to the box. The squared distance is convex along the segment, so
// a golden-section search finds its minimum.
float SegmentBoxParam(const WorldShape& box, const Vec3& a, const Vec3& b) {
  if (glm::length2(b - a) < kEps) return 0;
  auto f = [&](float t) { return DistSqPointBox(box, a + (b - a) * t); };
  // With this ratio one of the two probes lands where the next round needs it, so each round costs
  // one new evaluation. From probes 0.382 and 0.618, keeping the lower part makes 0.382 the new
  // upper probe and 0.236 the new lower one.
  const float g = 0.6180339887f;
  float lo = 0, hi = 1;
  float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  float f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < 30; ++i) {  // brackets the minimum to 1e-6 of the segment
    if (f1 <= f2) {
      hi = x2;
      x2 = x1;
      f2 = f1;
      x1 = hi - g * (hi - lo);
      f1 = f(x1);
    } else {
      lo = x1;
      x1 = x2;
      f1 = f2;
      x2 = lo + g * (hi - lo);
      f2 = f(x2);
    }
  }
  float t = (lo + hi) * 0.5f;
  // The ends are candidates too (flat minima at an end).
  float best = f(t);
  if (float e = f(0); e < best) best = e, t = 0;
  if (float e = f(1); e < best) t = 1;
  return t;
}

// Most capsule-box tests are settled without the search, with the answer the search gives: the
// search never ends above the squared distance of either end, and the squared distance along
// the segment, being convex, lies above the tangents at both ends.
enum class Shortcut { Touch, Apart, Search };
// Touch needs only one end within the radius. Apart needs a lower bound on the squared distance
// that clears the radius by a margin; whatever lies between is left to the search.
Shortcut CapsuleBoxShortcut(const WorldShape& box, const Vec3& a, const Vec3& b, float r) {
  Vec3 ab = b - a;
  if (glm::length2(ab) < kEps) return Shortcut::Search;
  Vec3 pb = a + ab * 1.0f;  // the end as the search evaluates it
  Vec3 la = ToLocal(box, a), lb = ToLocal(box, pb);
  Vec3 ea = la - ClampLocal(box, la), eb = lb - ClampLocal(box, lb);
  float fa = Dot(ea, ea), fb = Dot(eb, eb), r2 = r * r;
  if (fa <= r2 || fb <= r2) return Shortcut::Touch;
  Vec3 d = lb - la;
  float ga = 2 * Dot(d, ea), gb = 2 * Dot(d, eb);  // slopes at the ends
  float low;
  // A convex function that does not fall at the start never drops below its start value, so that
  // end is the minimum; the next branch is the mirror case at the other end.
  if (ga >= 0) {
    low = fa;
  } else if (gb <= 0) {
    low = fb;
  } else {
    // The minimum lies between the ends, so the bound is the height where the two tangents cross.
    // With fa = fb = 4 and slopes -4 and 4, t is 0.5 and low is 2. The divisor is negative here,
    // never zero.
    float t = std::clamp((fb - fa - gb) / (ga - gb), 0.0f, 1.0f);
    low = fa + ga * t;
  }
  // A margin for rounding, which grows with the distance from the origin.
  float far = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(box.center.x),
                        std::fabs(box.center.y), std::fabs(box.center.z), glm::length(ab)});
  if (low > r2 + 1e-3f * (r2 + 1) + 1e-5f * far * (r + 1)) return Shortcut::Apart;
  return Shortcut::Search;
}

// Two boxes are apart exactly when some axis separates their projections, and the 15 candidates
// are the three face normals of each box and the nine cross products of their edges. Touching
// boxes count as overlapping.
bool BoxBox(const WorldShape& A, const WorldShape& B) {
  // Separating axis test of two oriented boxes.
  float R[3][3], AbsR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Dot(A.axis[i], B.axis[j]);
      // For nearly parallel edges the cross product is close to zero and both sides of the test
      // are mostly rounding; this small addition keeps such an axis from reporting a gap that is
      // not there.
      AbsR[i][j] = std::fabs(R[i][j]) + 1e-6f;
    }
  Vec3 d = B.center - A.center;
  float t[3] = {Dot(d, A.axis[0]), Dot(d, A.axis[1]), Dot(d, A.axis[2])};
  const Vec3& a = A.half;
  const Vec3& b = B.half;
  for (int i = 0; i < 3; ++i) {
    float ra = a[i], rb = b[0] * AbsR[i][0] + b[1] * AbsR[i][1] + b[2] * AbsR[i][2];
    if (std::fabs(t[i]) > ra + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    float ra = a[0] * AbsR[0][j] + a[1] * AbsR[1][j] + a[2] * AbsR[2][j], rb = b[j];
    if (std::fabs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) > ra + rb) return false;
  }
  // The cross products are not normalised: the distance and both radii carry the same length
  // factor, so the comparison still holds.
  for (int i = 0; i < 3; ++i) {
    int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      float ra = a[i1] * AbsR[i2][j] + a[i2] * AbsR[i1][j];
      float rb = b[j1] * AbsR[i][j2] + b[j2] * AbsR[i][j1];
      float dist = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (dist > ra + rb) return false;
    }
  }
  return true;
}

// Solves t*t + 2*b*t + cc = 0 for the nearer root, which needs `d` to be of unit length. From 5
// units away, aimed at the centre of a sphere of radius 1: b = -5, cc = 24, disc = 1, so t = 4. A
// positive b means the ray is heading away.
bool RaySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float& t) {
  Vec3 m = o - c;
  float b = Dot(m, d);
  float cc = Dot(m, m) - r * r;
  if (cc <= 0) return false;  // starts inside
  float disc = b * b - cc;
  if (b > 0 || disc < 0) return false;
  t = -b - std::sqrt(disc);
  return t >= 0;
}

}  // namespace

WorldShape WorldShape::Capsule(const Vec3& a, const Vec3& b, float r) {
  WorldShape s;
  s.kind = Kind::Capsule;
  s.a = a;
  s.b = b;
  s.radius = std::max(0.0f, r);
  s.center = (a + b) * 0.5f;
  return s;
}

// The half extents must not be negative, or the clamp in ClampLocal would get its limits the wrong
// way round. The axes are taken as given, so the caller supplies unit ones.
WorldShape WorldShape::Box(const Vec3& c, const Vec3 axes[3], const Vec3& half) {
  WorldShape s;
  s.kind = Kind::Box;
  s.center = c;
  for (int i = 0; i < 3; ++i) s.axis[i] = axes[i];
  s.half = glm::abs(half);
  return s;
}

Aabb WorldShape::bounds() const {
  if (kind == Kind::Capsule) {
    Vec3 r(radius);
    return {glm::min(a, b) - r, glm::max(a, b) + r};
  }
  // Each half edge adds its absolute share to each world axis. A box with halves 1 and 1 turned by
  // 45 degrees reaches 0.707 + 0.707 = 1.414 along both axes of that plane.
  Vec3 e = glm::abs(axis[0]) * half.x + glm::abs(axis[1]) * half.y + glm::abs(axis[2]) * half.z;
  return {center - e, center + e};
}

// Shifts the fields of both kinds, so no case is needed and the unused ones do no harm.
WorldShape WorldShape::Moved(const Vec3& d) const {
  WorldShape s = *this;
  s.a += d;
  s.b += d;
  s.center += d;
  return s;
}

float WorldShape::thickness() const {
  if (kind == Kind::Capsule) return radius;
  return std::min({half.x, half.y, half.z});
}

Vec3 WorldShape::ClosestPoint(const Vec3& p) const {
  if (kind == Kind::Box) return FromLocal(*this, ClampLocal(*this, ToLocal(*this, p)));
  Vec3 c = ClosestPointOnSegment(a, b, p);
  Vec3 d = p - c;
  float len = glm::length(d);
  // Also catches a point lying on the segment itself, where the division below would be by zero.
  if (len <= radius) return p;
  return c + d * (radius / len);
}

Vec3 ClosestPointOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  Vec3 ab = b - a;
  float l2 = Dot(ab, ab);
  if (l2 < kEps) return a;
  float t = std::clamp(Dot(p - a, ab) / l2, 0.0f, 1.0f);
  return a + ab * t;
}

void ClosestSegmentSegment(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
  Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  float a = Dot(d1, d1), e = Dot(d2, d2), f = Dot(d2, r);
  float s = 0, t = 0;
  // Segments that are really points are split off first, because the divisions further down use
  // the squared lengths a and e.
  if (a < kEps && e < kEps) {
    c1 = p1;
    c2 = p2;
    return;
  }
  if (a < kEps) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    float c = Dot(d1, r);
    if (e < kEps) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      float b = Dot(d1, d2);
      float denom = a * e - b * b;
      // denom shrinks to zero as the segments become parallel. Many pairs are then equally close,
      // so s starts at 0 and the next line finds the t that fits it.
      s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // Once t is clamped to an end, the earlier s no longer fits and is solved again for that
      // end. For (0,0,0)-(4,0,0) and (6,1,0)-(6,3,0), t comes out as -0.5 and becomes 0, s = 24/16
      // is clamped to 1, and the closest points are (4,0,0) and (6,1,0).
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  c1 = p1 + d1 * s;
  c2 = p2 + d2 * t;
}

bool Overlap(const WorldShape& s, const WorldShape& t) {
  using K = WorldShape::Kind;
  if (s.kind == K::Capsule && t.kind == K::Capsule) {
    Vec3 c1, c2;
    ClosestSegmentSegment(s.a, s.b, t.a, t.b, c1, c2);
    float r = s.radius + t.radius;
    return glm::length2(c1 - c2) <= r * r;
  }
  if (s.kind == K::Box && t.kind == K::Box) return BoxBox(s, t);
  // The kinds differ from here on, so exactly one of the two is the capsule.
  const WorldShape& cap = s.kind == K::Capsule ? s : t;
  const WorldShape& box = s.kind == K::Capsule ? t : s;
  switch (CapsuleBoxShortcut(box, cap.a, cap.b, cap.radius)) {
    case Shortcut::Touch: return true;
    case Shortcut::Apart: return false;
    case Shortcut::Search: break;
  }
  float u = SegmentBoxParam(box, cap.a, cap.b);
  return DistSqPointBox(box, cap.a + (cap.b - cap.a) * u) <= cap.radius * cap.radius;
}

bool SweepSurelyApart(const WorldShape& s, const Vec3& travel, const WorldShape& t) {
  using K = WorldShape::Kind;
  // The ends must be exactly equal, as WorldShape::Sphere makes them; a very short capsule is not
  // treated as a sphere.
  auto sphere = [](const WorldShape& w) { return w.kind == K::Capsule && w.a == w.b; };
  // The path of the sphere's centre relative to the other shape.
  const WorldShape *ball, *other;
  Vec3 from, to;
  if (sphere(s)) {
    ball = &s, other = &t, from = s.a, to = s.a + travel;
  } else if (sphere(t)) {
    // When the sphere is the shape that stands still, the same relative motion is seen by moving
    // it the opposite way.
    ball = &t, other = &s, from = t.a, to = t.a - travel;
  } else {
    return false;
  }
  // A sphere's swept path is itself a capsule, so the capsule-box shortcut can judge the whole
  // move at once.
  if (other->kind == K::Box) return CapsuleBoxShortcut(*other, from, to, ball->radius) == Shortcut::Apart;
  if (!sphere(*other)) return false;
  Vec3 c = other->a;
  float reach = ball->radius + other->radius;
  float far = std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z), std::fabs(from.x), std::fabs(from.y),
                        std::fabs(from.z), glm::length(travel)});
  float apart = glm::length(c - ClosestPointOnSegment(from, to, c));
  return apart > reach * (1 + 1e-3f) + 1e-4f + 1e-5f * far;
}

// Both shapes are passed where they ended up, so earlier moments are rebuilt by moving `s`
// backwards along the relative travel while `t` stays put.
bool OverlapDuringStep(const WorldShape& s, const Vec3& sTravel, const WorldShape& t, const Vec3& tTravel) {
  if (Overlap(s, t)) return true;
  // Sweep the relative travel of this step, sampled finer than either shape is thick.
  Vec3 rel = sTravel - tTravel;
  float dist = glm::length(rel);
  if (dist < 1e-6f) return false;
  if (SweepSurelyApart(s, -rel, t)) return false;  // no sample below can meet it
  // The floor keeps a flat box, whose thickness is 0, from asking for endless samples. Two spheres
  // of radius 0.5 with a relative travel of 2 give a step of 0.25 and 8 samples, with `back`
  // running from 1 down to 0.125; the end position was tested above.
  float stepLen = std::max(0.02f, 0.5f * std::min(s.thickness(), t.thickness()));
  int n = std::clamp(static_cast<int>(std::ceil(dist / stepLen)), 1, 128);
  for (int i = 0; i < n; ++i) {
    float back = 1.0f - static_cast<float>(i) / static_cast<float>(n);  // 1 = where it started
    if (Overlap(s.Moved(-rel * back), t)) return true;
  }
  return false;
}

bool RayShape(const Vec3& o, const Vec3& d, const WorldShape& s, float& tOut, Vec3& nOut) {
  if (s.kind == WorldShape::Kind::Box) {
    Vec3 lo = ToLocal(s, o);
    Vec3 ld{Dot(d, s.axis[0]), Dot(d, s.axis[1]), Dot(d, s.axis[2])};
    // Slab test: the ray is inside the box while it is inside all three axis ranges, so the latest
    // entry and the earliest exit decide. Starting tmin at 0 leaves out anything behind the
    // origin.
    float tmin = 0, tmax = std::numeric_limits<float>::max();
    int axis = -1;
    float sign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(lo[i]) > s.half[i]) inside = false;
      // A ray parallel to this pair of faces never crosses them, so it misses unless it already
      // runs between them.
      if (std::fabs(ld[i]) < 1e-9f) {
        if (lo[i] < -s.half[i] || lo[i] > s.half[i]) return false;
        continue;
      }
      float inv = 1.0f / ld[i];
      float t1 = (-s.half[i] - lo[i]) * inv, t2 = (s.half[i] - lo[i]) * inv;
      float sg = -1;
      // Travelling along the positive axis enters through the negative face, hence the sign of -1;
      // a swap means the opposite direction. With half 1, a start at -5 and direction +1, the
      // entry is t = 4 and the normal points to the negative side.
      if (t1 > t2) std::swap(t1, t2), sg = 1;
      if (t1 > tmin) tmin = t1, axis = i, sign = sg;
      tmax = std::min(tmax, t2);
      if (tmin > tmax) return false;
    }
    if (inside || axis < 0) return false;
    tOut = tmin;
    nOut = s.axis[axis] * sign;
    return true;
  }
  // Capsule: the cylinder between the ends, then the two end spheres.
  float best = std::numeric_limits<float>::max();
  bool hit = false;
  Vec3 ba = s.b - s.a, oa = o - s.a;
  float baba = Dot(ba, ba);
  if (glm::length2(o - ClosestPointOnSegment(s.a, s.b, o)) <= s.radius * s.radius) return false;
  if (baba > kEps) {
    float bard = Dot(ba, d), baoa = Dot(ba, oa), rdoa = Dot(d, oa), oaoa = Dot(oa, oa);
    // For a unit direction this approaches zero as the ray lines up with the capsule's axis; the
    // side is then skipped and the end spheres give the hit.
    float A = baba - bard * bard;
    float B = baba * rdoa - baoa * bard;
    float C = baba * oaoa - baoa * baoa - s.radius * s.radius * baba;
    float h = B * B - A * C;
    if (A > kEps && h >= 0) {
      float t = (-B - std::sqrt(h)) / A;
      // Position along the axis, scaled by the segment's length, so 0 to baba is the span of the
      // real cylinder. Beyond it the equation describes an infinite one, and the end spheres take
      // over.
      float y = baoa + t * bard;
      if (t >= 0 && y > 0 && y < baba) {
        best = t;
        hit = true;
      }
    }
  }
  for (const Vec3& c : {s.a, s.b}) {
    float t;
    if (RaySphere(o, d, c, s.radius, t) && t < best) {
      best = t;
      hit = true;
    }
  }
  if (!hit) return false;
  tOut = best;
  Vec3 p = o + d * best;
  Vec3 n = p - ClosestPointOnSegment(s.a, s.b, p);
  float len = glm::length(n);
  // With a radius of zero the hit point lies on the segment and gives no direction, so the normal
  // faces back along the ray.
  nOut = len > kEps ? n / len : -d;
  return true;
}

bool CapsuleContact(const Vec3& a, const Vec3& b, float r, const WorldShape& other, float margin, Contact& out) {
  if (other.kind == WorldShape::Kind::Capsule) {
    Vec3 c1, c2;
    ClosestSegmentSegment(a, b, other.a, other.b, c1, c2);
    Vec3 d = c1 - c2;
    float dist = glm::length(d);
    float reach = r + other.radius;
    if (dist >= reach + margin) return false;
    // Crossing or coincident segments give no direction to push in, so straight up is chosen.
    out.normal = dist > 1e-6f ? d / dist : Vec3(0, 1, 0);
    out.depth = reach - dist;
    return true;
  }
  float u = SegmentBoxParam(other, a, b);
  Vec3 p = a + (b - a) * u;
  Vec3 l = ToLocal(other, p);
  Vec3 q = ClampLocal(other, l);
  Vec3 dl = l - q;
  float dist = glm::length(dl);
  if (dist > 1e-5f) {
    if (dist >= r + margin) return false;
    // Subtracting two converted points cancels the box's centre and leaves just the rotated
    // direction.
    Vec3 n = FromLocal(other, q + dl / dist) - FromLocal(other, q);
    out.normal = glm::normalize(n);
    out.depth = r - dist;
    return true;
  }
  // The segment reaches inside the box: push out through the face that needs the least travel.
  Vec3 la = ToLocal(other, a), lb = ToLocal(other, b);
  float bestPush = std::numeric_limits<float>::max();
  for (int i = 0; i < 3; ++i)
    for (float sg : {1.0f, -1.0f}) {
      // Both ends must clear the face, so the one further behind it sets the push. With half 1, r
      // = 0.5 and both ends at 0.8, the positive face needs 1 + 0.5 - 0.8 = 0.7 and the negative
      // one 2.3, so the first wins.
      float low = std::min(la[i] * sg, lb[i] * sg);
      float push = other.half[i] + r - low;
      if (push < bestPush) {
        bestPush = push;
        out.normal = other.axis[i] * sg;
      }
    }
  out.depth = bestPush;
  return true;
}

}  // namespace tw
