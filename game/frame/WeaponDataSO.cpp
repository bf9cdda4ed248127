/*
 * Finds the tool that digs a resource and checks the order of the list, which has to suit lookup
 * by position as well as this search.
 */
#include "game/frame/WeaponDataSO.h"

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(WeaponDataSO);

// Asking for not_ gives the first entry that digs nothing rather than null, so callers should pass
// a real resource.
WeaponDataList* WeaponDataSO::ToolFor(StoneType diggingType) {
  for (auto& e : weaponDataList)
    if (e.diggingType == diggingType) return &e;
  return nullptr;
}

void WeaponDataSO::Validate(ContentIssues& issues) const {
  // Indexed by resource number: entry k digs resource k or nothing.
  for (size_t k = 0; k < weaponDataList.size(); ++k) {
    const WeaponDataList& w = weaponDataList[k];
    std::string at = "weaponDataList[" + std::to_string(k) + "]";
    // Entry 2 may dig resource 2 or not_; a position without a tool therefore keeps a not_ entry,
    // so that later tools stay at their own numbers.
    if (w.diggingType != StoneType::not_ && Num(w.diggingType) != static_cast<int32_t>(k))
      issues.Error(at + ".diggingType", "entry " + std::to_string(k) + " must dig " +
                                            Quoted(static_cast<StoneType>(k)) + " or nothing, got " +
                                            Quoted(w.diggingType));
    // The table lookup applies only to an entry that has both a tool and an upgrade.
    if (w.weaponType != WeaponType::not_ && w.upgradeType != UpgradeType::not_ && UpgradeLevelRows(w.upgradeType) < 0)
      issues.Error(at + ".upgradeType", "no upgrade table lists " + Quoted(w.upgradeType));
    for (size_t i = 0; i < w.levelToDestroyCount.size(); ++i)
      if (w.levelToDestroyCount[i] < 1)
        issues.Error(at + ".levelToDestroyCount[" + std::to_string(i) + "]", "expected at least 1 hit");
  }
}

}  // namespace tw::game
