#pragma once
// The two sides of a fight between the player and an enemy. Enemies call the player through
// IPlayerActions; the player deals its blows through the enemy's INPCActions.
namespace tw {
class Transform;
}

namespace tw::game {

class NPCController;  // the enemy's controller (defined with the enemies)

// What an enemy offers the player. The enemy's controller implements it; when that controller is
// a component, the player also notices its destruction and reads its health manager's `_isDead`.
class INPCActions {
 public:
  virtual ~INPCActions() = default;
  virtual void NPCTakeDamage(float value) = 0;
  virtual void InteractPlayer(Transform* player) = 0;
  virtual void ExitPlayer(Transform* player) = 0;
};

// What the player offers an enemy, in this order.
class IPlayerActions {
 public:
  virtual ~IPlayerActions() = default;
  virtual void PlayerInteractNPC(NPCController* target, INPCActions* InpcActions) = 0;
  virtual void PlayerExitNPC(NPCController* target, INPCActions* InpcActions) = 0;
  virtual void NPCHitDamage(NPCController* hitTarget, float hitValue) = 0;
  virtual void TargetNPCDead(NPCController* hitTarget) = 0;
};

}  // namespace tw::game
