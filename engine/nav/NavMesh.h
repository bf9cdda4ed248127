#pragma once
// Walkable ground, solid obstacles and the navigation mesh built from them.
//
// Designers put a NavSurface (a box: its top is the ground) on the ground, paths and bridges, and a
// NavObstacle on rocks, trees and buildings. NavMeshSystem builds one Recast mesh from every active
// surface and obstacle the first time an agent needs it (or at the first frame), caches it by a hash
// of the input geometry, and rebuilds when that geometry changes: an obstacle or a bridge shown or
// hidden, or moved and then left still for `settleSeconds`. Obstacles are static solids: their tops
// are never walkable. The system also steps the crowd of NavAgents each frame (see NavAgent.h).
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/World.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtCrowd;
class dtQueryFilter;
struct dtCrowdAgent;

namespace tw {

class NavAgent;

// Walkable ground: the top face of a box, in the object's space.
class NavSurface final : public Component {
  TW_COMPONENT(NavSurface)
 public:
  Vec3 center{0, 0, 0};
  Vec3 size{10, 1, 10};

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyComponent() override;
};

enum class NavObstacleShape { box, cylinder };
template <> struct EnumNames<NavObstacleShape> {
  static std::span<const EnumEntry<NavObstacleShape>> entries();
};

// A solid the agents walk around: a box (center/size) or an upright cylinder (center/radius/height),
// in the object's space.
class NavObstacle final : public Component {
  TW_COMPONENT(NavObstacle)
 public:
  NavObstacleShape shape = NavObstacleShape::box;
  Vec3 center{0, 0, 0};
  Vec3 size{1, 1, 1};
  float radius = 0.5f;
  float height = 2.0f;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

 protected:
  void OnActivate() override;
  void OnDeactivate() override;
  void OnDestroyComponent() override;
};

// Recast settings; lengths in world units.
struct NavBuildSettings {
  float cellSize = 0.3f;
  float cellHeight = 0.2f;
  float agentRadius = 0.5f;  // obstacles and ground edges are kept this far from agent centres
  float agentHeight = 2.0f;
  float agentMaxClimb = 0.4f;
  float agentMaxSlope = 45.0f;  // degrees
  float regionMinSize = 8;      // cells (side of a square)
  float regionMergeSize = 20;
  float edgeMaxLength = 12.0f;
  float edgeMaxError = 1.3f;
  float detailSampleDistance = 6.0f;  // in cells
  float detailSampleMaxError = 1.0f;  // in cell heights
};

class NavMeshSystem final : public WorldSystem {
 public:
  NavMeshSystem();
  ~NavMeshSystem() override;

  NavBuildSettings settings;
  int maxAgents = 512;
  float maxAgentRadius = 1.0f;
  // Half size of the box searched for the mesh point nearest a destination or a placement.
  Vec3 searchExtents{10, 10, 10};
  // A moved surface or obstacle is taken in once it has been still this long (tweens settle first).
  float settleSeconds = 0.2f;

  // Builds now from the active surfaces and obstacles. False when they give no walkable polygon.
  bool Rebuild();
  // Builds if nothing was built for the current geometry yet. True when a mesh exists.
  bool EnsureBuilt();
  bool built() const;
  bool lastBuildFromCache() const { return lastFromCache_; }
  int polygonCount() const;
  uint64_t geometryHash() const { return builtHash_; }
  // The mesh point nearest `p` within `maxDistance` (each axis).
  bool SamplePosition(const Vec3& p, float maxDistance, Vec3& hit);
  // Corners of the shortest path on the mesh; false when either end is off the mesh.
  bool CalculatePath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners);
  // Agents currently placed in the crowd.
  int crowdAgentCount() const;

  // The crowd steps on a worker thread beside the rest of the frame: each frame's Update applies
  // the step started the frame before (transforms, arrivals), then starts the next one. Every read
  // or change of an agent waits for a running step first, so runs repeat exactly. Off: the step
  // runs inline and is applied at once.
  bool crowdOnWorker = true;
  // Waits until the running step (if any) has finished.
  void WaitForCrowd();
  // Wall time of the last step on the worker.
  double lastCrowdStepSeconds() const;

  // Drops every cached mesh (tests that measure a cold build).
  static void ClearCache();

  void Update(World& w, float dt) override;
  void SceneUnloaded(World& w) override;

 private:
  friend class NavAgent;
  friend class NavSurface;
  friend class NavObstacle;
  struct Impl;

  void AddGeometry(Component* c);
  void RemoveGeometry(Component* c);
  uint64_t GeometrySignature() const;
  void Register(NavAgent* a);
  void Unregister(NavAgent* a);
  void Place(NavAgent& a, const Vec3& at);  // puts the agent into the crowd, re-plans its path
  void Unplace(NavAgent& a);
  bool Plan(NavAgent& a, const Vec3& want);
  float Remaining(const NavAgent& a) const;
  void ApplyParams(NavAgent& a, bool force);
  void ZeroVelocity(NavAgent& a);
  const dtCrowdAgent* CrowdAgentOf(const NavAgent& a) const;
  void ResetTarget(NavAgent& a);
  void Teardown();
  bool Build(World& w);
  // The crowd once no step runs on it (null without a mesh).
  dtCrowd* Crowd() const;
  void ApplyStep(float dt);

  std::unique_ptr<Impl> impl_;
  World* world_ = nullptr;
  std::vector<NavAgent*> agents_;
  std::vector<Component*> geometry_;
  bool needBuild_ = true;
  bool lastFromCache_ = false;
  uint64_t builtHash_ = 0;
  uint64_t builtSignature_ = 0;
  uint64_t pendingSignature_ = 0;
  double pendingSince_ = 0;
  bool warnedFull_ = false;
  bool stepped_ = false;  // a step ran whose result is not applied yet
  uint64_t meshGeneration_ = 1;  // changes whenever the mesh is torn down or replaced
  float stepDt_ = 0;
};

}  // namespace tw
