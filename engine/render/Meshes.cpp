/*
 * Builds flat-shaded vertex lists for primitives about one unit in size and centred on the origin,
 * to be scaled by a model matrix. BuildPrimitive picks a shape routine with fixed segment counts;
 * the routines place corners, mostly with Rim, and hand them to Quad and Tri, which append to one
 * shared vector. Corner order decides both the winding and the normal, so swapping two arguments
 * turns a face inside out.
 */
#include "engine/render/Meshes.h"

#include <cmath>

namespace tw {

namespace {

constexpr float kPi = 3.14159265358979f;

// The cross product gives an outward normal when the corners run counter-clockwise. Triangles with
// almost no area are dropped, because dividing by their length would give an unusable normal.
void Tri(std::vector<MeshVertex>& m, Vec3 a, Vec3 b, Vec3 c) {
  Vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  m.push_back({a, n});
  m.push_back({b, n});
  m.push_back({c, n});
}

void Quad(std::vector<MeshVertex>& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  Tri(m, a, b, c);
  Tri(m, a, c, d);
}

// Angles grow counter-clockwise seen from above; the minus on z makes that so, and the corner
// orders below depend on it.
Vec3 Rim(float angle, float r, float y) { return {std::cos(angle) * r, y, -std::sin(angle) * r}; }

void Box(std::vector<MeshVertex>& m) {
  const float h = 0.5f;
  Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}};
  Quad(m, p[4], p[5], p[6], p[7]);  // +z
  Quad(m, p[1], p[0], p[3], p[2]);  // -z
  Quad(m, p[5], p[1], p[2], p[6]);  // +x
  Quad(m, p[0], p[4], p[7], p[3]);  // -x
  Quad(m, p[7], p[6], p[2], p[3]);  // +y
  Quad(m, p[0], p[1], p[5], p[4]);  // -y
}

void Cylinder(std::vector<MeshVertex>& m, int seg, float rBottom, float rTop) {
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    Vec3 b0 = Rim(a0, rBottom, -0.5f), b1 = Rim(a1, rBottom, -0.5f);
    Vec3 t0 = Rim(a0, rTop, 0.5f), t1 = Rim(a1, rTop, 0.5f);
    // A top radius of 0 makes a cone: one side triangle per segment and no top cap.
    if (rTop > 0) {
      Quad(m, b0, b1, t1, t0);
      Tri(m, Vec3(0, 0.5f, 0), t0, t1);
    } else {
      Tri(m, b0, b1, Vec3(0, 0.5f, 0));
    }
    Tri(m, Vec3(0, -0.5f, 0), b1, b0);
  }
}

void Sphere(std::vector<MeshVertex>& m, int seg, int rings) {
  auto at = [&](int ring, int i) {
    float v = kPi * ring / rings;  // 0 at the top
    float a = 2 * kPi * i / seg;
    float r = 0.5f * std::sin(v);
    return Rim(a, r, 0.5f * std::cos(v));
  };
  for (int ring = 0; ring < rings; ++ring)
    for (int i = 0; i < seg; ++i) {
      Vec3 a = at(ring, i), b = at(ring, i + 1), c = at(ring + 1, i + 1), d = at(ring + 1, i);
      // At the poles two corners of the cell coincide, so one triangle is enough.
      if (ring == 0)
        Tri(m, a, d, c);
      else if (ring == rings - 1)
        Tri(m, a, d, b);
      else
        Quad(m, a, d, c, b);
    }
}

void Ring(std::vector<MeshVertex>& m, int seg, float inner) {
  float ro = 0.5f, ri = 0.5f * inner;
  for (int i = 0; i < seg; ++i) {
    float a0 = 2 * kPi * i / seg, a1 = 2 * kPi * (i + 1) / seg;
    Vec3 ob0 = Rim(a0, ro, -0.5f), ob1 = Rim(a1, ro, -0.5f), ot0 = Rim(a0, ro, 0.5f), ot1 = Rim(a1, ro, 0.5f);
    Vec3 ib0 = Rim(a0, ri, -0.5f), ib1 = Rim(a1, ri, -0.5f), it0 = Rim(a0, ri, 0.5f), it1 = Rim(a1, ri, 0.5f);
    Quad(m, ob0, ob1, ot1, ot0);  // outer wall
    // With an inner radius of 0 this wall collapses to a line and Tri discards it.
    Quad(m, ib1, ib0, it0, it1);  // inner wall
    Quad(m, ot0, ot1, it1, it0);  // top
    Quad(m, ob1, ob0, ib0, ib1);  // bottom
  }
}

}  // namespace

std::vector<MeshVertex> BuildPrimitive(PrimitiveShape shape, float innerRadius) {
  std::vector<MeshVertex> m;
  switch (shape) {
    case PrimitiveShape::box: Box(m); break;
    case PrimitiveShape::cylinder: Cylinder(m, 14, 0.5f, 0.5f); break;
    case PrimitiveShape::cone: Cylinder(m, 14, 0.5f, 0.0f); break;
    case PrimitiveShape::sphere: Sphere(m, 14, 8); break;
    case PrimitiveShape::plane:
      Quad(m, Vec3(-0.5f, 0, 0.5f), Vec3(0.5f, 0, 0.5f), Vec3(0.5f, 0, -0.5f), Vec3(-0.5f, 0, -0.5f));
      break;
    case PrimitiveShape::ring: Ring(m, 28, glm::clamp(innerRadius, 0.0f, 0.98f)); break;
    case PrimitiveShape::capsule: break;
  }
  return m;
}

}  // namespace tw
