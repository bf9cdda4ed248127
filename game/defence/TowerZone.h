#pragma once
// A tower's fire zone: enemies that walk in become the archers' targets (they stay listed until
// they die or the level restarts), and the player inside is in the safe zone.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class EnemyListSO;
class MainDataSO;

class TowerZone : public Behaviour {
  TW_COMPONENT(TowerZone)
 public:
  int _towerID = 0;
  EnemyListSO* _enemyListSO = nullptr;
  MainDataSO* _mainDataSO = nullptr;

  void Reflect(Fields& f) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void LevelRestartAction(int towerID, Transform* transform);
  void RemoveFromListAction(int npcID);

 private:
  Subscriptions subs_;
};

}  // namespace tw::game
