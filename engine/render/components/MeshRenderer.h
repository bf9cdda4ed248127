#pragma once
// A flat-coloured low-poly primitive drawn at its object's transform.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/render/components/InstanceList.h"

namespace tw {

enum class PrimitiveShape { box, cylinder, cone, sphere, capsule, plane, ring };
template <> struct EnumNames<PrimitiveShape> {
  static std::span<const EnumEntry<PrimitiveShape>> entries();
};

// Unit shapes are centred on the origin with y up: box 1x1x1, cylinder/cone/sphere/capsule/ring
// of diameter 1 and height 1 (the cone's base at y = -0.5), plane 1x1 in x-z facing +y.
// `size` stretches the unit shape in the object's space; `radius` and `height`, when positive,
// override the x/z and y extents. A capsule keeps round caps whatever its proportions.
class MeshRenderer final : public Component {
  TW_COMPONENT(MeshRenderer)
 public:
  MeshRenderer();
  ~MeshRenderer() override;

  PrimitiveShape shape = PrimitiveShape::box;
  Vec3 size{1, 1, 1};
  float radius = 0;
  float height = 0;
  float innerRadius = 0.7f;  // ring: inner edge as a fraction of the outer radius
  Vec3 offset{0, 0, 0};
  Quat offsetRotation{1, 0, 0, 0};
  Color color = Color::White();
  bool castShadows = true;
  bool visible = true;
  // Opacity on top of the colour's own, set at run time (see OcclusionFader); below 1 the shape
  // draws see-through after the solid world.
  float fade = 1;

  void SetColor(const Color& c) { color = c; }
  // Extents of the shape in the object's space after `radius` and `height`.
  Vec3 Extents() const {
    Vec3 e = size;
    if (radius > 0) e.x = e.z = 2 * radius;
    if (height > 0) e.y = height;
    return e;
  }
  // Object space of the unit shape: offset, rotation and extents (not the object's transform).
  Mat4 ShapeMatrix() const;
  // Unit shape to world.
  Mat4 WorldMatrix() const;
  // Drawn this frame: visible and the object active in the hierarchy.
  bool ShouldDraw() const;
  // A sphere around the shape in the world (centre, radius), worked out again only after the
  // object or its shape changed.
  Vec4 WorldSphere() const;
  // Bounds of the shape from its transform's reach, whatever the rotations below the reach's root
  // (no matrix needed): the shape's radius, and how far from the root's position it can lie.
  struct ReachBounds {
    float radius, fromRoot;
  };
  ReachBounds BoundsFromReach(const Transform::Reach& r) const;
  // The sphere as last worked out, when it is still current (no matrix to compute); `t` is this
  // renderer's transform.
  bool CachedWorldSphere(const Transform& t, Vec4& out) const {
    if (t.version() != sphereVersion_ || Extents() != sphereExtents_ || offset != sphereOffset_) return false;
    out = sphere_;
    return true;
  }

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  static std::vector<MeshRenderer*>& All() { return InstanceList<MeshRenderer>::All(); }
  // Every renderer that may come within `grow` of the segment from `a` to `b` (a few more, never
  // fewer), each once, in no particular order, from every world. Renderers that have stood still
  // for a while sit in a grid by their world spheres; those that moved lately (walking characters)
  // are bounded from their root's position, so a posing limb costs no matrix. Shape fields changed
  // other than by name are seen once the renderer moves.
  static void NearSegment(const Vec3& a, const Vec3& b, float grow, std::vector<MeshRenderer*>& out);

 private:
  friend class InstanceList<MeshRenderer>;
  friend class MeshIndex;
  size_t listSlot_ = static_cast<size_t>(-1);
  // Place in the index: the grid cells its sphere covers (x0 > x1 while in none), or the list of
  // large ones; or its slot among the renderers that moved lately; or its slot among those waiting
  // to be looked at again (new, or changed by name).
  int32_t cells_[6] = {1, 0, 0, 0, 0, 0};
  bool large_ = false;
  int32_t movingSlot_ = -1, pendingSlot_ = -1;
  uint64_t visit_ = 0;
  mutable uint64_t sphereVersion_ = ~uint64_t{0};
  mutable Vec3 sphereExtents_{-1}, sphereOffset_{0};
  mutable Vec4 sphere_{0};
};

}  // namespace tw
