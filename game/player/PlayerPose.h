#pragma once
// Poses the character's limbs from the animator's current state and phase, so walking, digging
// and fighting read at a glance without skeletal animation. State names tell the pose: "Walk",
// "Run", "Attack", and dig states whose names start with "Chop" (axe) or "Mine" (pickaxe).
// The head and arms sit under the body, which leans and bobs. The walk smoke trail puffs only
// while walking.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/player/LimbRig.h"
#include "engine/core/Object.h"

namespace tw {
class Animator;
class ParticleEffect;
}  // namespace tw

namespace tw::game {

class PlayerPose : public Behaviour {
  TW_COMPONENT(PlayerPose)
 public:
  ObjectRef<Transform> body, head, armL, armR, legL, legR;
  ObjectRef<ParticleEffect> trail;
  float walkSwing = 35;  // degrees of leg swing at a walk
  float runSwing = 50;

  enum class Pose { idle, walk, run, chop, mine, attack };
  // The pose a state name stands for.
  static Pose PoseFor(const std::string& stateName);

  void Start() override;
  void LateUpdate() override;
  void Reflect(Fields& f) override;

  Pose pose() const { return pose_; }

 private:
  ObjectRef<Animator> anim_;
  LimbRig rig_;
  Pose pose_ = Pose::idle;
  int swingVariant_ = 0;
  float lastPhase_ = 0;
};

}  // namespace tw::game
