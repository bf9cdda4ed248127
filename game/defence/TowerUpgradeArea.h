#pragma once
// The pad beside a tower where its next state is paid for. Carried resources stream onto it one
// piece at a time from the player or a carrier helper; every piece is saved, so a part-paid state
// survives a restart. When every cost of the state is paid the tower rises and the pad shows the
// next state's costs; at the last state the pad is gone for good.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Enums.h"
#include "game/frame/IUIOpenActions.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
}

namespace tw::game {

class TowerDataSO;
class StoneData;
class CollectData;
class MainDataSO;
class UIOpenClose;
class IHelperActions;

// One resource of a state's cost.
struct UpgradeValues {
  StoneType stoneType = StoneType::not_;
  int areaCost = 0;
  bool statue = false;  // fully paid
  int dropedValue = 0;
  bool doneStatue = false;
  UpgradeValues() = default;
  UpgradeValues(StoneType type, int cost, bool paid = false, int droped = 0, bool done = false)
      : stoneType(type), areaCost(cost), statue(paid), dropedValue(droped), doneStatue(done) {}
  void Reflect(Fields& f) {
    f("stoneType", stoneType)("areaCost", areaCost)("statue", statue)("dropedValue", dropedValue);
    f("doneStatue", doneStatue);
  }
};

// The cost of rising from one state.
struct BuildAreaData {
  std::vector<UpgradeValues> upgradeValues;
  void Reflect(Fields& f) { f("upgradeValues", upgradeValues); }
};

class TowerUpgradeArea : public Behaviour, public IUIOpenActions {
  TW_COMPONENT(TowerUpgradeArea)
 public:
  TowerDataSO* _towerDataSO = nullptr;
  std::vector<BuildAreaData> BuildAreaCost;  // one row per tower state
  bool _openObjectStatue = false;
  TemplateRef _colliderForUI;
  std::vector<ObjectRef<Transform>> _stoneDropAreas;
  StoneData* _stoneDataSO = nullptr;
  CollectData* _collectData = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<Transform> _uiTransform;
  ObjectRef<Collider> _mainCol;
  std::vector<ObjectRef<Text>> upgradeText;
  ObjectRef<GameObject> _whiteMesh;
  ObjectRef<GameObject> colliderForUIOpenClose;
  ObjectRef<UIOpenClose> _uiOpenClose;
  std::vector<int> _dropedMoney;
  int build = 0;
  bool playerInside = false;
  bool helperInside = false;
  float _playerMoneyDropSpeed = 0.1f;
  bool _return = false;
  bool flag = true;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void TowerUpgradeSetAction(int towerID);
  void TowerUpgradeStatueAction(bool statue, int towerID);
  void ShowAreaForTask(bool statue) override;
  void UpgradeTheTower(int towerID);

 private:
  BuildAreaData* Row(int state);
  int State() const;
  bool AtLastState() const;
  int EntryCount() const;
  void SetUpEntry(size_t i);
  void ClearTexts();
  void ShowPaid(size_t i);
  void RestorePayments();
  void ResetRow(int state);
  // Pays one piece into entry i; true when that finished the state (the tower rose).
  bool PayPiece(size_t i, Vec3 from, IHelperActions* helper);
  void Pulse();
  Vec3 DropPoint() const;
  Sequence PlayerPayment();
  Sequence HelperPayment(ObjectRef<GameObject> helper);
  Sequence SpeedUp();
  Sequence HelperTimer();
  Sequence ShowLater(bool statue);
  void FindWhiteMesh();

  Subscriptions subs_;
  SequenceHandle speedUp_;
  ObjectRef<Transform> player_;
};

}  // namespace tw::game
