#pragma once
// One farmer bot: walks to the nearest grown node of its house's kind, digs it with the bots' tool
// level, takes the pieces into its own pack, walks home when full and unloads into the storage
// piece by piece. Its load is saved.
#include <string>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "game/frame/Enums.h"
#include "game/gathering/FarmerCoinReceiver.h"

namespace tw {
class NavAgent;
class Animator;
}  // namespace tw

namespace tw::game {

class FarmerBotDataSO;
class StoneData;
class MainDataSO;
class WeaponDataSO;
class GeneralUpgradeDataso;
class FarmerHouseManager;
class Storage;
class StoneArea;
struct DiggingObjectsList;
struct DiggingAreaData;
struct TowerStorageData;
struct UpgradeDataClass;

class FarmerBotController : public Behaviour, public FarmerCoinReceiver {
  TW_COMPONENT(FarmerBotController)
 public:
  int _farmerBotID = 0;
  FarmerBotDataSO* _farmerBotDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  ObjectRef<NavAgent> _mainNav;
  ObjectRef<Animator> _mainAnim;
  ObjectRef<Collider> _mainCol;
  ObjectRef<FarmerHouseManager> _mainFarmerHouse;
  MainDataSO* _mainDataSO = nullptr;
  WeaponDataSO* _weaponDataSO = nullptr;
  DiggingObjectsList* _myTypeDiggingObjectsList = nullptr;
  ObjectRef<Transform> _selectedAreaTransform;
  int _selectedAreaID = -1;  // the registry entry, by node id (entries move when the list grows)
  ObjectRef<StoneArea> _myStoneArea;
  bool _canFarmNow = false;
  ObjectRef<Transform> _waitPosition;
  ObjectRef<Transform> _storagePosition;
  bool _search = false;
  int _currentPackValue = 0;
  bool _dropCoin = false;
  ObjectRef<Storage> _myMainStorage;
  std::string stoneTag;
  ObjectRef<Transform> _parent;
  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  UpgradeType farmerUpgradeType = UpgradeType::not_;
  ObjectRef<GameObject> _axeObj;
  ObjectRef<Transform> _loadObj;  // the bundle on its back, shown while it carries and grown with the load
  bool _moveToDropCoinArea = false;
  bool _moveToDiggingArea = false;
  bool _chechDistance = false;

  void Reflect(Fields& f) override;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // One dig stroke; the dig animation calls it at each hit.
  void DiggingAction();
  // The walk animation's step: a step sound when the player is near.
  void FootStep();
  // FarmerCoinReceiver.
  void CollectTheCoinAction() override;
  int ReturnMaxPackCount() const override;
  FarmerBotDataSO* farmerBotDataSO() const override { return _farmerBotDataSO; }
  int currentPackValue() const override { return _currentPackValue; }

  StoneType HouseType() const;
  // The storage line of the house's resource, or none.
  TowerStorageData* StorageLine() const;
  bool StorageHasRoom() const;
  // The damage one stroke deals at the bots' tool level (never below level 1).
  int StrokeDamage() const;

 private:
  void MoveToDiggingArea();
  DiggingAreaData* NearestGrown() const;
  void Walk(bool walk, bool dig);
  void GoTo(Transform* t);
  void Save();
  void ShowLoad();
  bool PlayerNear();
  Sequence SearchLoop();
  Sequence UnloadLoop();
  Sequence FullCheckLoop();
  Sequence StartLate();
  Sequence ArmArrival();

  ObjectRef<Transform> player_;
};

}  // namespace tw::game
