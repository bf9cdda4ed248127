#pragma once
// A character that walks the navigation mesh: one DetourCrowd agent driving its object's transform
// (position on the mesh, facing turned towards its velocity at `angularSpeed`).
//
// Rules the game relies on:
// - SetDestination plans the path at once, so hasPath, remainingDistance and pathPending are
//   meaningful on the very next line. Asking again for the same point changes nothing; a point off
//   the mesh is taken to the nearest mesh point; an unreachable one gives the partial path to the
//   nearest reachable place. It returns false when there is no mesh or the agent is not on it.
// - SetStopped(true) holds the agent where it is and keeps its path (remaining distance still
//   follows the path); SetStopped(false) walks on. SetDestination never clears the stopped flag.
// - ResetPath drops the path: no path, remaining distance 0, velocity 0.
// - The agent stops within `stoppingDistance` of its destination; it keeps its path there.
// - Warp puts it at the mesh point nearest a position and drops its path.
// - Disabling the agent or deactivating its object takes it out of the crowd (it does not move);
//   coming back puts it where its transform is and it walks on to the destination it had.
// - Moving the transform from outside (a teleport, a respawn) places the agent there.
// - The crowd steps beside the frame on a worker, so the transform shows the simulation one frame
//   late: nextPosition() is where the agent already is.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw {

class NavMeshSystem;

class NavAgent final : public Behaviour {
  TW_COMPONENT(NavAgent)
 public:
  float speed = 3.5f;
  float acceleration = 8.0f;
  float angularSpeed = 120.0f;  // degrees per second
  float radius = 0.5f;
  float height = 2.0f;
  float stoppingDistance = 0.0f;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  bool SetDestination(const Vec3& target);
  // The destination as placed on the mesh (meaningful while hasPath()).
  Vec3 destination() const { return target_; }
  bool isStopped() const { return stopped_; }
  void SetStopped(bool stopped);
  // Length of the path still to walk; 0 without a path.
  float remainingDistance() const;
  bool pathPending() const;
  bool hasPath() const;
  Vec3 velocity() const;
  void ResetPath();
  bool Warp(const Vec3& position);
  // Where the simulation has the agent (the transform follows it each frame).
  Vec3 nextPosition() const;
  // Placed in the crowd on a mesh polygon.
  bool isOnNavMesh() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class NavMeshSystem;
  NavMeshSystem* system() const;

  NavMeshSystem* system_ = nullptr;
  bool registered_ = false;
  int crowdIndex_ = -1;
  bool stopped_ = false;
  bool hasTarget_ = false;
  bool arrived_ = false;
  bool cornersStale_ = true;
  Vec3 target_{0, 0, 0};
  Vec3 lastWritten_{0, 0, 0};
  bool written_ = false;
  mutable float remainingCache_ = 0;
  mutable bool remainingValid_ = false;
  // The mesh point last found for a destination asked for (see NavMeshSystem::Plan).
  struct Nearest {
    uint64_t mesh = 0;  // 0: nothing found yet
    Vec3 want{0}, extents{0};
    uint64_t ref = 0;  // a dtPolyRef
    float snapped[3] = {0, 0, 0};
  } nearest_;
  struct Applied {
    float speed = -1, acceleration = -1, radius = -1, height = -1;
    bool hold = false;
  } applied_;
};

}  // namespace tw
