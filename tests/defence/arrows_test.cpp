// The arrow workshop, trains and tower drop zones.
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/frame/TrainPackData.h"
#include "game/production/ArrowCollectZone.h"
#include "game/production/ArrowCreatorArea.h"
#include "game/production/ArrowDropZone.h"
#include "game/production/TrainForArrow.h"
#include "tests/defence/DefenceFixture.h"

using namespace tw;
using namespace tw::game;
using namespace tw::game::testing_defence;

namespace {

// Adds builders for a workshop and its trains. The build order matters: a train needs its workshop
// and tower data first, and both must be built again after each Launch because the old objects are
// gone.
class ArrowsTest : public DefenceTest {
 protected:
  void TearDown() override {
    DefenceTest::TearDown();
    // Freed after the world, since the trains hold raw pointers into these packs.
    packs_.clear();
  }

  // The workshop at `at` (drop zone 3x3), its collect zone 6 to the north.
  ArrowCreatorArea* Workshop(std::vector<ExchangeDataForArrow> recipe, int bench = 0, Vec3 at = Vec3(0)) {
    GameObject* g = Dormant("Workshop" + std::to_string(bench), at);
    auto* w = Box<ArrowCreatorArea>(g, Vec3(3, 2, 3));
    w->_arrowBenchID = bench;
    // The list gets a single request, so the tests read progress from `ExchangeDataList[0]`.
    w->ExchangeDataList = {Request(std::move(recipe))};
    w->_collectData = carried();
    w->_stoneDataSO = stones();
    w->_backPackDataSO = pack();
    w->_mainDataSO = mainData();
    GameObject* zone = world_->CreateObject("CollectZone", g->transformPtr());
    // The drop zone reaches x = 1.5 and the collect zone starts at x = 5, so a player standing in
    // one is clear of the other.
    zone->transform().SetLocalPosition(Vec3(6, 0, 0));
    Box<ArrowCollectZone>(zone, Vec3(2, 2, 2));
    g->SetActive(true);
    return w;
  }
  // A train of `tower` on a short track; the workshop loads it.
  TrainForArrow* Train(ArrowCreatorArea* w, TowerDataSO* tower, int trainID, float trackSeconds = 1) {
    // Train id 1 stands at z = -25 and id 2 at z = -30, so the tracks lie apart from each other
    // and from the workshop. A `trackSeconds` of 100 keeps a departed train away for the rest of a
    // short test.
    auto data = std::make_unique<TrainPackData>();
    data->trainID = trainID;
    data->trainPackData.resize(1);
    data->trainPackData[0].coinType = StoneType::arrow;
    GameObject* g = Dormant("Train" + std::to_string(trainID), Vec3(0, 0, -20 - 5 * trainID));
    auto* t = g->AddComponent<TrainForArrow>();
    t->_trainPackData = data.get();
    t->_mainTowerDataSO = tower;
    t->_generalUpgradeDataSO = upgrades();
    t->_stoneDataSO = stones();
    t->_arrowCreatorArea = w;
    t->trackDuration = trackSeconds;
    for (float x : {0.0f, 30.0f}) {
      GameObject* p = world_->CreateObject("TrackPoint");
      p->transform().SetPosition(Vec3(x, 0, -20 - 5 * trainID));
      t->trackPoints.emplace_back(p->transformPtr());
    }
    // The train is entered in the workshop's list while still inactive, so the link exists in both
    // directions before it wakes.
    w->_trainList.emplace_back(t);
    packs_.push_back(std::move(data));
    g->SetActive(true);
    return t;
  }
  // Stack and Owed read the save of bench 0, not the live workshop, so a check through them also
  // proves that the value was stored.
  int Stack() const { return Prefs::GetInt(SaveKeys::CreatedArrowCount(0), 0); }
  int Owed() const { return Prefs::GetInt(SaveKeys::ProductionArrowCount(0), 0); }
  // Batch size and train capacity come from the content at the current upgrade level, so the
  // expectations follow when the shipped numbers are tuned.
  static int PerBatch() { return upgrades()->DataReturner(UpgradeType::exchangeArrow)->Current()->maxCapacity; }
  static int TrainCapacity() { return upgrades()->DataReturner(UpgradeType::train)->Current()->maxCapacity; }

