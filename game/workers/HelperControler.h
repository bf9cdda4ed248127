#pragma once
// The carrier helper ("Helper"): loaded piece by piece at a storage until its pack is full, then
// walks to its delivery point (the arrow workshop or a tower's upgrade pad), which unloads it;
// emptied, it walks back to the storage. Its pack is saved per line.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "game/frame/Enums.h"
#include "game/frame/IHelperActions.h"
#include "game/frame/Subscriptions.h"
#include "game/production/Storage.h"

namespace tw {
class NavAgent;
class Animator;
}  // namespace tw

namespace tw::game {

class StorageUpgradeDataSO;
class GeneralUpgradeDataso;
struct TowerStorageData;

class HelperControler : public Behaviour, public IHelperActions, public StorageHelper {
  TW_COMPONENT(HelperControler)
 public:
  int helperID = 0;
  StorageUpgradeDataSO* _storageUpgradeDataSO = nullptr;
  ObjectRef<GameObject> _arrowCreatorArea;
  ObjectRef<Storage> _myMainStorage;
  ObjectRef<NavAgent> _mainNav;
  ObjectRef<Collider> _mainCol;
  ObjectRef<Animator> _mainAnim;
  bool _canDrop = false;
  bool _canCollect = false;
  std::vector<bool> _statues;
  int moveCount = 0;
  int resetCount = 0;
  int count = 0;
  int count1 = 0;
  Vec3 _randomVector{0, 0, 0};
  ObjectRef<Transform> _arrowDropZonePos;
  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  bool isOnTheWay_ = false;
  bool statue = false;
  ObjectRef<Transform> _loadObj;  // the crate it carries, shown while its pack holds anything

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void HelperAddCoinAction(StoneType coinType, int addValue, int helperID);
  // The walk animation's step: a step sound when the player is near.
  void FootStep();

  // IHelperActions: what the stations call.
  StorageUpgradeDataSO* storageUpgradeDataSO() const override { return _storageUpgradeDataSO; }
  void DropMoneyAction() override;
  void MoneyDropAction(StoneType dropStoneType, int dropValue) override;
  void MoveToTakeCoin() override;
  // StorageHelper: what the storage reads.
  bool isOnTheWay() const override { return isOnTheWay_; }
  void SetOnTheWay(bool onTheWay) override { isOnTheWay_ = onTheWay; }
  StorageUpgradeDataSO* HelperStorageData() const override { return _storageUpgradeDataSO; }
  int HelperID() const override { return helperID; }

  int Capacity(const TowerStorageData& line) const;
  bool AllFull() const;
  bool AllEmpty() const;

 private:
  void WalkTo(Transform* t, const Vec3& offset = Vec3(0, 0, 0));
  void SetWalk(bool on);
  void SaveLine(const TowerStorageData& line);
  void ShowLoad();
  bool PlayerNear();
  Sequence ArmStatue();

  Subscriptions subs_;
  ObjectRef<Transform> player_;
};

}  // namespace tw::game
