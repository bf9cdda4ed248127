#pragma once
// An archer on a tower. It takes the nearest enemy of the tower's list that no other archer has
// taken, turns to it and keeps the attack animation on; the animation's release frame calls
// ShootTheTarget, which spends one of the tower's arrows on a ballistic shot that lands on the
// enemy. Out of arrows it waits until the stock refills.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Animator;
class Random;
}  // namespace tw

namespace tw::game {

class EnemyListSO;
class ArcherDataSO;
class TowerController;
class NPCController;
struct ListNPC;

class ArcherController : public Behaviour {
  TW_COMPONENT(ArcherController)
 public:
  EnemyListSO* _enemyListSO = nullptr;
  ArcherDataSO* _archerDataSO = nullptr;
  ObjectRef<Transform> _shootPoint;
  ObjectRef<Animator> _mainAnim;
  ObjectRef<TowerController> _mainTower;
  ObjectRef<NPCController> _currentTarget;
  bool _waitForTheArrow = false;
  float _range = 0;  // the range when it started

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  // Animation events.
  void ShootTheTarget();
  void CheckTargetStatue();
  void AttackSpeedSet(const std::string& type, float value);

  void TowerZoneTriggeredAction(int towerID);
  void RemoveFromListAction(int npcID);

  // Seconds an arrow flies to a target `distance` away: far shots (within 2 of the range) fly
  // 0.3..0.4 s, nearer ones 0.2..0.3 s.
  static float FlightTime(float distance, float range, Random& rng);
  // The launch velocity from `origin` that passes through `aim` after `t` seconds under `gravity`.
  static Vec3 BallisticVelocity(const Vec3& aim, const Vec3& origin, float t, const Vec3& gravity);

 private:
  void TargetUpdate();
  void TurnToTarget(float dt);
  void SetAttack(bool on);
  void DropTarget();
  int TowerArrows() const;
  float TargetHealth() const;
  ListNPC* TargetRecord() const;
  Sequence ArrowWait();

  Subscriptions subs_;
};

}  // namespace tw::game
