/*
 * Looks up machine level rows and checks the table's content. ReturnMachineData finds a machine's
 * entry, whose Current picks the row for its level; UpgradeOf links a machine to its upgrade,
 * which Validate uses to work out how many rows the machine needs.
 */
#include "game/frame/ExchangeLevelData.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(ExchangeLevelData);

const LevelStats* LevelValues::Current() const {
  // Must come before the clamp: with no rows the upper bound would be -1, below the lower bound.
  // With three rows, level 5 reads row 2 and level -1 reads row 0.
  if (levelStatsArray.empty()) return nullptr;
  int i = std::clamp(level, 0, static_cast<int>(levelStatsArray.size()) - 1);
  return &levelStatsArray[static_cast<size_t>(i)];
}

LevelValues* ExchangeLevelData::ReturnMachineData(ExchangeUpgradeType machineType) {
  for (auto& e : exchangeLevelDataList)
    if (e.exchangeUpgradeTypes == machineType) return &e;
  return nullptr;
}

UpgradeType ExchangeLevelData::UpgradeOf(ExchangeUpgradeType machineType) {
  switch (machineType) {
    case ExchangeUpgradeType::wood: return UpgradeType::exchangeWood;
    case ExchangeUpgradeType::stone: return UpgradeType::exchangeStone;
    case ExchangeUpgradeType::arrow: return UpgradeType::exchangeArrow;
    case ExchangeUpgradeType::metal: break;
  }
  return UpgradeType::not_;
}

void ExchangeLevelData::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < exchangeLevelDataList.size(); ++i) {
    const LevelValues& m = exchangeLevelDataList[i];
    std::string at = "exchangeLevelDataList[" + std::to_string(i) + "]";
    // Comparing only with earlier entries keeps an entry from matching itself.
    for (size_t j = 0; j < i; ++j)
      if (exchangeLevelDataList[j].exchangeUpgradeTypes == m.exchangeUpgradeTypes)
        issues.Error(at + ".exchangeUpgradeTypes", "machine " + Quoted(m.exchangeUpgradeTypes) + " is listed twice");
    // Rows count from 0, so level 2 needs three rows; a larger upgrade row count raises that
    // minimum.
    int levels = std::max(m.level + 1, UpgradeLevelRows(UpgradeOf(m.exchangeUpgradeTypes)));
    if (static_cast<int>(m.levelStatsArray.size()) < levels)
      issues.Error(at + ".levelStatsArray", "machine " + Quoted(m.exchangeUpgradeTypes) + " reaches " +
                                                std::to_string(levels) + " levels but has " +
                                                std::to_string(m.levelStatsArray.size()) + " rows");
    for (size_t r = 0; r < m.levelStatsArray.size(); ++r)
      if (m.levelStatsArray[r].productionSpeed <= 0)
        issues.Error(at + ".levelStatsArray[" + std::to_string(r) + "].productionSpeed",
                     "expected a wait above 0 between production steps");
  }
}

}  // namespace tw::game
