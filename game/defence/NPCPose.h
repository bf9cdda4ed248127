#pragma once
// Poses an enemy's limbs from its animator's state and phase: a hunched, swaying walk, two club
// blows (the animator's `AnimationID` picks the variant), and a fall to the ground on death.
// State names tell the pose: "Walk", "Attack", "Death"; anything else stands idle.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/player/LimbRig.h"

namespace tw {
class Animator;
}

namespace tw::game {

class NPCPose : public Behaviour {
  TW_COMPONENT(NPCPose)
 public:
  ObjectRef<Transform> body, head, armL, armR, legL, legR;
  float walkSwing = 40;  // degrees of leg swing

  enum class Pose { idle, walk, attack, death };
  static Pose PoseFor(const std::string& stateName);

  void Reflect(Fields& f) override;
  void Start() override;
  void LateUpdate() override;
  Pose pose() const { return pose_; }

 private:
  ObjectRef<Animator> anim_;
  LimbRig rig_;
  Pose pose_ = Pose::idle;
  int variant_ = 0;
  float lastPhase_ = 0;
};

}  // namespace tw::game
