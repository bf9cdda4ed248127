#pragma once
// The closed level's coin pile: the player standing in it takes one gold every 0.1 s; the gold
// courier ("HelperV2") loads it the same way until it is full and goes back to its post.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"

namespace tw::game {

class LevelCloseManager;
class StoneData;
class BackPackDataSO;
class GoldCourier;

class LevelEndCoinCollect : public Behaviour {
  TW_COMPONENT(LevelEndCoinCollect)
 public:
  ObjectRef<LevelCloseManager> _levelCloseManager;
  StoneData* _stoneDataSO = nullptr;
  BackPackDataSO* _backPackDataSO = nullptr;
  bool _canSpawnMoney = false;
  bool _playerInsideTakeCoin = false;
  bool _helperV2InsideTakeCoin = false;
  ObjectRef<Component> _collectorHelper;  // the courier in the zone

  void Reflect(Fields& f) override;
  void Start() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

 private:
  Sequence PlayerLoop(ObjectRef<Transform> player);
  Sequence HelperLoop();
  GoldCourier* Courier() const;
  int Stock() const;
  bool TakeOne();
  void FlyPiece(Transform* to);

  bool playerLoop_ = false;
  bool helperLoop_ = false;
};

}  // namespace tw::game
