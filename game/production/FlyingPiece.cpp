/*
 * Makes display-only copies of a resource's model: SpawnInertPiece creates one and switches off
 * what could react to it, and FlyPiece adds a jump that ends in its destruction.
 */
#include "game/production/FlyingPiece.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/Tween.h"

namespace tw::game {

GameObject* SpawnInertPiece(const TemplateRef& piece, const Vec3& at, Transform* parent) {
  if (!piece || !World::Current()) return nullptr;
  GameObject* g = Instantiate(piece, at, Quat(1, 0, 0, 0), parent);
  // The true argument takes in colliders on inactive children as well.
  for (Collider* c : g->GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
  // A pickup on the copy would make it collectable once its first second is over.
  if (auto* pickup = dynamic_cast<Behaviour*>(g->GetComponentByTypeName("CollectableObject")))
    pickup->SetEnabled(false);
  return g;
}

void FlyPiece(const TemplateRef& piece, const Vec3& from, const Vec3& to, float power, float duration) {
  GameObject* g = SpawnInertPiece(piece, from);
  if (!g) return;
  // The copy may already be gone when the jump completes.
  ObjectRef<GameObject> ref(g);
  Tweens::Jump(g->transformPtr(), to, power, 1, duration).OnComplete([ref] {
    if (GameObject* p = ref.get()) Destroy(p);
  });
}

}  // namespace tw::game
