#pragma once
// The depot beside the farmer houses: one counter per resource, each with a maximum that grows
// with its storage upgrade level. Farmer bots unload into it, the player empties it by standing
// in its zone, and a helper fetches wood from it whenever a watched tower runs low on arrows.
// Every counter is saved as it changes.
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw {
class Text;
}

namespace tw::game {

class StoneData;
class StorageUpgradeDataSO;
class TowerDataSO;
class GeneralUpgradeDataso;
class BackPackDataSO;
struct TowerStorageData;

// What the storage reads of a tower it watches; the tower component implements it.
class TowerArrowStock {
 public:
  virtual ~TowerArrowStock() = default;
  virtual TowerDataSO* ArrowStockData() const = 0;
};

// What the storage needs of a helper fetching wood; the helper component implements it.
class StorageHelper {
 public:
  virtual ~StorageHelper() = default;
  virtual bool isOnTheWay() const = 0;
  virtual void SetOnTheWay(bool onTheWay) = 0;
  // The helper's own slots (the same layout as the storage's).
  virtual StorageUpgradeDataSO* HelperStorageData() const = 0;
  virtual int HelperID() const = 0;
};

class Storage : public Behaviour {
  TW_COMPONENT(Storage)
 public:
  // Arrows a watched tower must fall below before the helper loads wood.
  static constexpr int kLowArrows = 100;

  int _storageID = 0;
  StoneData* _stoneDataSO = nullptr;
  StorageUpgradeDataSO* _storageUpgradeDataSO = nullptr;
  TowerDataSO* _mainTowerSO = nullptr;
  bool _playerCanCollecTheMoney = false;
  bool _helperCanCollecTheMoney = false;
  bool flag = true;
  std::vector<ObjectRef<Text>> _counterText;
  ObjectRef<Transform> _uiTransform;
  TemplateRef _colliderForUI;
  ObjectRef<Transform> _collectMoneyPos;
  GeneralUpgradeDataso* _generalUpgradeDataSO = nullptr;
  std::vector<ObjectRef<GameObject>> _allTowerList;  // objects carrying a TowerArrowStock
  TowerDataSO* _currentTower = nullptr;
  bool _waitForTheDownArrow = true;
  BackPackDataSO* _backPackDataSO = nullptr;
  bool _farmerStatue = false;
  ObjectRef<Transform> _helper;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  // A farmer bot unloads (the bot tests the maximum itself).
  void AddCoinToStorage(StoneType addStoneType, int addValue);
  void GeneralUpgradeAction(UpgradeType upgradeType);

  // A slot's maximum at the current level of its storage upgrade.
  int MaxOf(const TowerStorageData& slot) const;
  int CountOf(StoneType type) const;

 private:
  void LoadSlots();
  void ShowSlot(size_t index);
  void SaveSlot(const TowerStorageData& slot);
  Sequence PlayerLoop();
  Sequence HelperLoop();
  StorageHelper* HelperNow() const;
  bool HasRoomForWood(StorageHelper& helper) const;
  void ServeAnotherHelperIfDone();

  ObjectRef<Transform> player_;
  // Every helper in the zone, in the order they came: the loading goes on for the next one
  // when the one served is full or leaves.
  std::vector<ObjectRef<Transform>> helpersInside_;
  Subscriptions subs_;
};

}  // namespace tw::game
