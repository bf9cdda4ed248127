/*
 * Finds upgrade entries by type, reads their current and next level rows, and checks the whole
 * table. DataReturner gives the entry; Current and Next then index its rows by upgradeLevel, where
 * row 0 is level 0. Validate reports bad entries one by one and then uses DataReturner to confirm
 * that each type in TypesInUse has one.
 */
#include "game/frame/GeneralUpgradeDataso.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "game/frame/ContentChecks.h"

namespace tw::game {

TW_REGISTER_ASSET(GeneralUpgradeDataso);

// Out-of-range levels are clamped: with four rows, level 9 reads row 3. An empty table gives null,
// so callers have to check the result.
const UpgradeValueData* UpgradeDataClass::Current() const {
  if (upgradeValueData.empty()) return nullptr;
  int i = std::clamp(upgradeLevel, 0, static_cast<int>(upgradeValueData.size()) - 1);
  return &upgradeValueData[static_cast<size_t>(i)];
}

// Unlike Current, a negative level is not clamped but gives null. Indexing one past the level
// relies on IsLastLevel having ruled out the final row. At level 1 of three rows this returns row
// 2, which also holds the price of getting there.
const UpgradeValueData* UpgradeDataClass::Next() const {
  if (upgradeLevel < 0 || IsLastLevel()) return nullptr;
  return &upgradeValueData[static_cast<size_t>(upgradeLevel) + 1];
}

// The pointer refers into upgradeDataList, so adding or removing entries can invalidate it.
UpgradeDataClass* GeneralUpgradeDataso::DataReturner(UpgradeType upgradeType) {
  for (auto& e : upgradeDataList)
    if (e.upgradeType == upgradeType) return &e;
  return nullptr;
}

const UpgradeDataClass* GeneralUpgradeDataso::DataReturner(UpgradeType upgradeType) const {
  // The cast is sound only while the non-const overload just searches and changes nothing.
  return const_cast<GeneralUpgradeDataso*>(this)->DataReturner(upgradeType);
}

const std::vector<UpgradeType>& GeneralUpgradeDataso::TypesInUse() {
  using U = UpgradeType;
  // Built on the first call and kept, so the returned reference stays valid. A type added here
  // also becomes a required entry in Validate.
  static const std::vector<U> types = {U::axeUpgrade,    U::pickaxeUpgrade, U::woodFarmer,   U::stoneFarmer,
                                       U::farmerWood,    U::farmerStone,    U::exchangeWood, U::exchangeStone,
                                       U::exchangeArrow, U::train,          U::storage,      U::towerUpgrade,
                                       U::playerPack};
  return types;
}

void GeneralUpgradeDataso::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < upgradeDataList.size(); ++i) {
    const UpgradeDataClass& e = upgradeDataList[i];
    std::string at = "upgradeDataList[" + std::to_string(i) + "]";
    for (size_t j = 0; j < i; ++j)
      if (upgradeDataList[j].upgradeType == e.upgradeType)
        issues.Error(at + ".upgradeType", Quoted(e.upgradeType) + " is listed twice (first at upgradeDataList[" +
                                              std::to_string(j) + "]); only the first would ever be read");
    if (e.upgradeValueData.empty()) {
      issues.Error(at + ".upgradeValueData", "expected one row per level, got none");
      // Without rows, the level and row checks below would have nothing to test.
      continue;
    }
    if (e.upgradeLevel < 0 || e.upgradeLevel >= static_cast<int>(e.upgradeValueData.size()))
      issues.Error(at + ".upgradeLevel", "level " + std::to_string(e.upgradeLevel) + " has no row (there are " +
                                             std::to_string(e.upgradeValueData.size()) + ")");
    bool tool = e.upgradeType == UpgradeType::axeUpgrade || e.upgradeType == UpgradeType::pickaxeUpgrade;
    bool machine = e.upgradeType == UpgradeType::exchangeWood || e.upgradeType == UpgradeType::exchangeStone ||
                   e.upgradeType == UpgradeType::exchangeArrow;
    for (size_t r = 0; r < e.upgradeValueData.size(); ++r) {
      const UpgradeValueData& row = e.upgradeValueData[r];
      std::string rw = at + ".upgradeValueData[" + std::to_string(r) + "]";
      if (tool && row.weaponDiggingData.destroyCount < 1)
        issues.Error(rw + ".weaponDiggingData.destroyCount", "a tool needs at least 1 hit per node, got " +
                                                                  std::to_string(row.weaponDiggingData.destroyCount));
      if (machine && row.productionSpeed <= 0)
        issues.Error(rw + ".productionSpeed", "a machine needs a wait above 0 between steps");
    }
    // Starts at row 1 because each row holds the price of reaching it, and row 0 is where upgrades
    // begin. With three rows, only the prices in rows 1 and 2 are checked.
    for (size_t r = 1; r < e.upgradeValueData.size(); ++r) {
      const auto& price = e.upgradeValueData[r].upgradeRequestData;
      std::string pr = at + ".upgradeValueData[" + std::to_string(r) + "].upgradeRequestData";
      if (price.requestValue <= 0)
        issues.Error(pr + ".requestValue", "expected a price above 0 for reaching a level, got " +
                                               std::to_string(price.requestValue));
      if (price.requestCoinType == StoneType::not_)
        issues.Error(pr + ".requestCoinType", "expected the resource the price is paid in");
    }
  }
  for (UpgradeType t : TypesInUse())
    if (!DataReturner(t)) issues.Error("upgradeDataList", "expected an entry for " + Quoted(t) + ", found none");
}

}  // namespace tw::game
