#pragma once
// Keeps a target in sight: whatever stands between the main camera and the target fades to
// see-through, and fades back once it no longer does. Renderers are tested by their bounds
// against the line of sight, thickened by `radius`. A hit fades its small group (everything under
// the hit object's parent, when that group is no bigger than `maxGroupSize`), so a tree or a
// house fades as one thing. The target's own renderers never fade.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace tw {

class MeshRenderer;
class Transform;

class OcclusionFader final : public Behaviour {
  TW_COMPONENT(OcclusionFader)
 public:
  ObjectRef<Transform> target;
  Vec3 targetOffset{0, 1, 0};   // the point kept in sight, from the target's position
  float radius = 0.35f;          // thickness of the line of sight
  float fadedAlpha = 0.3f;       // how much of a blocker still shows
  float fadeSeconds = 0.25f;     // time to fade fully out or back in
  float maxGroupSize = 12;       // a larger parent is a part of the scene, not one thing
  float ignoreLargerThan = 40;   // ground and sea never fade
  float ignoreSmallerThan = 0.5f;  // small pieces flying past do not flicker

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void LateUpdate() override;
  void OnDisable() override;

  // The renderers that block the view from `from` to `to` now, groups included.
  void Blockers(const Vec3& from, const Vec3& to, std::vector<MeshRenderer*>& out) const;
  // Moves every fade one frame of `dt` seconds towards its goal for the given blockers.
  void Step(const std::vector<MeshRenderer*>& blockers, float dt);

 private:
  std::vector<ObjectRef<MeshRenderer>> faded_;
  std::vector<MeshRenderer*> scratch_;
  mutable std::vector<MeshRenderer*> near_;
};

}  // namespace tw
