// Farmer bots of the shipped template against real tree nodes and a real storage on a flat walkable
// test island.
#include <gtest/gtest.h>

#include <vector>

#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/FarmerBotDataSO.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/Subscriptions.h"
#include "game/frame/WeaponDataSO.h"
#include "game/gathering/StoneArea.h"
#include "game/production/Storage.h"
#include "game/workers/FarmerBotController.h"
#include "game/workers/FarmerHouseManager.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// Runs one bot, id 5, between two trees, its house and a storage. The tests read the bot's own
// state and saved pack, and learn what it struck from the stone event, which also carries the
// strokes of the player.
class FarmerTest : public fixtures::EnemyFixture {
 protected:
  // The bot starts at about (0, 8) on the ground, so Near is some 10.6 units away and Far some 12.
  // Moving the house, the bot or a tree can swap that order, and the tests that expect Near first
  // would then fail.
  std::string SceneObjects() const override {
    return R"(
      {"name": "Forest", "components": [{"type": "DiggingZoneDataSet", "_diggingObjectsList": {"asset": "DiggingAreaListSO"}}],
       "children": [{"template": "WoodNode", "name": "Near", "position": [7, 0.2, 0]},
                    {"template": "WoodNode", "name": "Far", "position": [-9, 0.2, 0]}]},
      {"name": "Shed", "position": [0, 0.2, 20], "components": [{"type": "Storage",
        "_storageUpgradeDataSO": {"asset": "StorageData"}, "_stoneDataSO": {"asset": "StoneData"},
        "_backPackDataSO": {"asset": "BackPackDataSO"}, "_generalUpgradeDataSO": {"asset": "GeneralUpgradeDataso"},
        "_counterText": [{"object": "Shed/C0"}, {"object": "Shed/C1"}, {"object": "Shed/C2"}]}],
       "children": [{"name": "C0", "components": [{"type": "Canvas"}, {"type": "Text"}]},
                    {"name": "C1", "components": [{"type": "Canvas"}, {"type": "Text"}]},
                    {"name": "C2", "components": [{"type": "Canvas"}, {"type": "Text"}]}]},
      {"name": "House", "position": [0, 0.2, 10], "components": [{"type": "FarmerHouseManager", "_diggingAreaType": "wood",
        "_diggingAreaListSO": {"asset": "DiggingAreaListSO"}, "_mainDataSO": {"asset": "MainDataSO"},
        "_weaponDataSO": {"asset": "WeaponDataSO"}, "_stoneDataSO": {"asset": "StoneData"},
        "_myFarmerMemeber": [{"object": "House/Bot"}], "_moneyDropZone": [{"object": "House/Pile"}],
        "_storagePosition": {"object": "House/DropZone"}, "_waitPosition": {"object": "House/Wait"},
        "_mainStorage": {"object": "Shed"}, "_backPackDataList": [{"asset": "StoneBotData"}, {"asset": "WoodBotData"}]}],
       "children": [
        {"name": "DropZone", "tag": "FarmerHouseDropZone", "components": [
          {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 2.4], "center": [0, 1, 0]}]},
        {"name": "Pile", "position": [2, 0, 0]}, {"name": "Wait", "position": [-3, 0, 0]},
        {"template": "WoodBot", "name": "Bot", "position": [0, 0, -2], "set": {"FarmerBotController": {"_farmerBotID": 5}}}]})";
  }
  void SetUp() override {
    // The list is static and outlives a test, so hits left by the previous one have to go before
    // this one starts.
    botHits.clear();
    fixtures::EnemyFixture::SetUp();
    subs_.Add(EventManager::OnDestroyStoneAction, &Record);
  }
  void TearDown() override {
    // Unsubscribes before the base fixture tears the world down, so that Record is not left
    // attached for the next test.
    subs_.Clear();
    fixtures::EnemyFixture::TearDown();
  }
  FarmerBotController* bot() { return world.Find("House/Bot")->GetComponent<FarmerBotController>(); }
  StoneArea* node(const char* name) { return world.Find(std::string("Forest/") + name)->GetComponent<StoneArea>(); }
  Storage* storage() { return world.Find("Shed")->GetComponent<Storage>(); }
  MainDataSO* mainData() { return db.Get<MainDataSO>("MainDataSO"); }
  // Index 1 here belongs with index 1 of weaponLevels, which the tests set to choose the row. The
  // reference points into the loaded asset, so it shows the table the bots use and not a copy.
  const std::vector<int>& axeTable() { return db.Get<WeaponDataSO>("WeaponDataSO")->weaponDataList[1].levelToDestroyCount; }
  // Runs until `done` holds or `seconds` pass; true when it held.
  template <class F>
  bool RunUntil(F done, double seconds) {
    // `done` is asked before each step of 0.1 simulated seconds and once more after the last, so a
    // condition met in the final step still counts. It may be called many times and should only
    // look, not change anything.
    for (double t = 0; t < seconds; t += 0.1) {
      if (done()) return true;
      world.Advance(0.1);
    }
    return done();
  }

  struct Hit {
    int id, damage;
  };
  static inline std::vector<Hit> botHits;
  // Static so that it can be subscribed as a plain function, which is why its list is static too.
  // Strokes by the player are dropped, so the test in which the player fells a tree can still tell
  // what the bot itself hit.
  static void Record(int id, int damage, ControllerType who) {
    if (who == ControllerType::bot) botHits.push_back({id, damage});
  }
  Subscriptions subs_;
};

