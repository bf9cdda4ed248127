#pragma once
// Engages and releases the player for its enemy: once the chase brings the enemy within a step of
// the player, both sides are told they fight; when the path grows again, both are let go.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/defence/IDeadAction.h"

namespace tw {
class NavAgent;
}

namespace tw::game {

class NPCController;
class INPCActions;

class NPCCollider : public Behaviour, public IDeadAction {
  TW_COMPONENT(NPCCollider)
 public:
  ObjectRef<NPCController> _myController;
  INPCActions* _myINPCActions = nullptr;
  ObjectRef<NavAgent> _agent;
  ObjectRef<Transform> _player;  // set by the controller when it wakes
  ObjectRef<Transform> _target;  // the player while engaged
  bool _targetInside = false;
  bool _isDead = false;
  bool _canChaseThePlayer = false;

  void Reflect(Fields& f) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void Dead() override;

  void Engage();
  void Release();

 private:
  Sequence ChaseLater();
};

}  // namespace tw::game
