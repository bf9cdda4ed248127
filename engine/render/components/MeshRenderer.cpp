#include "engine/render/components/MeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_map>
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

namespace {
// A little slack on bounds worked out without the real matrices covers their rounding.
constexpr float kSlack = 1e-3f;
}  // namespace

// The renderers by where they are, shared by every world. A renderer that has not moved for
// kSettleQueries queries sits in a hashed grid of its world sphere (or, when that covers too many
// cells, in a list every query visits); its transform is reported, so the first move takes it out
// again. Renderers that moved lately, and new ones, are in a plain list every query hands out:
// placing a walking character in the grid again each frame would cost more than testing it.
class MeshIndex {
  struct Moving {
    MeshRenderer* m;
    Transform* t;
    const Transform* root = nullptr;
    float bound = 0;
    uint64_t seen = 0, stillSince = 0, reachSeen = 0;
  };

 public:
  static MeshIndex& Get() {
    // Never destroyed: renderers may die during static destruction.
    static auto* index = new MeshIndex();
    return *index;
  }

  // Look at this renderer again before the next query (new, or a shape field set by name).
  void Stale(MeshRenderer* m) {
    if (m->pendingSlot_ >= 0) return;
    m->pendingSlot_ = static_cast<int32_t>(pending_.size());
    pending_.push_back(m);
  }

  void Forget(MeshRenderer* m) {
    if (m->pendingSlot_ >= 0) pending_[m->pendingSlot_] = nullptr;
    m->pendingSlot_ = -1;
    Unplace(m);
    StopMoving(m);
  }

