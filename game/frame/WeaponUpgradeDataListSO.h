/*
 * Holds tool upgrade rows as plain data: the asset owns the rows, each row owns its resource
 * amounts, and the nested Reflect methods expose the whole tree.
 */
#pragma once
// Older tool upgrade table, kept for content compatibility; the game does not read it.
#include <vector>

#include "engine/content/Asset.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct WeaponRequestValues {
  StoneType stoneType = StoneType::not_;
  int value = 0;
  void Reflect(Fields& f) { f("stoneType", stoneType)("value", value); }
};

struct WeaponUpgradeData {
  int level = 0;
  WeaponType weaponType = WeaponType::not_;
  std::vector<WeaponRequestValues> requestValuesArray;
  std::vector<int> addCoinValue;
  // The quoted strings are the field names seen by reflection, so renaming a member need not
  // change them.
  void Reflect(Fields& f) {
    f("level", level)("weaponType", weaponType)("requestValuesArray", requestValuesArray);
    f("addCoinValue", addCoinValue);
  }
};

class WeaponUpgradeDataListSO : public Asset {
  TW_ASSET(WeaponUpgradeDataListSO)
 public:
  std::vector<WeaponUpgradeData> weaponUpgradeDataList;
  void Reflect(Fields& f) override { f("weaponUpgradeDataList", weaponUpgradeDataList); }
};

}  // namespace tw::game
