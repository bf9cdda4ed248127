#pragma once
// A tower's health: a bar that faces the camera, a shake on every blow, a fall of one state when
// it runs out, and at state 0 a restart of the level. Health is never saved: every start, rise,
// fall and reset fills it to the current row's maximum.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Image;
}

namespace tw::game {

class TowerController;
class TowerDataSO;

class TowerHealthManager : public Behaviour {
  TW_COMPONENT(TowerHealthManager)
 public:
  ObjectRef<Image> _healthBar;
  ObjectRef<TowerController> _mainTowerController;
  TowerDataSO* _mainTowerDataSO = nullptr;
  float currnetHealth = 0;
  bool flag = true;  // no shake running

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  void TowerTakeTheDamageAction(int towerID, float damageValue);
  void TowerStateDownAction(int towerID);
  void TowerUpgradeAction(int towerID);
  void ResetTheTowerAction(int towerID);

  // A fall was asked for and the refill that ends it has not come yet.
  bool falling() const { return falling_; }

 private:
  bool Mine(int towerID) const;
  float MaxHealth() const;
  void Refill();
  Sequence RefillSoon();

  Subscriptions subs_;
  bool falling_ = false;
};

}  // namespace tw::game
