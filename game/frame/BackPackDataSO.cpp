/*
 * Answers how much the player's pack can hold and checks that content gives enough capacities. The
 * lookups go through CapacityAt on the first pack, and ReturnMaxCapacity takes its level from the
 * playerPack upgrade.
 */
#include "game/frame/BackPackDataSO.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SOShare.h"

namespace tw::game {

TW_REGISTER_ASSET(BackPackDataSO);

int BackPackData::CapacityAt(int level) const {
  if (maxPackValues.empty()) return 0;
  // With 3 rows, level 5 reads row 2 and level -1 reads row 0. The empty check must come first,
  // because clamp needs its upper bound not to be below 0.
  level = std::clamp(level, 0, static_cast<int>(maxPackValues.size()) - 1);
  return maxPackValues[static_cast<size_t>(level)].maxPackCount;
}

bool BackPackDataSO::ReturnPackStatue(int level) const {
  if (backPackDataList.empty()) return false;
  const BackPackData& pack = backPackDataList.front();
  if (pack.maxPackValues.empty()) return false;
  // Strictly less: a pack holding 10 of 10 has no room.
  return pack.currentPackValue < pack.CapacityAt(level);
}

int BackPackDataSO::ReturnMaxCapacity() const {
  if (backPackDataList.empty()) return 0;
  return backPackDataList.front().CapacityAt(CurrentUpgradeLevel(UpgradeType::playerPack));
}

void CheckPackLevels(const BackPackData& pack, UpgradeType upgrade, const std::string& at, ContentIssues& issues) {
  int rows = UpgradeLevelRows(upgrade);
  if (pack.maxPackValues.empty()) {
    issues.Error(at + ".maxPackValues", "expected a capacity per level, got none");
  } else if (rows > 0 && static_cast<int>(pack.maxPackValues.size()) < rows) {
    // Not reached when rows is -1 (no table lists the upgrade). With 5 rows and 3 capacities,
    // CapacityAt would give levels 3 and 4 the last capacity, so this is an error.
    issues.Error(at + ".maxPackValues", "the " + Quoted(upgrade) + " upgrade has " + std::to_string(rows) +
                                            " levels but only " + std::to_string(pack.maxPackValues.size()) +
                                            " capacities are given");
  }
}

void BackPackDataSO::Validate(ContentIssues& issues) const {
  if (backPackDataList.empty()) {
    issues.Error("backPackDataList", "expected the player's pack as the first entry, got none");
    return;
  }
  CheckPackLevels(backPackDataList.front(), UpgradeType::playerPack, "backPackDataList[0]", issues);
}

}  // namespace tw::game
