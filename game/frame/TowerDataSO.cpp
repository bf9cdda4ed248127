/*
 * Picks the stats row for a tower's current level, names the asset's fields for reflection, and
 * checks the content. The lookup tolerates a level outside the list by using the nearest row,
 * while Validate reports the same level as an error.
 */
#include "game/frame/TowerDataSO.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "game/frame/ArcherDataSO.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/NPCData.h"

namespace tw::game {

TW_REGISTER_ASSET(TowerDataSO);

// The row lives inside towerStatesList, so the pointer holds only until that list is resized.
// Callers need to handle null for an empty list.
const TowerStates* TowerDataSO::CurrentState() const {
  if (towerStatesList.empty()) return nullptr;
  // With four rows, state 6 gives row 3 and state -1 gives row 0.
  int i = std::clamp(towerState, 0, static_cast<int>(towerStatesList.size()) - 1);
  return &towerStatesList[static_cast<size_t>(i)];
}

void TowerDataSO::Reflect(Fields& f) {
  f("_enemyListSO", _enemyListSO)("_memberArcherDataSO", _memberArcherDataSO)("_npcDataSO", _npcDataSO);
  f("mainTowerStartArrowCount", mainTowerStartArrowCount)("mainTowerCurrentArrowCount", mainTowerCurrentArrowCount);
  f("towerID", towerID)("towerCurrentHP", towerCurrentHP)("towerMember", towerMember);
  f("currenTowerMember", currenTowerMember)("towerState", towerState);
  f("playerResetTransform", playerResetTransform)("towerStatesList", towerStatesList);
}

void TowerDataSO::Validate(ContentIssues& issues) const {
  if (towerStatesList.empty()) issues.Error("towerStatesList", "expected one row per tower level, got none");
  // An empty list has its own error above, so a state of 0 or more is not reported a second time
  // for it. A negative state is reported either way.
  if (towerState < 0 || (!towerStatesList.empty() && towerState >= static_cast<int>(towerStatesList.size())))
    issues.Error("towerState", "level " + std::to_string(towerState) + " has no row in towerStatesList");
  if (!_enemyListSO) issues.Error("_enemyListSO", "every tower needs its enemy list");
  if (!_memberArcherDataSO) issues.Error("_memberArcherDataSO", "every tower needs its archer stats");
  if (!_npcDataSO) issues.Error("_npcDataSO", "every tower needs its enemy stats");
  if (mainTowerStartArrowCount < 0) issues.Error("mainTowerStartArrowCount", "expected 0 or more arrows");
  for (size_t i = 0; i < towerStatesList.size(); ++i) {
    const TowerStates& s = towerStatesList[i];
    std::string at = "towerStatesList[" + std::to_string(i) + "]";
    // Zero is refused here and for the two waits below, unlike the starting arrow count, where 0
    // is allowed.
    if (s.towerMaxHealth <= 0) issues.Error(at + ".towerMaxHealth", "expected a health above 0");
    if (s.archerAttackSpeed <= 0) issues.Error(at + ".archerAttackSpeed", "expected a wait above 0 between shots");
    if (s.npcStats.npcSpawnSpeed <= 0) issues.Error(at + ".npcStats.npcSpawnSpeed", "expected a wait above 0");
  }
}

}  // namespace tw::game
