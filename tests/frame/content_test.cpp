/*
 * Checks content loading from both ends. The first test loads the project's own data directory and
 * holds its opening numbers and price growth to set ranges. The second gives a fresh ContentDB one
 * sound upgrade table and one broken asset per case, then expects FinishAssets to throw a
 * ContentError whose text names the asset file and the faulty entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/content/Content.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/WeaponDataSO.h"

using namespace tw;
using namespace tw::game;

namespace {
// Turns a ContentError into its text, so that comparing with "" prints the loader's message on
// failure. Exceptions of another type pass through to gtest.
std::string LoadError(ContentDB& db) {
  try {
    db.Load();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}
}  // namespace

TEST(ShippedContentTest, LoadsCleanAndStartsGently) {
  ContentDB db(std::string(TW_SOURCE_DIR) + "/data");
  ASSERT_EQ(LoadError(db), "");

  auto* upgrades = db.Get<GeneralUpgradeDataso>("GeneralUpgradeDataso");
  auto* pack = db.Get<BackPackDataSO>("BackPackDataSO");
  // Stops the test here if either asset is absent, because both pointers are dereferenced below.
  ASSERT_TRUE(upgrades && pack);
  int firstPack = pack->backPackDataList.at(0).CapacityAt(0);
  EXPECT_GE(firstPack, 15);
  EXPECT_LE(firstPack, 25);
  for (UpgradeType tool : {UpgradeType::axeUpgrade, UpgradeType::pickaxeUpgrade}) {
    int hits = upgrades->DataReturner(tool)->upgradeValueData.at(0).weaponDiggingData.destroyCount;
    EXPECT_TRUE(hits == 3 || hits == 4) << Name(tool) << " needs " << hits << " hits at first";
  }
  // Prices grow by a steady factor from one level to the next.
  for (const UpgradeDataClass& u : upgrades->upgradeDataList)
    for (size_t r = 2; r < u.upgradeValueData.size(); ++r) {
      // Starting at r = 2 keeps row 0 out of the ratios, so its price is never a divisor. The cast
      // avoids whole-number division, which would turn 15 / 10 into 1.
      double ratio = double(u.upgradeValueData[r].upgradeRequestData.requestValue) /
                     u.upgradeValueData[r - 1].upgradeRequestData.requestValue;
      // Ratios from 1.4 to 1.6 pass, which leaves room for whole prices: 15 to 23 is about 1.53.
      EXPECT_NEAR(ratio, 1.5, 0.1) << Name(u.upgradeType) << " level " << r;
    }
}

TEST(ContentValidationTest, BrokenTablesAreReportedWithTheirPlace) {
  // Each upgrade type in use gets two levels: an empty row 0 and a row 1 costing 10 gold. The pack
  // and machine cases depend on that count of two, since they supply one row only.
  Json upgrades = {{"type", "GeneralUpgradeDataso"}, {"upgradeDataList", Json::array()}};
  for (const auto& u : GeneralUpgradeDataso::TypesInUse())
    upgrades["upgradeDataList"].push_back(
        {{"upgradeType", Name(u)}, {"upgradeValueData", Json::array({Json::object(), {{"upgradeRequestData",
            {{"requestCoinType", "gold"}, {"requestValue", 10}}}}})}});
  // Fills in what the tool and exchange rows need, so that the reported error comes from the
  // Broken asset and not from this table. The rfind call at position 0 is a prefix test.
  for (auto& row : upgrades["upgradeDataList"])
    if (row["upgradeType"] == "axeUpgrade" || row["upgradeType"] == "pickaxeUpgrade")
      for (auto& level : row["upgradeValueData"]) level["weaponDiggingData"] = {{"destroyCount", 3}};
    else if (std::string(row["upgradeType"]).rfind("exchange", 0) == 0)
      for (auto& level : row["upgradeValueData"]) level["productionSpeed"] = 1;

  struct Case {
    const char* what;
    Json asset;
    std::string expected;  // part of the error
  } cases[] = {
      {"resources out of order",
       {{"type", "CollectData"}, {"CollectDataListt", {{{"stoneType", "not"}}, {{"stoneType", "stone"}}}}},
       "CollectDataListt[1].stoneType: expected 'wood'"},
      {"pack shorter than its upgrade",
       {{"type", "BackPackDataSO"}, {"backPackDataList", {{{"maxPackValues", {{{"maxPackCount", 20}}}}}}}},
       "backPackDataList[0].maxPackValues: the 'playerPack' upgrade has 2 levels but only 1"},
      {"upgrade without rows",
       {{"type", "GeneralUpgradeDataso"}, {"upgradeDataList", {{{"upgradeType", "train"}}}}},
       "upgradeDataList[0].upgradeValueData: expected one row per level"},
      {"tool list off its resource numbers",
       {{"type", "WeaponDataSO"}, {"weaponDataList", {{{"weaponType", "axe"}, {"diggingType", "wood"}}}}},
       "weaponDataList[0].diggingType: entry 0 must dig 'not' or nothing"},
      {"piece template missing",
       {{"type", "StoneData"}, {"StoneDataLists", {{{"stoneType", "wood"}}}}},
       "StoneDataLists[0].stonePiece"},
      {"tower without levels",
       {{"type", "TowerDataSO"}, {"towerStatesList", Json::array()}},
       "towerStatesList: expected one row per tower level"},
      {"machine short of levels",
       {{"type", "ExchangeLevelData"},
        {"exchangeLevelDataList", {{{"exchangeUpgradeTypes", "wood"}, {"levelStatsArray", {{{"productionSpeed", 1}}}}}}}},
       "levelStatsArray: machine 'wood' reaches 2 levels but has 1 rows"},
  };
  for (const Case& c : cases) {
    ContentDB db;
    db.AddAsset("GeneralUpgradeDataso", upgrades);
    db.AddAsset("Broken", c.asset);
    // Stays empty if FinishAssets does not throw, and then both searches below fail and report the
    // case.
    std::string error;
    try {
      db.FinishAssets();
    } catch (const ContentError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(error.find("assets/Broken.json"), std::string::npos) << c.what << ": " << error;
  }
}