  std::vector<std::unique_ptr<TrainPackData>> packs_;
};

ExchangeDataForArrow Entry(StoneType t, int quota) { return ExchangeDataForArrow(t, 0, false, quota); }

// In the first case 5 wood meet a quota of 3: one batch is made and the other 2 count towards the
// next. In the second, stone stops at its quota of 5, leaves 3 in the wallet and makes no batch.
// In the third, the single stone is taken and then lost when 2 wood complete the batch.
TEST_F(ArrowsTest, ThePlayerFeedsTheRecipeAndOnlyTheFirstEntryCompletesABatch) {
  struct Case {
    const char* name;
    std::vector<ExchangeDataForArrow> recipe;
    int wood, stone;
    int batches, woodLeft, stoneLeft;
    std::vector<int> dropped;
  } cases[] = {
      {"one entry", {Entry(StoneType::wood, 3)}, 5, 0, 1, 0, 0, {2}},
      {"only the second resource: it fills and stops", {Entry(StoneType::wood, 10), Entry(StoneType::stone, 5)},
       0, 8, 0, 0, 3, {0, 5}},
      {"the first entry completes and clears the second",
       {Entry(StoneType::wood, 2), Entry(StoneType::stone, 5)}, 2, 1, 1, 0, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs::DeleteAll();
    // Carried counts must be saved before Launch, because the wallet reads them as it wakes.
    Carry(StoneType::wood, c.wood);
    Carry(StoneType::stone, c.stone);
    Launch();
    ArrowCreatorArea* w = Workshop(c.recipe);
    Player(Vec3(0, 0.2f, 0));
    world_->Advance(1.2);
    EXPECT_EQ(Owed() + Stack(), c.batches * PerBatch());  // still to make, or made already
    EXPECT_EQ(Holds(StoneType::wood), c.woodLeft);
    EXPECT_EQ(Holds(StoneType::stone), c.stoneLeft);
    for (size_t i = 0; i < c.dropped.size(); ++i) EXPECT_EQ(w->ExchangeDataList[0].request[i].dropedValue, c.dropped[i]);
  }
}

// First checks that a full entry refuses more stone, then that a completed batch is already in the
// save when the run ends at once.
TEST_F(ArrowsTest, AHelperNeverFeedsAFullEntryAndItsBatchSurvivesAQuitAtOnce) {
  ArrowCreatorArea* w = Workshop({Entry(StoneType::wood, 10), Entry(StoneType::stone, 5)});
  StandInHelper* h = Helper(Vec3(0, 0.2f, 0), {{StoneType::stone, 20}, {StoneType::wood, 0}});
  world_->Advance(2);
  EXPECT_EQ(w->ExchangeDataList[0].request[1].dropedValue, 5);
  EXPECT_EQ(h->Holds(StoneType::stone), 15) << "a full entry takes nothing more";
  // The helper is told of each piece separately: 5 stones, 5 calls.
  EXPECT_EQ(h->dropped, 5);

  // Index 1 is wood, by the order given to Helper. The helper is still standing in the zone, so
  // refilling its pack is enough to resume feeding.
  h->pack.towerStorageDataList[1].currentPackCount = 10;
  // Steps of 1/120 s, at most 5 s in all, stop as soon as the debt is saved. A longer step could
  // let arrows be made first, and the debt would no longer equal a whole batch.
  for (int f = 0; f < 600 && Owed() == 0; ++f) world_->Advance(1.0 / 120);
  ASSERT_EQ(Owed(), PerBatch()) << "the batch is saved when it completes";
  EXPECT_EQ(w->ExchangeDataList[0].request[1].dropedValue, 0) << "the other entry goes with the batch";
  Launch();  // killed right after the batch
  ArrowCreatorArea* again = Workshop({Entry(StoneType::wood, 10), Entry(StoneType::stone, 5)});
  EXPECT_EQ(again->_arrowCountToCreate, PerBatch());
}

// On the second level both islands' workshops run: each keeps its own stack, and a save from when
// the stack was kept per level gives that stack to the level's own workshop.
TEST_F(ArrowsTest, EachWorkshopKeepsItsOwnStack) {
  // The level id lives in the shared content, so it is put back when the test's scope ends,
  // whichever way it is left.
  struct Keep {
    int& v;
    int was;
    ~Keep() { v = was; }
  } keep{mainData()->levelID, mainData()->levelID};
  mainData()->levelID = 1;
  Prefs::SetInt(SaveKeys::CreatedArrowCount(0), 4);
  Prefs::SetInt("CreatedArrowCount1", 7);  // the level-1 stack of an older save
  // Bench 1 also owes one arrow, so its stack should go from 7 to 8 while bench 0 stays at 4.
  Prefs::SetInt(SaveKeys::ProductionArrowCount(1), 1);
  Launch();
  ArrowCreatorArea* home = Workshop({Entry(StoneType::wood, 10)}, 0);
  // Placed 40 away so that the two workshops' zones do not overlap.
  ArrowCreatorArea* second = Workshop({Entry(StoneType::wood, 10)}, 1, Vec3(40, 0, 0));
  EXPECT_EQ(home->_takeValueCounter, 4);
  EXPECT_EQ(second->_takeValueCounter, 7);
  world_->Advance(5);
  EXPECT_EQ(second->_takeValueCounter, 8) << "the owed arrow was made";
  EXPECT_EQ(Prefs::GetInt(SaveKeys::CreatedArrowCount(1), 0), 8);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::CreatedArrowCount(0), 0), 4) << "the other workshop's stack is untouched";
  // The second run must bring back 4 and 8; a result of 7 would mean the older save's count had
  // replaced the newer one.
  Launch();
  EXPECT_EQ(Workshop({Entry(StoneType::wood, 10)}, 0)->_takeValueCounter, 4);
  EXPECT_EQ(Workshop({Entry(StoneType::wood, 10)}, 1, Vec3(40, 0, 0))->_takeValueCounter, 8);
}

