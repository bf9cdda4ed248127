/*
 * Ties one character to the world's NavMeshSystem, which owns the crowd simulation. Enabling
 * registers the agent and disabling unregisters it; most other calls check the registration and
 * the crowd index, then read the Detour agent or hand the work to the system. Being registered and
 * being in the crowd are separate conditions, as a registered agent can still have a negative
 * crowdIndex_.
 */
#include "engine/nav/NavAgent.h"

#include <recastnavigation/DetourCrowd.h>

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"

namespace tw {

TW_REGISTER_COMPONENT(NavAgent);

void NavAgent::Reflect(Fields& f) {
  f("speed", speed)("acceleration", acceleration)("angularSpeed", angularSpeed)("radius", radius)("height", height)(
      "stoppingDistance", stoppingDistance);
}

// The comparisons are negated so that NaN fails them too.
void NavAgent::Validate(ContentIssues& issues) const {
  if (!(speed >= 0) || !(acceleration >= 0) || !(angularSpeed >= 0) || !(stoppingDistance >= 0))
    issues.Error("NavAgent", "expected speed, acceleration, angularSpeed and stoppingDistance of 0 or more");
  if (!(radius > 0) || !(height > 0)) issues.Error("NavAgent", "expected a positive radius and height");
}

// Gives null unless the agent is registered, even if system_ is still set, so other methods go
// through here instead of reading the pointer.
NavMeshSystem* NavAgent::system() const { return registered_ ? system_ : nullptr; }

void NavAgent::OnEnable() {
  World* w = gameObject()->world();
  NavMeshSystem* s = w ? w->GetSystem<NavMeshSystem>() : nullptr;
  if (!s) {
    // Shared by all agents: only the first one without a system is named in the log.
    static bool warned = false;
    if (!warned) log::warn("navigation: no NavMeshSystem in this world; '{}' cannot walk", gameObject()->path());
    warned = true;
    return;
  }
  s->Register(this);
}

void NavAgent::OnDisable() {
  if (NavMeshSystem* s = system()) s->Unregister(this);
}

void NavAgent::OnDestroy() {
  if (NavMeshSystem* s = system()) s->Unregister(this);
  system_ = nullptr;
}

bool NavAgent::SetDestination(const Vec3& target) {
  NavMeshSystem* s = system();
  if (!s) return false;
  s->EnsureBuilt();
  // Tested after EnsureBuilt, so an index assigned during the build counts.
  if (crowdIndex_ < 0) return false;
  return s->Plan(*this, target);
}

// The flag is stored even outside the crowd, and the target is left alone, so the path outlasts a
// stop.
void NavAgent::SetStopped(bool stopped) {
  if (stopped_ == stopped) return;
  stopped_ = stopped;
  if (NavMeshSystem* s = system(); s && crowdIndex_ >= 0) {
    s->ApplyParams(*this, true);
    if (stopped) s->ZeroVelocity(*this);
  }
}

// An unregistered agent with a target reports the last cached length. Zero can also mean there is
// no target, so check hasPath before treating it as arrival.
float NavAgent::remainingDistance() const {
  if (!hasTarget_) return 0;
  if (NavMeshSystem* s = system()) return s->Remaining(*this);
  return remainingCache_;
}

bool NavAgent::pathPending() const {
  NavMeshSystem* s = system();
  if (!s || crowdIndex_ < 0 || !hasTarget_) return false;
  const dtCrowdAgent* ag = s->CrowdAgentOf(*this);
  return ag && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

// A target alone is not enough while in the crowd: a failed request leaves hasTarget_ set but
// reports no path.
bool NavAgent::hasPath() const {
  if (!hasTarget_) return false;
  NavMeshSystem* s = system();
  if (!s || crowdIndex_ < 0) return true;  // kept while taken out of the crowd
  const dtCrowdAgent* ag = s->CrowdAgentOf(*this);
  return ag && ag->targetState != DT_CROWDAGENT_TARGET_NONE && ag->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

Vec3 NavAgent::velocity() const {
  NavMeshSystem* s = system();
  if (!s || crowdIndex_ < 0) return Vec3(0);
  const dtCrowdAgent* ag = s->CrowdAgentOf(*this);
  return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0);
}

// The agent's own fields are cleared first, so this also works while unregistered and no old
// destination is resumed later. The stopped flag stays.
void NavAgent::ResetPath() {
  hasTarget_ = false;
  arrived_ = false;
  remainingCache_ = 0;
  remainingValid_ = false;
  NavMeshSystem* s = system();
  if (s) s->ResetTarget(*this);
}

bool NavAgent::Warp(const Vec3& position) {
  NavMeshSystem* s = system();
  if (!s || !s->EnsureBuilt() || crowdIndex_ < 0) return false;
  Vec3 hit;
  // The largest extent serves as the search distance: extents of (2, 4, 2) search within 4. On
  // failure the agent keeps its place and path, since nothing has been changed yet.
  if (!s->SamplePosition(position, std::max({s->searchExtents.x, s->searchExtents.y, s->searchExtents.z}), hit))
    return false;
  // Leaves the crowd before the transform moves, then rejoins at the sampled point; the return
  // value tells whether that placement gave it an index.
  s->Unplace(*this);
  hasTarget_ = false;
  arrived_ = false;
  remainingCache_ = 0;
  transform()->SetPosition(hit);
  s->Place(*this, hit);
  return crowdIndex_ >= 0;
}

Vec3 NavAgent::nextPosition() const {
  NavMeshSystem* s = system();
  if (s && crowdIndex_ >= 0)
    if (const dtCrowdAgent* ag = s->CrowdAgentOf(*this)) return Vec3(ag->npos[0], ag->npos[1], ag->npos[2]);
  return transform()->position();
}

// Detour uses a different state while an agent crosses an off-mesh connection, so this is false
// during the crossing.
bool NavAgent::isOnNavMesh() const {
  NavMeshSystem* s = system();
  if (!s || crowdIndex_ < 0) return false;
  const dtCrowdAgent* ag = s->CrowdAgentOf(*this);
  return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}


}  // namespace tw