  void Near(const Vec3& a, const Vec3& b, float grow, std::vector<MeshRenderer*>& out) {
    CatchUp();
    ++stamp_;
    auto visit = [&](MeshRenderer* m) {
      if (m->visit_ == stamp_) return;
      m->visit_ = stamp_;
      out.push_back(m);
    };
    // The moving ones (in no cell, so each only once), from the entries alone.
    const Transform* root = nullptr;
    float distance = 0;
    for (size_t i = 0; i < moving_.size();) {
      Moving& e = moving_[i];
      uint64_t v = e.t->version();
      if (v != e.seen) {
        e.seen = v;
        e.stillSince = query_;
      } else if (query_ - e.stillSince >= kSettleQueries && e.t->dirty()) {
        // Moved where nobody looked, so its version stood still: read it, then watch again.
        e.t->localToWorld();
        e.stillSince = query_;
      } else if (query_ - e.stillSince >= kSettleQueries) {
        MeshRenderer* m = e.m;
        StopMoving(m);  // moves the last entry into slot i
        Place(m);  // found below among the still ones
        continue;
      }
      if (e.t->reachVersion() != e.reachSeen) Bound(e);
      if (e.root != root) {  // the parts of one character mostly follow each other
        root = e.root;
        distance = SegmentDistance(root->position(), a, b) - grow;
      }
      if (distance <= e.bound) visit(e.m);
      ++i;
    }
    for (MeshRenderer* m : large_) visit(m);
    float g = grow + kSlack + kSlack * std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x),
                                                   std::fabs(b.y), std::fabs(b.z)});
    Vec3 lo = glm::min(a, b) - Vec3(g), hi = glm::max(a, b) + Vec3(g);
    int32_t r[6] = {CellOf(lo.x), CellOf(hi.x), CellOf(lo.y), CellOf(hi.y), CellOf(lo.z), CellOf(hi.z)};
    auto meets = [&](int32_t x, int32_t y, int32_t z) {
      Vec3 cmin = Vec3(x, y, z) * kCell - Vec3(g);
      return SegmentMeetsBox(a, b, cmin, cmin + Vec3(kCell + 2 * g));
    };
    int64_t span = int64_t{r[1] - r[0] + 1} * (r[3] - r[2] + 1) * (r[5] - r[4] + 1);
    if (span > static_cast<int64_t>(cells_.size())) {
      // A segment longer than the filled part of the grid: every filled cell once.
      for (auto& [key, list] : cells_) {
        auto [x, y, z] = Unkey(key);
        if (meets(x, y, z))
          for (MeshRenderer* m : list) visit(m);
      }
      return;
    }
    for (int32_t x = r[0]; x <= r[1]; ++x)
      for (int32_t y = r[2]; y <= r[3]; ++y)
        for (int32_t z = r[4]; z <= r[5]; ++z) {
          if (!meets(x, y, z)) continue;
          auto it = cells_.find(Key(x, y, z));
          if (it != cells_.end())
            for (MeshRenderer* m : it->second) visit(m);
        }
  }

 private:
  static constexpr float kCell = 4.0f;
  static constexpr int64_t kMaxCells = 64;  // a sphere over more cells is a large one
  static constexpr int32_t kBias = 1 << 20;
  static constexpr uint64_t kSettleQueries = 120;  // about a second of frames

  static int32_t CellOf(float v) {
    float c = v / kCell;
    if (!(c == c)) return 0;
    return static_cast<int32_t>(std::floor(std::clamp(c, -float(kBias - 1), float(kBias - 1))));
  }
  static uint64_t Key(int32_t x, int32_t y, int32_t z) {
    return uint64_t(x + kBias) << 42 | uint64_t(y + kBias) << 21 | uint64_t(z + kBias);
  }
  static std::tuple<int32_t, int32_t, int32_t> Unkey(uint64_t k) {
    constexpr uint64_t m = (uint64_t{1} << 21) - 1;
    return {int32_t(k >> 42 & m) - kBias, int32_t(k >> 21 & m) - kBias, int32_t(k & m) - kBias};
  }
  // Whether the segment passes through the box (slabs).
  static bool SegmentMeetsBox(const Vec3& a, const Vec3& b, const Vec3& lo, const Vec3& hi) {
    Vec3 d = b - a;
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
      if (std::fabs(d[i]) < 1e-12f) {
        if (a[i] < lo[i] || a[i] > hi[i]) return false;
        continue;
      }
      float u0 = (lo[i] - a[i]) / d[i], u1 = (hi[i] - a[i]) / d[i];
      if (u0 > u1) std::swap(u0, u1);
      t0 = std::max(t0, u0);
      t1 = std::min(t1, u1);
      if (t0 > t1) return false;
    }
    return true;
  }

  // What started moving leaves the grid; what was changed or made joins the moving ones.
  void CatchUp() {
    ++query_;
    for (Transform* t : Transform::moved())
      if (t)
        for (auto& c : t->gameObject()->components())
          if (auto* m = ComponentCast<MeshRenderer>(c.get())) StartMoving(m);
    Transform::ClearMoved();
    size_t kept = 0;
    for (MeshRenderer* m : pending_) {
      if (!m) continue;
      if (!m->gameObject()) {  // not on an object yet: later
        m->pendingSlot_ = static_cast<int32_t>(kept);
        pending_[kept++] = m;
        continue;
      }
      m->pendingSlot_ = -1;
      StartMoving(m);
    }
    pending_.resize(kept);
  }

  void StartMoving(MeshRenderer* m) {
    Unplace(m);
    if (m->movingSlot_ < 0) {
      m->movingSlot_ = static_cast<int32_t>(moving_.size());
      moving_.push_back({m, m->transform()});
    }
    Moving& e = moving_[m->movingSlot_];
    e.seen = e.t->version();
    e.stillSince = query_;
    Bound(e);  // the shape may have changed
  }

  void StopMoving(MeshRenderer* m) {
    if (m->movingSlot_ < 0) return;
    moving_[m->movingSlot_] = moving_.back();
    moving_[m->movingSlot_].m->movingSlot_ = m->movingSlot_;
    moving_.pop_back();
    m->movingSlot_ = -1;
  }

  static void Bound(Moving& e) {
    Transform::Reach r = e.t->ReachFromRoot();
    e.reachSeen = e.t->reachVersion();
    e.root = r.root;
    e.bound = e.m->BoundsFromReach(r).fromRoot;
  }

  void Place(MeshRenderer* m) {
    Transform& t = *m->transform();
    t.localToWorld();  // read, so that its next move reports it
    t.SetReported(true);
    Vec4 s = m->WorldSphere();
    int32_t r[6] = {CellOf(s.x - s.w), CellOf(s.x + s.w), CellOf(s.y - s.w),
                    CellOf(s.y + s.w), CellOf(s.z - s.w), CellOf(s.z + s.w)};
    int64_t span = int64_t{r[1] - r[0] + 1} * (r[3] - r[2] + 1) * (r[5] - r[4] + 1);
    if (!(s.w == s.w) || span > kMaxCells) {
      large_.push_back(m);
      m->large_ = true;
      return;
    }
    std::copy(r, r + 6, m->cells_);
    for (int32_t x = r[0]; x <= r[1]; ++x)
      for (int32_t y = r[2]; y <= r[3]; ++y)
        for (int32_t z = r[4]; z <= r[5]; ++z) cells_[Key(x, y, z)].push_back(m);
  }

  void Unplace(MeshRenderer* m) {
    if (m->large_) {
      std::erase(large_, m);
      m->large_ = false;
    }
    int32_t* r = m->cells_;
    for (int32_t x = r[0]; x <= r[1]; ++x)
      for (int32_t y = r[2]; y <= r[3]; ++y)
        for (int32_t z = r[4]; z <= r[5]; ++z) {
          auto it = cells_.find(Key(x, y, z));
          if (it == cells_.end()) continue;
          auto& list = it->second;
          auto at = std::find(list.begin(), list.end(), m);
          if (at != list.end()) {
            *at = list.back();
            list.pop_back();
          }
          if (list.empty()) cells_.erase(it);
        }
    r[0] = 1;
    r[1] = 0;  // in no cell
  }

  std::unordered_map<uint64_t, std::vector<MeshRenderer*>> cells_;
  std::vector<MeshRenderer*> large_, pending_;
  std::vector<Moving> moving_;
  uint64_t stamp_ = 0, query_ = 0;
};

MeshRenderer::ReachBounds MeshRenderer::BoundsFromReach(const Transform::Reach& r) const {
  float radius = (0.5f * glm::length(Extents()) * r.scale) * (1 + kSlack) + kSlack;
  float reach = (r.reach + r.scale * glm::length(offset)) * (1 + kSlack) + kSlack;
  return {radius, reach + radius + 10 * kSlack};
}

MeshRenderer::MeshRenderer() {
  InstanceList<MeshRenderer>::Add(this, listSlot_);
  MeshIndex::Get().Stale(this);
}
MeshRenderer::~MeshRenderer() {
  InstanceList<MeshRenderer>::Remove(listSlot_);
  MeshIndex::Get().Forget(this);
}

void MeshRenderer::NearSegment(const Vec3& a, const Vec3& b, float grow, std::vector<MeshRenderer*>& out) {
  MeshIndex::Get().Near(a, b, grow, out);
}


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
  MeshIndex::Get().Stale(this);  // a shape field may have been set by name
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