// Covers both takers of the stack: a train with a single free place, then a train and a player
// competing for one arrow.
TEST_F(ArrowsTest, ArrowsLeaveTheStackOnlyForSomeoneWhoTakesThem) {
  Prefs::SetInt(SaveKeys::CreatedArrowCount(0), 5);
  // One short of full, so exactly one of the 5 stacked arrows fits.
  Prefs::SetInt(SaveKeys::ArrowTrainCount(11), TrainCapacity() - 1);
  Launch();
  TowerDataSO* tower = TowerData(11, 2);
  ArrowCreatorArea* w = Workshop({Entry(StoneType::wood, 10)});
  TrainForArrow* t = Train(w, tower, 1, 100);
  world_->Advance(0.05);
  // If each loop took an arrow without looking at the train's free space, the stack would drop to
  // 3 instead of 4.
  w->TrainAddAction(1);  // a second loop serving the same train
  world_->Advance(1);
  EXPECT_FALSE(t->_collectZone) << "full, it left";
  EXPECT_EQ(t->load(), TrainCapacity());
  EXPECT_EQ(w->_takeValueCounter, 4) << "one arrow for the one place left";
  EXPECT_EQ(Stack(), 4);

  // A player on the drop zone holds the trains; an empty stack gives nothing.
  Prefs::DeleteAll();
  Carry(StoneType::wood, 0);
  Prefs::SetInt(SaveKeys::CreatedArrowCount(0), 1);
  Launch();
  tower = TowerData(11, 2);
  w = Workshop({Entry(StoneType::wood, 10)});
  t = Train(w, tower, 1, 100);
  // Standing at the workshop's origin puts the player in the drop zone, where its presence alone
  // keeps the waiting train from loading.
  Player(Vec3(0, 0.2f, 0));
  world_->Advance(1);
  EXPECT_EQ(t->load(), 0);
  EXPECT_EQ(w->_takeValueCounter, 1);
  Player(Vec3(6, 0.2f, 0));  // to the collect zone: the player takes it
  world_->Advance(1);
  EXPECT_EQ(w->_takeValueCounter, 0);
  EXPECT_EQ(t->load(), 0);
  EXPECT_EQ(Holds(StoneType::arrow), 1);
  // The visit to the collect zone also sets this saved flag, which the enemy spawner's tests wait
  // for before anything spawns.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::FirstNpcSpawnStatue(), 0), 1);
}

TEST_F(ArrowsTest, ATrainLoadsRunsUnloadsIntoTheTowerAndComesBack) {
  // Exactly one full load, so the stack must be empty when the train leaves.
  Prefs::SetInt(SaveKeys::CreatedArrowCount(0), TrainCapacity());
  Launch();
  TowerDataSO* tower = TowerData(11, 2, 7);
  ArrowCreatorArea* w = Workshop({Entry(StoneType::wood, 10)});
  TrainForArrow* t = Train(w, tower, 1, 1);
  // Allows 0.4 s per arrow to load plus half a second of slack.
  world_->Advance(0.4 * TrainCapacity() + 0.5);
  ASSERT_FALSE(t->_collectZone);
  EXPECT_EQ(w->_takeValueCounter, 0);
  // One second of track, 0.1 s per arrow to unload, and slack again. The tower began with 7, so it
  // ends at 7 plus a full load, both live and in the save.
  world_->Advance(1.0 + 0.1 * TrainCapacity() + 0.5);
  EXPECT_EQ(tower->mainTowerCurrentArrowCount, 7 + TrainCapacity());
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerArrowCount(11), 0), 7 + TrainCapacity());
  EXPECT_EQ(t->load(), 0);
  world_->Advance(1.2);
  EXPECT_TRUE(t->_collectZone) << "back at the workshop";
}

