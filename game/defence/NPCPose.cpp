/*
 * Turns the animator's state name and normalized time into limb angles, with no clip data of its
 * own. LateUpdate picks the pose, starts from a shared hunched stance, overwrites the angles that
 * pose needs and hands all six parts to the rig. Attack and death are shaped by Curve, while idle
 * and walk follow a sine over the phase.
 */
#include "game/defence/NPCPose.h"

#include <cmath>
#include <initializer_list>

#include "engine/anim/Animator.h"
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"

namespace tw::game {

TW_REGISTER_COMPONENT(NPCPose);

namespace {
constexpr float kTau = 6.2831853f;

struct Key {
  float phase, value;
};
// Eases between keys, which must be at least one and sorted by rising phase. Before the first and
// after the last key the value holds.
float Curve(float p, std::initializer_list<Key> keys) {
  const Key* prev = keys.begin();
  for (const Key* k = keys.begin(); k != keys.end(); ++k) {
    if (p <= k->phase) {
      if (k == keys.begin()) return k->value;
      const float span = k->phase - prev->phase;
      float t = span > 0 ? (p - prev->phase) / span : 1;
      // Smoothstep makes the speed zero at each key. From {0, -40} to {0.35, -175}, phase 0.175
      // gives t = 0.5 and the value -107.5.
      t = t * t * (3 - 2 * t);
      return prev->value + (k->value - prev->value) * t;
    }
    prev = k;
  }
  return prev->value;
}
}  // namespace

NPCPose::Pose NPCPose::PoseFor(const std::string& s) {
  if (s == "Walk") return Pose::walk;
  if (s == "Attack") return Pose::attack;
  if (s == "Death") return Pose::death;
  return Pose::idle;
}

void NPCPose::Reflect(Fields& f) {
  f("body", body)("head", head)("armL", armL)("armR", armR)("legL", legL)("legR", legR)("walkSwing", walkSwing);
}

void NPCPose::Start() {
  anim_.reset(GetComponent<Animator>());
  // This order fixes the indices 0 to 5 used by the Pose calls in LateUpdate; change both
  // together.
  rig_.Capture({&body, &head, &armL, &armR, &legL, &legR});
}

void NPCPose::LateUpdate() {
  Animator* a = anim_.get();
  const float p = a ? a->normalizedTime() : 0;
  pose_ = a ? PoseFor(a->currentStateName()) : Pose::idle;
  // The variant is read only when a swing begins, seen by the phase falling back or being under
  // 0.05. AttackAction changes `AnimationID` in mid-swing, and without this the arm would jump.
  if (pose_ == Pose::attack && a && (p < lastPhase_ || p < 0.05f)) variant_ = a->GetInteger("AnimationID") == 1;
  lastPhase_ = p;

  Vec3 bodyRot(12, 0, 0), headRot(0), armLRot(-20, 0, 10), armRRot(-20, 0, -10), legLRot(0), legRRot(0), lift(0);
  switch (pose_) {
    case Pose::idle: {
      const float s = std::sin(p * kTau);
      lift.y = 0.02f * s;
      armLRot.x += 4 * s;
      armRRot.x += 4 * s;
      break;
    }
    case Pose::walk: {
      const float s = std::sin(p * kTau);
      legLRot.x = walkSwing * s;
      legRRot.x = -walkSwing * s;
      // Each arm swings against the leg of its side. With walkSwing 40 and s = 1 the left leg is
      // at 40, the left arm at -48 and the right arm at 8.
      armLRot.x = -20 - walkSwing * 0.7f * s;
      armRRot.x = -20 + walkSwing * 0.7f * s;
      bodyRot.z = 6 * s;  // a waddle
      bodyRot.x = 16;
      // The absolute value lifts the body twice per cycle, highest when the legs pass each other.
      lift.y = 0.07f * std::abs(std::cos(p * kTau));
      break;
    }
    case Pose::attack: {
      if (variant_ == 0) {  // overhead smash
        armRRot.x = Curve(p, {{0, -40}, {0.35f, -175}, {0.5f, -50}, {0.65f, -45}, {1, -40}});
        bodyRot.x = Curve(p, {{0, 10}, {0.35f, -5}, {0.5f, 28}, {1, 10}});
      } else {  // side swipe
        armRRot.x = -80;
        armRRot.y = Curve(p, {{0, 0}, {0.35f, 70}, {0.5f, -65}, {0.65f, -70}, {1, 0}});
        bodyRot.y = Curve(p, {{0, 0}, {0.35f, 25}, {0.5f, -25}, {1, 0}});
      }
      armLRot = Vec3(-35, 0, 25);
      legLRot.x = -18;
      legRRot.x = 14;
      break;
    }
    case Pose::death: {
      // Knees give, the body tips backwards and lies still.
      const float fall = Curve(p, {{0, 0}, {0.6f, 1}, {1, 1}});
      // At full fall the body has gone from 12 to -88 degrees, nearly flat on its back.
      bodyRot.x = 12 - 100 * fall;
      lift.y = -0.35f * fall;
      armLRot = Vec3(-20 - 140 * fall, 0, 10 + 50 * fall);
      armRRot = Vec3(-20 - 140 * fall, 0, -10 - 50 * fall);
      legLRot.x = 40 * fall;
      legRRot.x = 25 * fall;
      headRot.x = -20 * fall;
      break;
    }
  }
  // The head takes back half of the body's pitch, so a walk at 16 gives -8. Death has set its own
  // head angle above.
  if (pose_ != Pose::death) headRot.x = -bodyRot.x * 0.5f;

  rig_.Pose(body, 0, bodyRot, lift);
  rig_.Pose(head, 1, headRot);
  rig_.Pose(armL, 2, armLRot);
  rig_.Pose(armR, 3, armRRot);
  rig_.Pose(legL, 4, legLRot);
  rig_.Pose(legR, 5, legRRot);
}

}  // namespace tw::game
