#pragma once
// Flat-shaded unit primitives as plain triangle lists (three vertices per face, face normals).
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/components/MeshRenderer.h"

namespace tw {

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
};

// The unit shape of a MeshRenderer (see there). Triangles wind counter-clockwise seen from
// outside. A capsule is drawn as a cylinder and two spheres, so it has no mesh of its own.
// `innerRadius` is used by the ring only.
std::vector<MeshVertex> BuildPrimitive(PrimitiveShape shape, float innerRadius = 0.7f);

}  // namespace tw