TEST_F(ArrowsTest, ATrainThatArrivesEmptyGoesBackToLoad) {
  // A capacity of 0 sends the train off with nothing on board.
  UpgradeValueData& row = upgrades()->DataReturner(UpgradeType::train)->upgradeValueData[0];
  // This row belongs to content shared by the suite and is restored on the last line. Use EXPECT
  // rather than ASSERT in between: a failing ASSERT would return early and leave later tests with
  // a capacity of 0.
  const int capacity = row.maxCapacity;
  row.maxCapacity = 0;
  TowerDataSO* tower = TowerData(11, 2, 7);
  TrainForArrow* t = Train(Workshop({Entry(StoneType::wood, 10)}), tower, 1, 1);
  // The track takes 1 s each way: at 1.1 s the train has arrived and turned round, and at 2.3 s it
  // is back.
  world_->Advance(1.1);
  EXPECT_FALSE(t->_dropZone) << "nothing to unload: it leaves again";
  EXPECT_FALSE(t->_collectZone);
  world_->Advance(1.2);
  EXPECT_TRUE(t->_collectZone);
  EXPECT_EQ(tower->mainTowerCurrentArrowCount, 7);
  row.maxCapacity = capacity;
}

// Three launches: the first checks the save keys, the second loads the trains, the third reads
// their loads back.
TEST_F(ArrowsTest, TrainsOfOneTowerKeepTheirOwnLoadAcrossARestart) {
  TowerDataSO* tower = TowerData(11, 2);
  ArrowCreatorArea* w = Workshop({Entry(StoneType::wood, 10)});
  TrainForArrow* first = Train(w, tower, 1, 100);
  TrainForArrow* second = Train(w, tower, 2, 100);
  world_->Advance(0.1);
  // Train 1 uses the plain tower key and train 2 adds a suffix; with one common key they would
  // overwrite each other's load.
  EXPECT_EQ(first->loadKey(), "ArrowTrainCount11");
  EXPECT_EQ(second->loadKey(), "ArrowTrainCount11Train2");
  Prefs::SetInt(SaveKeys::CreatedArrowCount(0), 3);
  Launch();
  tower = TowerData(11, 2);
  w = Workshop({Entry(StoneType::wood, 10)});
  w->_takeValueCounter = 3;
  first = Train(w, tower, 1, 100);
  second = Train(w, tower, 2, 100);
  world_->Advance(2);
  // Which train gets how many of the 3 arrows is left open, so the sum is checked and the actual
  // split is remembered for the next launch.
  EXPECT_EQ(first->load() + second->load(), 3);
  int a = first->load(), b = second->load();
  Launch();
  tower = TowerData(11, 2);
  w = Workshop({Entry(StoneType::wood, 10)});
  first = Train(w, tower, 1, 100);
  second = Train(w, tower, 2, 100);
  // Long enough for the trains to start. All 3 arrows were taken in the previous run, so no stock
  // is left that could change the loads.
  world_->Advance(0.05);
  EXPECT_EQ(first->load(), a);
  EXPECT_EQ(second->load(), b);
}

// A saved count of 0 gives the tower its starting 40, while 17 is restored as it is. The 3 carried
// arrows then make 43 and 20.
TEST_F(ArrowsTest, TheDropZoneRestoresTheStockAndTakesCarriedArrows) {
  struct Case {
    int saved, expected;
  } cases[] = {{0, 40}, {17, 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE("saved " + std::to_string(c.saved));
    Prefs::DeleteAll();
    Prefs::SetInt(SaveKeys::TowerArrowCount(11), c.saved);
    Carry(StoneType::arrow, 3);
    Launch();
    TowerDataSO* tower = TowerData(11, 2, 40);
    GameObject* g = Dormant("DropZone", Vec3(10, 0, 0));
    auto* dz = Box<ArrowDropZone>(g, Vec3(2, 2, 2));
    dz->_mainTowerDataSO = tower;
    dz->_collectDataSO = carried();
    dz->_stoneDataSO = stones();
    GameObject* label = world_->CreateObject("Count", g->transformPtr());
    // The label is attached before the zone wakes, because the text is checked right after
    // activation, with no frame in between.
    dz->_arrowCounterText = label->AddComponent<Text>();
    g->SetActive(true);
    EXPECT_EQ(tower->mainTowerCurrentArrowCount, c.expected);
    EXPECT_EQ(dz->_arrowCounterText->text, std::to_string(c.expected));
    Player(Vec3(10, 0.2f, 0));
    world_->Advance(1);
    // Live stock, wallet and save are checked together: the arrows must leave the player, reach
    // the tower and be stored.
    EXPECT_EQ(tower->mainTowerCurrentArrowCount, c.expected + 3);
    EXPECT_EQ(Holds(StoneType::arrow), 0);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerArrowCount(11), 0), c.expected + 3);
  }
}

}  // namespace
