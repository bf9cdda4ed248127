#pragma once
// A tower: its state (an index into the tower's level rows), the archers on duty, the body that
// grows with the state and the fire zone around it. Rises come from the upgrade pad, falls from
// the health manager; both re-derive everything from the new row.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"
#include "game/production/Storage.h"

namespace tw::game {

class TowerDataSO;
struct TowerStates;
class ArcherController;
class SOShare;

// The storage watches its arrow stock to send the carrier for wood.
class TowerController : public Behaviour, public TowerArrowStock {
  TW_COMPONENT(TowerController)
 public:
  // A decorative part shown from a state on.
  struct TowerBodyPart {
    int levelToOpen = 0;
    ObjectRef<GameObject> openPart;
    void Reflect(Fields& f) { f("levelToOpen", levelToOpen)("openPart", openPart); }
  };

  TowerDataSO* _mainTowerDataSO = nullptr;
  std::vector<ObjectRef<ArcherController>> _towerMember;  // in duty order
  TemplateRef _indicator;                                  // the fire zone
  ObjectRef<Transform> _restartTransform;
  ObjectRef<Transform> _bodyPart;
  bool _childTower = false;
  std::vector<TowerBodyPart> towerBodyParts;
  ObjectRef<GameObject> fireCollider;
  ObjectRef<SOShare> soSharer;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  TowerDataSO* ArrowStockData() const override { return _mainTowerDataSO; }
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void TowerUpgradeAction(int towerID);
  void TowerStateDownAction(int towerID);
  void RemoveFromListAction(int npcID);

 private:
  const TowerStates* Row() const;
  bool IsMax() const;
  void ShowBodyParts();
  void UpdateFireZone();
  void ArcherOnDuty();
  void ArcherOffDuty();
  void SetAttackSpeeds();
  void MoveBody(float duration);
  void SaveArrows();
  void StateEffect();
  int DutySlots() const;

  Subscriptions subs_;
};

}  // namespace tw::game