// The whole round: to the nearest grown tree, digging at tool level 0 with the first row of the axe
// table, the pieces into its own saved pack up to capacity, home, and piece by piece into the storage.
TEST_F(FarmerTest, DigsTheNearestTreeFillsItsPackAndUnloadsIntoTheStorage) {
  // Set before the bot reaches a tree, so that its first stroke already uses level 0.
  mainData()->weaponLevels[1] = 0;
  FarmerBotController* b = bot();
  const int cap = b->ReturnMaxPackCount();
  ASSERT_GT(cap, 0);
  ASSERT_TRUE(RunUntil([&] { return b->_canFarmNow; }, 20)) << "the bot should reach a tree";
  EXPECT_EQ(b->_selectedAreaID, node("Near")->_stoneID) << "the nearer tree";
  ASSERT_TRUE(RunUntil([&] { return b->_currentPackValue >= cap; }, 60)) << "the bot should fill its pack";
  // Compared with the actual load and not with `cap`, since the wait above also accepts a pack
  // that went past capacity.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::FarmerBackPackCount(5), -1), b->_currentPackValue);
  // Stops the test here if nothing was recorded, as front() on an empty vector is undefined.
  ASSERT_FALSE(botHits.empty());
  EXPECT_EQ(botHits.front().id, node("Near")->_stoneID);
  for (const Hit& h : botHits) EXPECT_EQ(h.damage, axeTable()[0]) << "tool level 0 digs with the first row";
  ASSERT_TRUE(RunUntil([&] { return storage()->CountOf(StoneType::wood) >= cap; }, 30)) << "it should unload at home";
  // The storage can reach `cap` while the bot still holds a piece or is still in its dropping
  // state, so both are waited for before the saved count is read.
  EXPECT_TRUE(RunUntil([&] { return b->_currentPackValue == 0 && !b->_dropCoin; }, 5));
  EXPECT_EQ(Prefs::GetInt(SaveKeys::FarmerBackPackCount(5), -1), 0);
}

