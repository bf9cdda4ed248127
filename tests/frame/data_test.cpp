/*
 * Builds small data tables in memory and checks the rules for reading them: how levels are
 * clamped, where an upgrade table ends, which entry wins when a key occurs twice, and what an
 * absent key returns. The enum tests then hold each name table to the numbering of its enum, and
 * pin chosen names and numbers as literals. No content files are loaded, so a failure here points
 * at the data classes or the enums themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/Content.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/Enums.h"
#include "game/frame/GeneralUpgradeDataso.h"

using namespace tw;
using namespace tw::game;

// Room means carrying strictly less than the capacity: 19 of 20 has room, 20 does not. Level 7 is
// read as level 1 and level -1 as level 0, so 29 still fits at level 7 and 20 no longer fits at
// level -1.
TEST(DataTest, PackHasRoomExactlyWhileBelowTheLevelsCapacity) {
  struct Case {
    int carried, level;
    bool room;
  } cases[] = {
      {0, 0, true}, {19, 0, true}, {20, 0, false}, {25, 0, false},  // level 0 holds 20
      {20, 1, true}, {29, 1, true}, {30, 1, false},                  // level 1 holds 30
      {29, 7, true}, {30, 7, false}, {19, -1, true}, {20, -1, false},  // out-of-range levels clamp
  };
  BackPackDataSO bp;
  bp.backPackDataList.push_back(BackPackData{});
  bp.backPackDataList[0].maxPackValues = {{20}, {30}};
  for (const Case& c : cases) {
    // The carried amount is stored in the table itself, while the level is passed with each call.
    bp.backPackDataList[0].currentPackValue = c.carried;
    EXPECT_EQ(bp.ReturnPackStatue(c.level), c.room) << "carrying " << c.carried << " at level " << c.level;
  }
  // Without a pack row there is no capacity to read, so the answers are "no room" and 0.
  BackPackDataSO empty;
  EXPECT_FALSE(empty.ReturnPackStatue(0));
  EXPECT_EQ(empty.ReturnMaxCapacity(), 0);
}

// A level is an index into the rows, so three rows have levels 0 to 2. A level past the end, such
// as 5, also counts as last and has no next row.
TEST(DataTest, TheLastRowOfAnUpgradeTableIsTheLastLevel) {
  struct Case {
    int rows, level;
    bool last;
    int nextPrice;  // -1: no next row
  } cases[] = {{1, 0, true, -1}, {3, 0, false, 10}, {3, 1, false, 20}, {3, 2, true, -1}, {3, 5, true, -1}};
  for (const Case& c : cases) {
    UpgradeDataClass u;
    for (int r = 0; r < c.rows; ++r) {
      UpgradeValueData row;
      // Row r costs r * 10, so the price tells which row Next() returned: at level 1 it is row 2,
      // priced 20.
      row.upgradeRequestData = {StoneType::gold, r * 10};
      u.upgradeValueData.push_back(row);
    }
    u.upgradeLevel = c.level;
    EXPECT_EQ(u.IsLastLevel(), c.last) << c.rows << " rows at level " << c.level;
    const UpgradeValueData* next = u.Next();
    // Real prices here start at 0, so -1 can only mean that Next() returned null.
    EXPECT_EQ(next ? next->upgradeRequestData.requestValue : -1, c.nextPrice) << c.rows << " rows at level " << c.level;
  }
}

TEST(DataTest, EnemyListKeepsOneEntryPerId) {
  // The mark tells two records with the same id apart: if the second one for id 4 replaced the
  // first, isMarked would read true below.
  auto enemy = [](int id, bool marked = false) {
    ListNPC e;
    e.npcID = id;
    e.isMarked = marked;
    return e;
  };
  EnemyListSO list;
  list.AddToList(enemy(4));
  list.AddToList(enemy(9));
  list.AddToList(enemy(4, true));  // same enemy again: ignored
  // Three additions with two different ids leave two entries.
  ASSERT_EQ(list.enemyClassList.size(), 2u);
  EXPECT_FALSE(list.ReturnDesiereNPC(4)->isMarked);
  list.RemoveTheNPCFromList(77);  // not listed: unchanged
  EXPECT_EQ(list.enemyClassList.size(), 2u);
  list.RemoveTheNPCFromList(4);
  EXPECT_EQ(list.ReturnDesiereNPC(4), nullptr);
  EXPECT_NE(list.ReturnDesiereNPC(9), nullptr);
}

TEST(DataTest, LookupsReturnTheFirstMatchOrNone) {
  CollectData c;
  // The counts 1, 2 and 3 differ so that the result shows which entry was found; wood occurs twice
  // and must give 1, not 3.
  c.CollectDataListt = {{StoneType::wood, 1}, {StoneType::gold, 2}, {StoneType::wood, 3}};
  EXPECT_EQ(c.CoinCountReturner(StoneType::wood)->coinCount, 1);
  EXPECT_EQ(c.CoinCountReturner(StoneType::azure), nullptr);
  GeneralUpgradeDataso g;
  // Two rows of the same upgrade type, told apart by level. The lookup must return the one added
  // first.
  for (int level : {1, 2}) {
    UpgradeDataClass u;
    u.upgradeType = UpgradeType::storage;
    u.upgradeLevel = level;
    g.upgradeDataList.push_back(u);
  }
  EXPECT_EQ(g.UpgradePanelReturner(UpgradeType::storage)->upgradeLevel, 1);
  EXPECT_EQ(g.DataReturner(UpgradeType::train), nullptr);
}

namespace {
// Every member of an enum has its declared number (0, 1, 2, ... in order) and reads back from its name.
template <class E> void ExpectNameTableSound(const char* family) {
  auto entries = EnumNames<E>::entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The position in the table is compared with the enum number, so a missing or swapped row
    // fails at the entry where the order breaks.
    EXPECT_EQ(Num(entries[i].value), static_cast<int>(i)) << family << " " << entries[i].name;
    // Starts as the member numbered 0. For that entry the comparison alone would pass even if
    // nothing were written, so the return value is checked as well.
    E back{};
    EXPECT_TRUE(EnumFromString(entries[i].name, back) && back == entries[i].value) << family << " " << entries[i].name;
  }
}
}  // namespace

// A new enum with a name table needs its own line here; the string only labels failures.
TEST(EnumTest, NameTablesFollowDeclarationOrder) {
  ExpectNameTableSound<ControllerType>("ControllerType");
  ExpectNameTableSound<StoneType>("StoneType");
  ExpectNameTableSound<SoundType>("SoundType");
  ExpectNameTableSound<WeaponType>("WeaponType");
  ExpectNameTableSound<ExchangeUpgradeType>("ExchangeUpgradeType");
  ExpectNameTableSound<ObjectOpenCloseType>("ObjectOpenCloseType");
  ExpectNameTableSound<TutorialType>("TutorialType");
  ExpectNameTableSound<EffectType>("EffectType");
  ExpectNameTableSound<NPCStatueType>("NPCStatueType");
  ExpectNameTableSound<TaskType>("TaskType");
  ExpectNameTableSound<QueryType>("QueryType");
  ExpectNameTableSound<UpgradeType>("UpgradeType");
  ExpectNameTableSound<UpgradeTypes::PanelTypes>("UpgradeTypes::PanelTypes");
  ExpectNameTableSound<PanelUIManagerTypes::PanelTypes>("PanelUIManagerTypes::PanelTypes");
  ExpectNameTableSound<CreativeType1>("CreativeType1");
  ExpectNameTableSound<CreativeType2>("CreativeType2");
  ExpectNameTableSound<BuildingType>("BuildingType");
  ExpectNameTableSound<Upgrades::Upgrade>("Upgrade");
  ExpectNameTableSound<AnimNames::AnimName>("AnimName");
  ExpectNameTableSound<MoneyDropTypes::MoneyDropType>("MoneyDropType");
}

// Adding a member in the middle of an enum and its table alike keeps the order test green but
// shifts later numbers, which the literals here catch. The member not_ carries an underscore
// because "not" is a reserved word in C++, yet its name reads "not".
TEST(EnumTest, MembersKeepTheirDeclaredSpellingAndNumbers) {
  struct Case {
    std::string text;
    int number;
    std::string expected;
    int expectedNumber;
  } cases[] = {
      {Name(StoneType::not_), Num(StoneType::not_), "not", 0},
      {Name(StoneType::customCoin2), Num(StoneType::customCoin2), "customCoin2", 12},
      {Name(ObjectOpenCloseType::goldExcahnge), Num(ObjectOpenCloseType::goldExcahnge), "goldExcahnge", 9},
      {Name(ObjectOpenCloseType::teleports), Num(ObjectOpenCloseType::teleports), "teleports", 23},
      {Name(SoundType::destroyAzure), Num(SoundType::destroyAzure), "destroyAzure", 27},
      {Name(TutorialType::portalShow), Num(TutorialType::portalShow), "portalShow", 20},
      {Name(TaskType::Q), Num(TaskType::Q), "Q", 9},
      {Name(TaskType::QQ), Num(TaskType::QQ), "QQ", 27},
      {Name(TaskType::QW), Num(TaskType::QW), "QW", 53},
      {Name(TaskType::XC), Num(TaskType::XC), "XC", 63},
      {Name(QueryType::dropCount), Num(QueryType::dropCount), "dropCount", 10},
      {Name(UpgradeType::farmerStone), Num(UpgradeType::farmerStone), "farmerStone", 13},
      {Name(WeaponType::pickAxee), Num(WeaponType::pickAxee), "pickAxee", 3},
      {Name(CreativeType1::looktopmap), Num(CreativeType1::looktopmap), "looktopmap", 8},
      {Name(PanelUIManagerTypes::PanelTypes::backPackPanel), 4, "backPackPanel", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.text, c.expected);
    EXPECT_EQ(c.number, c.expectedNumber) << c.expected;
  }
}
