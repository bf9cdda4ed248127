#pragma once
// A tower's arrow drop zone: the player standing in it hands over carried arrows, one every
// 0.1 s, into the tower's stock. It shows the stock and, when it wakes, loads it from the save.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
}

namespace tw::game {

class TowerDataSO;
class StoneData;
class CollectData;

class ArrowDropZone : public Behaviour {
  TW_COMPONENT(ArrowDropZone)
 public:
  TowerDataSO* _mainTowerDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  CollectData* _collectDataSO = nullptr;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  ObjectRef<Text> _arrowCounterText;
  ObjectRef<Transform> _uiTransform;
  bool playerInside = false;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void ShootArrowAction(int towerID);

 private:
  void ShowCount();
  Sequence PlayerDrop(ObjectRef<Transform> player);

  Subscriptions subs_;
};

}  // namespace tw::game
