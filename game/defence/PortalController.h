#pragma once
// A glowing gateway. Once the portal hint has been shown it hums when the player comes within 15;
// walking in switches its trigger off. It opens (and asks for its hints the first time) when it is
// first shown in play. With a `_destination` set it also takes the player there.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Collider;
class ParticleEffect;
}  // namespace tw

namespace tw::game {

class TowerDataSO;

class PortalController : public Behaviour {
  TW_COMPONENT(PortalController)
 public:
  ObjectRef<ParticleEffect> _portalParticle;
  ObjectRef<Collider> _mainCol;
  ObjectRef<Transform> _player;
  bool _isEnable = true;
  bool _isInside = false;
  TowerDataSO* _towerDataSO = nullptr;
  ObjectRef<Transform> _destination;  // where walking in takes the player; none: nowhere

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;

  void PortalOpenAction();

 private:
  void ShowGlow();
  Subscriptions subs_;
};

}  // namespace tw::game
