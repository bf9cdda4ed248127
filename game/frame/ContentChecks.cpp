/*
 * Finds how many levels an upgrade has across the loaded tables.
 */
#include "game/frame/ContentChecks.h"

#include <algorithm>

#include "game/frame/GeneralUpgradeDataso.h"

namespace tw::game {

int UpgradeLevelRows(UpgradeType type) {
  // Starting at -1 keeps an unlisted upgrade apart from one listed with 0 rows.
  int rows = -1;
  for (GeneralUpgradeDataso* table : AllAssets<GeneralUpgradeDataso>())
    if (const UpgradeDataClass* e = table->DataReturner(type))
      rows = std::max(rows, static_cast<int>(e->upgradeValueData.size()));
  return rows;
}

}  // namespace tw::game
