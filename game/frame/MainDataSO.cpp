/*
 * Lists the shared play state's content fields and checks them on validation. The tool levels are
 * checked against every weapon data asset, because the hit table they index lives there.
 */
#include "game/frame/MainDataSO.h"

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"
#include "game/frame/WeaponDataSO.h"

namespace tw::game {

TW_REGISTER_ASSET(MainDataSO);

void MainDataSO::Reflect(Fields& f) {
  f("levelID", levelID)("currentMoney", currentMoney)("areaID", areaID)("weaponLevels", weaponLevels);
  f("isDigging", isDigging)("playerMaxHealth", playerMaxHealth)("playerCurrentHealth", playerCurrentHealth);
  f("playerDamageValue", playerDamageValue)("_isGrounGrass", _isGrounGrass)("_isGrounSand", _isGrounSand);
  f("isPlayerInsideSafeZone", isPlayerInsideSafeZone)("currentTower", currentTower);
}

void MainDataSO::Validate(ContentIssues& issues) const {
  if (levelID < 0) issues.Error("levelID", "expected 0 or more, got " + std::to_string(levelID));
  // Farmer bots index the tool list by resource number and its hit table by level - 1.
  for (WeaponDataSO* tools : AllAssets<WeaponDataSO>()) {
    for (size_t k = 0; k < weaponLevels.size(); ++k) {
      // A level of 0 or less has no row to look up, and a resource beyond the tool list has no
      // table to compare with, so both pass.
      if (k >= tools->weaponDataList.size() || weaponLevels[k] <= 0) continue;
      const auto& hits = tools->weaponDataList[k].levelToDestroyCount;
      // Level 3 reads row 2 and so needs three rows; a table with two is reported.
      if (static_cast<size_t>(weaponLevels[k]) > hits.size())
        issues.Error("weaponLevels[" + std::to_string(k) + "]",
                     "tool level " + std::to_string(weaponLevels[k]) + " has no row in " + tools->name +
                         ".weaponDataList[" + std::to_string(k) + "].levelToDestroyCount (it has " +
                         std::to_string(hits.size()) + ")");
    }
  }
}

}  // namespace tw::game
