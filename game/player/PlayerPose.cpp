/*
 * Turns the animator's state name and phase into limb rotations, so the character moves without a
 * skeleton. Start captures the six limbs in the rig. After that, each late update picks a pose,
 * computes one angle set from the phase and hands it to the rig. No motion is carried over between
 * frames except the swing variant and the last phase, which keep a blow consistent from start to
 * end.
 */
#include "game/player/PlayerPose.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "engine/anim/Animator.h"
#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/components/ParticleEffect.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PlayerPose);

namespace {
constexpr float kTau = 6.2831853f;

struct Key {
  float phase, value;
};
// Eased between key frames; the keys cover 0..1.
float Curve(float p, std::initializer_list<Key> keys) {
  const Key* prev = keys.begin();
  for (const Key* k = keys.begin(); k != keys.end(); ++k) {
    if (p <= k->phase) {
      if (k == keys.begin()) return k->value;
      float span = k->phase - prev->phase;
      float t = span > 0 ? (p - prev->phase) / span : 1;
      t = t * t * (3 - 2 * t);
      return prev->value + (k->value - prev->value) * t;
    }
    prev = k;
  }
  return prev->value;
}
}  // namespace

PlayerPose::Pose PlayerPose::PoseFor(const std::string& s) {
  // rfind with position 0 is a prefix test, so any state starting with "Chop" matches. Unknown
  // names fall through to idle.
  if (s.rfind("Chop", 0) == 0) return Pose::chop;
  if (s.rfind("Mine", 0) == 0) return Pose::mine;
  if (s == "Attack") return Pose::attack;
  if (s == "Run") return Pose::run;
  if (s == "Walk") return Pose::walk;
  return Pose::idle;
}

void PlayerPose::Start() {
  anim_.reset(GetComponent<Animator>());
  rig_.Capture({&body, &head, &armL, &armR, &legL, &legR});
}

void PlayerPose::LateUpdate() {
  Animator* a = anim_.get();
  const float p = a ? a->normalizedTime() : 0;
  pose_ = a ? PoseFor(a->currentStateName()) : Pose::idle;

  // The swing variant is taken when a blow starts, so a blow never changes shape half-way.
  if (pose_ == Pose::attack && (p < lastPhase_ || p < 0.05f) && a) swingVariant_ = a->GetInteger("AttackID") == 1;
  // Stored in every pose, so a phase that drops, say from 0.98 to 0.1, reads as a new blow.
  lastPhase_ = p;

  // Rest angles are rebuilt each frame. A case sets just what it moves, and the rest falls back to
  // these.
  Vec3 bodyRot(0), headRot(0), armLRot(0, 0, 8), armRRot(0, 0, -8), legLRot(0), legRRot(0), bodyLift(0);
  switch (pose_) {
    case Pose::idle: {
      const float s = std::sin(p * kTau);
      bodyLift.y = 0.015f * s;
      armLRot.z += 2 * s;
      armRRot.z -= 2 * s;
      break;
    }
    case Pose::walk:
    case Pose::run: {
      const float amp = pose_ == Pose::run ? runSwing : walkSwing;
      const float s = std::sin(p * kTau);
      legLRot.x = amp * s;
      legRRot.x = -amp * s;
      armLRot.x = -amp * 0.9f * s;
      armRRot.x = amp * 0.9f * s;
      // The absolute cosine lifts the body twice per cycle, highest as the legs pass each other,
      // where the sine is 0.
      bodyLift.y = 0.06f * std::abs(std::cos(p * kTau));
      bodyRot.x = pose_ == Pose::run ? 10 : 4;
      break;
    }
    case Pose::chop:
    case Pose::mine: {
      // Wind up over the shoulder, strike at the hit frame (about half-way), come back.
      const bool chop = pose_ == Pose::chop;
      const float top = chop ? -175 : -195;
      const float hit = chop ? -75 : -45;
      // First and last keys are equal, so a repeated swing joins without a jump.
      armRRot.x = Curve(p, {{0, -25}, {0.38f, top}, {0.5f, hit}, {0.62f, hit + 10}, {1, -25}});
      armRRot.y = chop ? Curve(p, {{0, 0}, {0.38f, 35}, {0.5f, -10}, {1, 0}}) : 0;
      armLRot.x = armRRot.x * 0.8f;
      armLRot.z = 0;
      armRRot.z = 0;
      bodyRot.x = Curve(p, {{0, 0}, {0.38f, -8}, {0.5f, 14}, {0.62f, 12}, {1, 0}});
      bodyRot.y = chop ? Curve(p, {{0, 0}, {0.38f, 25}, {0.5f, -15}, {1, 0}}) : 0;
      legLRot.x = -12;
      legRRot.x = 10;
      break;
    }
    case Pose::attack: {
      if (swingVariant_ == 0) {  // a sweep across the front
        armRRot.x = -85;
        armRRot.y = Curve(p, {{0, 0}, {0.35f, 75}, {0.5f, -70}, {0.65f, -75}, {1, 0}});
        bodyRot.y = Curve(p, {{0, 0}, {0.35f, 30}, {0.5f, -30}, {1, 0}});
      } else {  // a blow from above
        armRRot.x = Curve(p, {{0, -30}, {0.35f, -170}, {0.5f, -60}, {0.65f, -55}, {1, -30}});
        bodyRot.x = Curve(p, {{0, 0}, {0.35f, -6}, {0.5f, 14}, {1, 0}});
      }
      armLRot = Vec3(-30, 0, 20);
      legLRot.x = -15;
      legRRot.x = 12;
      break;
    }
  }
  // The head hangs under the body, so it cancels half the lean: 14 degrees forward gives the head
  // -7.
  headRot.x = -bodyRot.x * 0.5f;

  // The indices must follow the order of the limbs given to Capture in Start.
  rig_.Pose(body, 0, bodyRot, bodyLift);
  rig_.Pose(head, 1, headRot);
  rig_.Pose(armL, 2, armLRot);
  rig_.Pose(armR, 3, armRRot);
  rig_.Pose(legL, 4, legLRot);
  rig_.Pose(legR, 5, legRRot);

  if (ParticleEffect* t = trail.get()) {
    const bool walking = pose_ == Pose::walk || pose_ == Pose::run;
    if (walking && !t->isPlaying()) t->Play();
    if (!walking && t->isPlaying()) t->Stop();
  }
}

void PlayerPose::Reflect(Fields& f) {
  f("body", body)("head", head)("armL", armL)("armR", armR)("legL", legL)("legR", legR)("trail", trail);
  f("walkSwing", walkSwing)("runSwing", runSwing);
}

}  // namespace tw::game
