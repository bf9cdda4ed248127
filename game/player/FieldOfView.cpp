/*
 * Polls for the player on a timer instead of every frame. Start launches the Watch sequence, which
 * waits and then runs FieldOfViewCheck for as long as the sequence lives. Each check narrows from
 * a sphere query to an angle test to a line test, then publishes the result.
 */
#include "game/player/FieldOfView.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/frame/Constants.h"

namespace tw::game {

TW_REGISTER_COMPONENT(FieldOfView);

void FieldOfView::Start() {
  playerRef.reset(world().FindWithTag(Constants::Tags::Player));
  StartSequence(Watch());
}

Sequence FieldOfView::Watch() {
  for (;;) {
    co_await Wait(0.2);
    FieldOfViewCheck();
  }
}

void FieldOfView::FieldOfViewCheck() {
  const Vec3 eye = transform()->position();
  std::vector<Collider*> found = Physics::OverlapSphere(eye, radius, targetMask);
  if (found.empty()) {
    canSeePlayer = false;
  } else {
    const Vec3 to = found.front()->transform()->position();
    Vec3 dir = to - eye;
    const float len = glm::length(dir);
    // With the target at the eye's own position there is no direction, so a zero vector leaves
    // `between` at 0, which counts as straight ahead.
    dir = len < 0.00001f ? Vec3(0) : dir / len;
    float between = 0;
    if (glm::dot(dir, dir) > 0) {
      const Vec3 fwd = transform()->forward();
      between = glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(fwd), dir), -1.0f, 1.0f)));
    }
    // Half the cone lies on each side: an angle of 90 accepts anything under 45 degrees off
    // forward.
    canSeePlayer = between < angle / 2 && !Physics::Linecast(eye, to, obstructionMask);
  }
  CustomeViewActions::CustomeViewAction(canSeePlayer);
}

void FieldOfView::Reflect(Fields& f) {
  f("radius", radius)("angle", angle)("playerRef", playerRef)("targetMask", targetMask);
  f("obstructionMask", obstructionMask)("canSeePlayer", canSeePlayer);
}

void FieldOfView::Validate(ContentIssues& issues) const {
  if (!(radius >= 0)) issues.Error("FieldOfView.radius", "expected a radius of 0 or more");
  if (!(angle >= 0 && angle <= 360)) issues.Error("FieldOfView.angle", "expected a cone width from 0 to 360 degrees");
}

}  // namespace tw::game
