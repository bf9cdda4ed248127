#pragma once
// The player's sensor for the zones it walks through: grass or sand underfoot (which also ends a
// swim), and leaving a resource node's inner volume (the node may then grow again).
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class MainDataSO;

class PlayerCollider : public Behaviour {
  TW_COMPONENT(PlayerCollider)
 public:
  bool _canTrigger = false;
  MainDataSO* _mainData = nullptr;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void Reflect(Fields& f) override;

  void PlayerSwimmAction(bool statue, Transform* groundTransform);

 private:
  Subscriptions subs_;
};

}  // namespace tw::game