TEST_F(FarmerTest, TheStrokeUsesTheToolTableRowOfTheBotsLevelClampedToTheTable) {
  const std::vector<int>& t = axeTable();
  struct Case {
    int level;
    // Levels count from 1 and rows from 0, so level 3 expects t[2]. Level 1 gives row 0, levels 0
    // and -3 are held at that same row, and 99 is held at the last one. The table needs at least
    // three rows for this.
    int expected;
  } cases[] = {{-3, t.front()}, {0, t.front()}, {1, t.front()}, {3, t[2]}, {99, t.back()}};
  for (const Case& c : cases) {
    mainData()->weaponLevels[1] = c.level;
    EXPECT_EQ(bot()->StrokeDamage(), c.expected) << "level " << c.level;
  }
}

// The player fells the tree the bot digs: its next stroke finds it gone and it walks to the next
// nearest grown tree.
TEST_F(FarmerTest, ATargetFelledByThePlayerSendsTheBotToTheNextNearest) {
  FarmerBotController* b = bot();
  ASSERT_TRUE(RunUntil([&] { return b->_canFarmNow; }, 20));
  StoneArea* near = node("Near");
  ASSERT_EQ(b->_selectedAreaID, near->_stoneID);
  // The limit of 20 strokes keeps the test from hanging if the tree never empties; the time
  // between strokes lets the world react.
  for (int i = 0; i < 20 && !near->stoneList.empty(); ++i) {
    EventManager::DestroyStoneAction(near->_stoneID, 1, ControllerType::player);
    world.Advance(0.05);
  }
  ASSERT_TRUE(near->stoneList.empty()) << "the player should have felled it";
  // The bot may have struck Near while the player was felling it. Those hits are dropped, so that
  // what follows must all be on Far.
  botHits.clear();
  // _canFarmNow was already true at the first tree, so it proves an arrival only together with the
  // new target id.
  ASSERT_TRUE(RunUntil([&] { return b->_selectedAreaID == node("Far")->_stoneID && b->_canFarmNow; }, 20))
      << "the bot should go on to the other tree";
  EXPECT_TRUE(RunUntil([&] { return !botHits.empty(); }, 5));
  for (const Hit& h : botHits) EXPECT_EQ(h.id, node("Far")->_stoneID);
}

// A bot made anew reads its saved load; one at or above capacity heads home half a second later.
TEST_F(FarmerTest, ASavedLoadSurvivesARestartAndAFullOneHeadsHome) {
  FarmerHouseManager* house = world.Find("House")->GetComponent<FarmerHouseManager>();
  const int cap = bot()->ReturnMaxPackCount();
  struct Case {
    int id, saved;
    // The ids differ from the scene bot's 5 and from each other, so no case reads another's save.
    // The first case needs a capacity above 2, or that bot would head home as well.
    bool home;
  } cases[] = {{7, 2, false}, {8, cap, true}, {9, cap + 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Prefs::SetInt(SaveKeys::FarmerBackPackCount(c.id), c.saved);
    GameObject* g = Instantiate(db.TemplateNamed("WoodBot"), Vec3(0, 0.2f, 4), Quat(1, 0, 0, 0));
    auto* fresh = g->GetComponent<FarmerBotController>();
    fresh->_farmerBotID = c.id;
    house->_myFarmerMemeber.emplace_back(fresh);
    // Awake is run again by hand because the house woke with the scene, before this bot was on its
    // list. The id has to be set by then, as it is part of the key the load is saved under.
    house->Awake();
    // Just past the half second after which a full bot turns home, so the last two cases have a
    // destination to compare.
    world.Advance(0.7);
    EXPECT_EQ(fresh->_currentPackValue, c.saved);
    EXPECT_EQ(fresh->_moveToDropCoinArea, c.home);
    if (c.home) {
      // Heights are zeroed below, because only the place on the ground matters and the path's end
      // need not share the zone's height.
      const Vec3 to = fresh->_mainNav->destination(), zone = world.Find("House/DropZone")->transform().position();
      EXPECT_LT(Distance(Vec3(to.x, 0, to.z), Vec3(zone.x, 0, zone.z)), 0.5f);
    }
  }
}

}  // namespace
