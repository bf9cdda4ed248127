#pragma once
// One storage: the resources it holds and their capacities by upgrade level.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct PackSizeValue {
  int maxPackSizeValue = 0;
  void Reflect(Fields& f) { f("maxPackSizeValue", maxPackSizeValue); }
};

struct UpgradeRequestValue {
  StoneTypes::StoneType StoneType = StoneTypes::StoneType::not_;
  int value = 0;
  void Reflect(Fields& f) { f("StoneType", StoneType)("value", value); }
};

struct TowerStorageData {
  StoneType coinType = StoneType::not_;
  UpgradeType storageUpgradeType = UpgradeType::not_;  // its level selects the capacity
  ObjectOpenCloseType openCloseType = ObjectOpenCloseType::not_;
  int packLevel = 0;
  int currentPackCount = 0;  // units held
  int startSize = 0;
  std::vector<PackSizeValue> maxPackSizeValues;  // capacity by upgrade level
  std::vector<UpgradeRequestValue> upgradeRequestValue;
  bool statue = false;  // full

  // Capacity at `level`, clamped into the table; 0 for an empty table.
  int CapacityAt(int level) const;
  void Reflect(Fields& f) {
    f("coinType", coinType)("storageUpgradeType", storageUpgradeType)("openCloseType", openCloseType);
    f("packLevel", packLevel)("currentPackCount", currentPackCount)("startSize", startSize);
    f("maxPackSizeValues", maxPackSizeValues)("upgradeRequestValue", upgradeRequestValue)("statue", statue);
  }
};

class StorageUpgradeDataSO : public Asset {
  TW_ASSET(StorageUpgradeDataSO)
 public:
  int storageID = 0;
  std::vector<TowerStorageData> towerStorageDataList;

  // The first slot for that resource, or none.
  TowerStorageData* DataFor(StoneType coinType);

  void Reflect(Fields& f) override { f("storageID", storageID)("towerStorageDataList", towerStorageDataList); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
