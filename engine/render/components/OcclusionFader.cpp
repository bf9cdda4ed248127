#include "engine/render/components/OcclusionFader.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/components/Camera.h"
#include "engine/render/components/MeshRenderer.h"

namespace tw {

namespace {

// Does the segment pass through the unit box of `w` grown by `grow` world units on every side?
bool SegmentHitsBox(const Mat4& w, const Vec3& a, const Vec3& b, float grow) {
  Mat4 inv = glm::inverse(w);
  Vec3 la = Vec3(inv * Vec4(a, 1)), lb = Vec3(inv * Vec4(b, 1));
  Vec3 d = lb - la;
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    float axis = std::max(glm::length(Vec3(w[i])), 1e-6f);
    float half = 0.5f + grow / axis;
    if (std::fabs(d[i]) < 1e-9f) {
      if (std::fabs(la[i]) > half) return false;
      continue;
    }
    float u0 = (-half - la[i]) / d[i], u1 = (half - la[i]) / d[i];
    if (u0 > u1) std::swap(u0, u1);
    t0 = std::max(t0, u0);
    t1 = std::min(t1, u1);
    if (t0 > t1) return false;
  }
  return true;
}


}  // namespace

TW_REGISTER_COMPONENT(OcclusionFader);

void OcclusionFader::Reflect(Fields& f) {
  f("target", target)("targetOffset", targetOffset)("radius", radius)("fadedAlpha", fadedAlpha);
  f("fadeSeconds", fadeSeconds)("maxGroupSize", maxGroupSize)("ignoreLargerThan", ignoreLargerThan);
  f("ignoreSmallerThan", ignoreSmallerThan);
}

void OcclusionFader::Validate(ContentIssues& issues) const {
  if (fadedAlpha < 0 || fadedAlpha > 1) issues.Error("OcclusionFader.fadedAlpha", "expected a value from 0 to 1");
  if (radius < 0 || fadeSeconds < 0) issues.Error("OcclusionFader", "expected a radius and fade time of 0 or more");
}

void OcclusionFader::Blockers(const Vec3& from, const Vec3& to, std::vector<MeshRenderer*>& out) const {
  out.clear();
  const Transform* keep = target.get();
  const World& here = world();
  // Only what may be near the line of sight: still things come from a grid, moving ones all.
  near_.clear();
  MeshRenderer::NearSegment(from, to, radius, near_);
  for (MeshRenderer* mr : near_) {
    // Cheap tests first: whether it is drawn at all, then its sphere. A sphere that would have to
    // be worked out again (a moving object) is first bounded from its transform's reach, which
    // needs no matrix: most are plainly too small or too far from the line of sight.
    const GameObject* g = mr->gameObject();
    if (!g || g->world() != &here || !g->live() || !mr->visible || !g->activeInHierarchy()) continue;
    const Transform& t = g->transform();
    Vec4 sphere;
    if (!mr->CachedWorldSphere(t, sphere)) {
      Transform::Reach r = t.ReachFromRoot();
      MeshRenderer::ReachBounds b = mr->BoundsFromReach(r);
      if (2 * b.radius < ignoreSmallerThan) continue;
      if (SegmentDistance(r.root->position(), from, to) > b.fromRoot + radius) continue;
      sphere = mr->WorldSphere();
    }
    float size = 2 * sphere.w;
    if (size > ignoreLargerThan || size < ignoreSmallerThan) continue;
    if (SegmentDistance(Vec3(sphere), from, to) > sphere.w + radius) continue;
    if (keep && (mr->transform() == keep || mr->transform()->IsChildOf(keep))) continue;
    if (!SegmentHitsBox(mr->WorldMatrix(), from, to, radius)) continue;
    if (std::find(out.begin(), out.end(), mr) != out.end()) continue;
    // The group: everything under the parent, when that is one small thing without the target.
    Transform* parent = mr->transform()->parent();
    std::vector<MeshRenderer*> group;
    if (parent && !(keep && keep->IsChildOf(parent))) {
      group = parent->gameObject()->GetComponentsInChildren<MeshRenderer>();
      Vec3 lo(1e30f), hi(-1e30f);
      for (MeshRenderer* m : group) {
        Vec4 b = m->WorldSphere();
        lo = glm::min(lo, Vec3(b) - Vec3(b.w));
        hi = glm::max(hi, Vec3(b) + Vec3(b.w));
      }
      if (group.empty() || std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) > maxGroupSize) group.clear();
    }
    if (group.empty()) group = mr->gameObject()->GetComponents<MeshRenderer>();
    for (MeshRenderer* m : group)
      if (std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
  }
}

void OcclusionFader::Step(const std::vector<MeshRenderer*>& blockers, float dt) {
  for (MeshRenderer* m : blockers) {
    bool known = std::any_of(faded_.begin(), faded_.end(), [&](const ObjectRef<MeshRenderer>& r) { return r.get() == m; });
    if (!known) faded_.emplace_back(m);
  }
  float goalLow = std::clamp(fadedAlpha, 0.0f, 1.0f);
  float step = fadeSeconds > 0 ? dt * (1 - goalLow) / fadeSeconds : 1.0f;
  for (auto& ref : faded_) {
    MeshRenderer* m = ref.get();
    if (!m) continue;
    bool blocking = std::find(blockers.begin(), blockers.end(), m) != blockers.end();
    float goal = blocking ? goalLow : 1.0f;
    m->fade = m->fade > goal ? std::max(goal, m->fade - step) : std::min(goal, m->fade + step);
  }
  std::erase_if(faded_, [](const ObjectRef<MeshRenderer>& r) { return !r || r->fade >= 1.0f; });
}

void OcclusionFader::LateUpdate() {
  Camera* cam = Camera::Main(world());
  Transform* t = target.get();
  scratch_.clear();
  if (cam && t && t->gameObject()->activeInHierarchy())
    Blockers(cam->transform()->position(), t->position() + targetOffset, scratch_);
  Step(scratch_, Time::deltaTime);
}

void OcclusionFader::OnDisable() {
  for (auto& ref : faded_)
    if (MeshRenderer* m = ref.get()) m->fade = 1;
  faded_.clear();
}

}  // namespace tw
