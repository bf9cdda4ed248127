#pragma once
// Every upgradable thing with its per-level table. Row `upgradeLevel` holds the values in force,
// row `upgradeLevel + 1` the price of the next upgrade; at the last row the thing is at its last level.
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct UpgradeDatas {
  std::string upgradeSprite;  // panel icon name
  void Reflect(Fields& f) { f("upgradeSprite", upgradeSprite); }
};

// The drop-off station's exchange rate and limits at one level.
struct MachineDataClass {
  int requestValue = 0;
  int giveValue = 0;
  int maxCapacity = 0;
  float productionSpeed = 0;
  void Reflect(Fields& f) {
    f("requestValue", requestValue)("giveValue", giveValue)("maxCapacity", maxCapacity);
    f("productionSpeed", productionSpeed);
  }
};

struct WeaponDiggingData {
  int destroyCount = 0;  // hits the tool needs to break a node
  int dropCount = 0;     // pieces one full break yields
  float animationSpeed = 1;
  void Reflect(Fields& f) { f("destroyCount", destroyCount)("dropCount", dropCount)("animationSpeed", animationSpeed); }
};

// The price of reaching a level.
struct UpgradeRequestData {
  StoneType requestCoinType = StoneType::not_;
  int requestValue = 0;
  void Reflect(Fields& f) { f("requestCoinType", requestCoinType)("requestValue", requestValue); }
};

struct UpgradeValueData {
  float productionSpeed = 0;  // machine: seconds between steps; train: speed factor
  int maxCapacity = 0;
  MachineDataClass machineData;
  WeaponDiggingData weaponDiggingData;
  UpgradeRequestData upgradeRequestData;
  void Reflect(Fields& f) {
    f("productionSpeed", productionSpeed)("maxCapacity", maxCapacity)("machineData", machineData);
    f("weaponDiggingData", weaponDiggingData)("upgradeRequestData", upgradeRequestData);
  }
};

struct UpgradeDataClass {
  UpgradeType upgradeType = UpgradeType::not_;
  int upgradeLevel = 0;  // 0 = first level
  bool enableThisPanel = false;
  UpgradeDatas upgradeData;
  std::vector<UpgradeValueData> upgradeValueData;  // one row per level

  bool IsLastLevel() const { return upgradeLevel + 1 >= static_cast<int>(upgradeValueData.size()); }
  // The row in force (clamped into the table), or none for an empty table.
  const UpgradeValueData* Current() const;
  // The next level's row, or none at the last level.
  const UpgradeValueData* Next() const;

  void Reflect(Fields& f) {
    f("upgradeType", upgradeType)("upgradeLevel", upgradeLevel)("enableThisPanel", enableThisPanel);
    f("upgradeData", upgradeData)("upgradeValueData", upgradeValueData);
  }
};

class GeneralUpgradeDataso : public Asset {
  TW_ASSET(GeneralUpgradeDataso)
 public:
  std::vector<UpgradeDataClass> upgradeDataList;

  // The first entry with that type, or none (the two are the same lookup).
  UpgradeDataClass* DataReturner(UpgradeType upgradeType);
  const UpgradeDataClass* DataReturner(UpgradeType upgradeType) const;
  UpgradeDataClass* UpgradePanelReturner(UpgradeType upgradeType) { return DataReturner(upgradeType); }

  // The upgrades the game reads; each needs an entry.
  static const std::vector<UpgradeType>& TypesInUse();

  void Reflect(Fields& f) override { f("upgradeDataList", upgradeDataList); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
