/*
 * Registers the resource node asset and checks its content, adding an issue for each problem and
 * carrying on, so one pass can report several.
 */
#include "game/frame/StoneAreaDataSO.h"

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(StoneAreaDataSO);

void StoneAreaDataSO::Validate(ContentIssues& issues) const {
  const StoneArea& a = stoneAreaData;
  if (a.stoneType == StoneType::not_) issues.Error("stoneAreaData.stoneType", "expected the resource it yields");
  if (a.addCoinValue < 0) issues.Error("stoneAreaData.addCoinValue", "expected 0 or more pieces");
  if (a.spawnTimer < 0 || a.timeToGrow < 0) issues.Error("stoneAreaData", "regrow times cannot be negative");
  // An upgrade type of not_ skips the lookup, since such a node names no upgrade; a negative row
  // count means no table lists the type.
  if (a.UpgradeType != UpgradeType::not_ && UpgradeLevelRows(a.UpgradeType) < 0)
    issues.Error("stoneAreaData.UpgradeType", "no upgrade table lists " + Quoted(a.UpgradeType));
}

}  // namespace tw::game
