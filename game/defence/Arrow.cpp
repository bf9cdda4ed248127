/*
 * Keeps the arrow pointing along its flight and, on the first NPC it touches, raises a damage
 * event for targetID, whichever NPC was touched.
 */
#include "game/defence/Arrow.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(Arrow);

void Arrow::Reflect(Fields& f) {
  f("damageValue", damageValue)("targetID", targetID)("_canHit", _canHit)("lifetime", lifetime);
}

void Arrow::Start() { world().Destroy(gameObject(), lifetime); }

void Arrow::Update() {
  RigidBody* body = GetComponent<RigidBody>();
  // A velocity near zero has no direction, and normalising it would give an invalid rotation.
  if (!body || glm::length(body->velocity) < 1e-4f) return;
  transform()->SetRotation(LookRotation(glm::normalize(body->velocity), kUp));
}

void Arrow::OnTriggerEnter(Collider& other) {
  if (!_canHit || !other.gameObject()->CompareTag(Constants::Tags::NPC)) return;
  // Cleared first, so a second contact before the arrow is gone deals no further damage.
  _canHit = false;
  EventManager::TakeDamageNPCAction(targetID, damageValue);
  world().Destroy(gameObject());
}

}  // namespace tw::game
