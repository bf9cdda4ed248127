/*
 * Moves a body by its velocity and gravity, and keeps it on its world's physics list from
 * activation until it is deactivated or destroyed.
 */
#include "engine/physics/RigidBody.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace tw {

TW_REGISTER_COMPONENT(RigidBody);

RigidBody::~RigidBody() { Unregister(); }

void RigidBody::Reflect(Fields& f) { f("velocity", velocity)("useGravity", useGravity)("isKinematic", isKinematic); }

bool RigidBody::active() const {
  const GameObject* g = gameObject();
  return g && g->live() && g->activeInHierarchy() && !g->destroyQueued();
}

Vec3 RigidBody::Integrate(float dt, const Vec3& gravity) {
  if (isKinematic) return Vec3(0);
  // Velocity changes before position, so a body at rest with dt 0.02 and gravity -9.81 gains
  // -0.1962 and already moves about -0.0039 in its first step.
  if (useGravity) velocity += gravity * dt;
  Vec3 d = velocity * dt;
  Transform& t = gameObject()->transform();
  t.SetPosition(t.position() + d);
  return d;
}

void RigidBody::OnActivate() {
  if (registry_) return;
  World* w = gameObject() ? gameObject()->world() : nullptr;
  if (!w) return;
  if (auto* pw = w->GetSystem<PhysicsWorld>()) pw->AddBody(this);
}

void RigidBody::OnDeactivate() { Unregister(); }
void RigidBody::OnDestroyComponent() { Unregister(); }

void RigidBody::Unregister() {
  if (registry_) registry_->RemoveBody(this);
}

}  // namespace tw
