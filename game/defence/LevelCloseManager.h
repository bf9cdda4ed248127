#pragma once
// A finished level turned gold source: the out-collider rises around its tower, a floating counter
// shows the stock, and one gold is added every `_spawnMoneySpeed` seconds up to the capacity. The
// stock is saved; it grows only while the game runs.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
}

namespace tw::game {

class TowerDataSO;
class LevelEndCoinCollect;

class LevelCloseManager : public Behaviour {
  TW_COMPONENT(LevelCloseManager)
 public:
  TowerDataSO* _mainTowerDataSO = nullptr;
  ObjectRef<LevelEndCoinCollect> _levelEndCoinCollectManager;
  ObjectRef<GameObject> _levelOutCollider;
  ObjectRef<Text> _moneyText;
  int _spawnMoneyCount = 0;
  int _maxMoneyCapacity = 200;
  float _spawnMoneySpeed = 0.3f;
  bool _textFlag = true;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void LateUpdate() override;

  void OutColliderOpenCloseAction(bool statue);
  void TowerTransitionAction(int towerID);

  // The stock changed by the collection zone: text and saved value follow.
  void SetStock(int count);
  int towerID() const;

 private:
  Sequence GoldLoop();
  void ShowCount();
  bool CanAdd() const;

  Subscriptions subs_;
};

}  // namespace tw::game
