/*
 * Places a primitive in the world and computes the sphere that bounds it. The shape's own offset,
 * rotation and extents form a local matrix, which the object's transform then carries into world
 * space. The sphere is cached against the transform version, extents and offset.
 */
#include "engine/render/components/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"

namespace tw {

std::span<const EnumEntry<PrimitiveShape>> EnumNames<PrimitiveShape>::entries() {
  static const EnumEntry<PrimitiveShape> e[] = {
      {PrimitiveShape::box, "box"},         {PrimitiveShape::cylinder, "cylinder"}, {PrimitiveShape::cone, "cone"},
      {PrimitiveShape::sphere, "sphere"},   {PrimitiveShape::capsule, "capsule"},   {PrimitiveShape::plane, "plane"},
      {PrimitiveShape::ring, "ring"},
  };
  return e;
}

MeshRenderer::MeshRenderer() { InstanceList<MeshRenderer>::Add(this, listSlot_); }
MeshRenderer::~MeshRenderer() { InstanceList<MeshRenderer>::Remove(listSlot_); }


// Scales first, then rotates, then moves, so the extents apply along the shape's own axes and the
// offset is not scaled by them.
Mat4 MeshRenderer::ShapeMatrix() const {
  Mat4 m = glm::translate(Mat4(1.0f), offset) * glm::mat4_cast(offsetRotation);
  return glm::scale(m, Extents());
}

Mat4 MeshRenderer::WorldMatrix() const { return transform()->localToWorld() * ShapeMatrix(); }


// The radius is half the diagonal of the extents times the largest axis scale: extents (2, 2, 1)
// at scale 2 give 0.5 * 3 * 2 = 3. offsetRotation is not in the cache key because turning the
// shape about its centre leaves the sphere unchanged.
Vec4 MeshRenderer::WorldSphere() const {
  const Transform* t = transform();
  Vec3 e = Extents();
  if (t->version() == sphereVersion_ && e == sphereExtents_ && offset == sphereOffset_) return sphere_;
  const Mat4& l = t->localToWorld();
  float scale = std::sqrt(std::max({glm::dot(Vec3(l[0]), Vec3(l[0])), glm::dot(Vec3(l[1]), Vec3(l[1])),
                                    glm::dot(Vec3(l[2]), Vec3(l[2]))}));
  sphere_ = Vec4(Vec3(l * Vec4(offset, 1)), 0.5f * glm::length(e) * scale);
  sphereVersion_ = t->version();
  sphereExtents_ = e;
  sphereOffset_ = offset;
  return sphere_;
}

bool MeshRenderer::ShouldDraw() const { return visible && gameObject()->activeInHierarchy(); }

void MeshRenderer::Reflect(Fields& f) {
  f("shape", shape)("size", size)("radius", radius)("height", height)("innerRadius", innerRadius)("offset", offset)(
      "offsetRotation", offsetRotation)("color", color)("castShadows", castShadows)("visible", visible)("fade", fade);
  f.Method("SetColor", this, &MeshRenderer::SetColor);
}

void MeshRenderer::Validate(ContentIssues& issues) const {
  if (size.x < 0 || size.y < 0 || size.z < 0) issues.Error("MeshRenderer.size", "expected sizes of 0 or more");
  if (radius < 0 || height < 0) issues.Error("MeshRenderer", "expected a radius and height of 0 or more");
  if (innerRadius < 0 || innerRadius >= 1)
    issues.Error("MeshRenderer.innerRadius", "expected a fraction of the outer radius from 0 to below 1");
  // Written as a negated range so that NaN, which fails both comparisons, is reported too.
  if (!(fade >= 0 && fade <= 1)) issues.Error("MeshRenderer.fade", "expected an opacity from 0 to 1");
}

TW_REGISTER_COMPONENT(MeshRenderer);

}  // namespace tw
