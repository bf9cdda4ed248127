#pragma once
// The tools. Farmer bots index the list by the resource number of their digging area.
#include <string>
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct WeaponDataList {
  WeaponType weaponType = WeaponType::not_;
  StoneType diggingType = StoneType::not_;  // the resource this tool digs
  UpgradeType upgradeType = UpgradeType::not_;
  int level = 0;                         // current tool level
  std::vector<int> levelToDestroyCount;  // farmer bots' hits per level, index level - 1
  std::vector<int> levelToAddCoinValue;
  float attackSpeed = 0;
  std::vector<std::string> weaponLevelImage;
  void Reflect(Fields& f) {
    f("weaponType", weaponType)("diggingType", diggingType)("upgradeType", upgradeType)("level", level);
    f("levelToDestroyCount", levelToDestroyCount)("levelToAddCoinValue", levelToAddCoinValue);
    f("attackSpeed", attackSpeed)("weaponLevelImage", weaponLevelImage);
  }
};

class WeaponDataSO : public Asset {
  TW_ASSET(WeaponDataSO)
 public:
  std::vector<WeaponDataList> weaponDataList;

  // The first tool that digs that resource, or none.
  WeaponDataList* ToolFor(StoneType diggingType);

  void Reflect(Fields& f) override { f("weaponDataList", weaponDataList); }
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
