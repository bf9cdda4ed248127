#pragma once
// Machine levels: production speed and exchange rate per level of each machine.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct LevelStats {
  float productionSpeed = 0;  // seconds between production steps
  int takeSize = 0;           // units taken per exchange
  int takeToReciveValue = 0;  // units given per exchange
  void Reflect(Fields& f) {
    f("productionSpeed", productionSpeed)("takeSize", takeSize)("takeToReciveValue", takeToReciveValue);
  }
};

struct RequestValues {
  StoneTypes::StoneType StoneType = StoneTypes::StoneType::not_;
  int value = 0;
  void Reflect(Fields& f) { f("StoneType", StoneType)("value", value); }
};

struct LevelValues {
  ExchangeUpgradeType exchangeUpgradeTypes = ExchangeUpgradeType::wood;
  ObjectOpenCloseType openCloseType = ObjectOpenCloseType::not_;
  int level = 0;
  std::vector<LevelStats> levelStatsArray;  // index = level
  std::vector<RequestValues> requestValuesArray;

  // The stats of the current level, clamped into the table; none for an empty table.
  const LevelStats* Current() const;
  void Reflect(Fields& f) {
    f("exchangeUpgradeTypes", exchangeUpgradeTypes)("openCloseType", openCloseType)("level", level);
    f("levelStatsArray", levelStatsArray)("requestValuesArray", requestValuesArray);
  }
};

class ExchangeLevelData : public Asset {
  TW_ASSET(ExchangeLevelData)
 public:
  std::vector<LevelValues> exchangeLevelDataList;

  // The first entry for that machine, or none.
  LevelValues* ReturnMachineData(ExchangeUpgradeType machineType);

  // The upgrade that raises a machine (none for a machine without one).
  static UpgradeType UpgradeOf(ExchangeUpgradeType machineType);

  void Reflect(Fields& f) override { f("exchangeLevelDataList", exchangeLevelDataList); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
