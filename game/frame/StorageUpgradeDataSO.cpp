/*
 * Finds a storage's slot for a resource, turns an upgrade level into a capacity, and checks that
 * each slot gives enough capacities for its upgrade.
 */
#include "game/frame/StorageUpgradeDataSO.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(StorageUpgradeDataSO);

int TowerStorageData::CapacityAt(int level) const {
  if (maxPackSizeValues.empty()) return 0;
  // With three rows, level 5 reads row 2 and level -1 reads row 0. The empty test has to come
  // first, because the upper bound here would otherwise be -1.
  level = std::clamp(level, 0, static_cast<int>(maxPackSizeValues.size()) - 1);
  return maxPackSizeValues[static_cast<size_t>(level)].maxPackSizeValue;
}

// The result points into the list, so changes made through it change the asset itself.
TowerStorageData* StorageUpgradeDataSO::DataFor(StoneType coinType) {
  for (auto& e : towerStorageDataList)
    if (e.coinType == coinType) return &e;
  return nullptr;
}

void StorageUpgradeDataSO::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < towerStorageDataList.size(); ++i) {
    const TowerStorageData& s = towerStorageDataList[i];
    std::string at = "towerStorageDataList[" + std::to_string(i) + "]";
    // The lengths are compared only when the upgrade has rows; capacities beyond that number are
    // accepted.
    int rows = UpgradeLevelRows(s.storageUpgradeType);
    if (s.maxPackSizeValues.empty())
      issues.Error(at + ".maxPackSizeValues", "expected a capacity per level, got none");
    else if (rows > 0 && static_cast<int>(s.maxPackSizeValues.size()) < rows)
      issues.Error(at + ".maxPackSizeValues", "the " + Quoted(s.storageUpgradeType) + " upgrade has " +
                                                   std::to_string(rows) + " levels but only " +
                                                   std::to_string(s.maxPackSizeValues.size()) + " capacities are given");
  }
}

}  // namespace tw::game
