/*
 * Runs the paying, producing, selling and storing parts of the game against the real data assets,
 * with the player moved by hand. A test adjusts the asset rows it needs, builds a machine or area,
 * hands out coins through events, walks the player into a trigger and advances time before reading
 * counters, texts and Prefs. The assets are loaded once per suite and shared, so the fixture saves
 * the lists it changes and restores them afterwards. Launch replaces the world but leaves Prefs
 * alone, which is how a restart is played out; pointers into the old world are dead after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Game.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EventManager.h"
#include "game/frame/ExchangeLevelData.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/TowerDataSO.h"
#include "game/gathering/CoinAddManager.h"
#include "game/presentation/UIOpenClose.h"
#include "game/production/BuildSomthing.h"
#include "game/production/ExchangeManager.h"
#include "game/production/ExchangeManagerNew.h"
#include "game/production/GoldExchangeManager.h"
#include "game/production/Storage.h"

using namespace tw;
using namespace tw::game;

namespace {

// Tests compare two readings of a counter, so events raised earlier do not disturb the result.
int64_t Raises(const char* name) { return EventStats::Get(name); }

// The shipped data assets with a small world around them: registry, wallet and a player body
// that the test moves by hand.
class ProductionTest : public testing::Test {
 protected:
  // Loading happens once for a whole suite because the assets are plain data. The price is that a
  // change made by one test would be seen by the next, hence the copies taken in SetUp.
  static void SetUpTestSuite() {
    db_ = new ContentDB(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  // The order matters: Prefs are cleared and the assets copied before Launch, whose components
  // read both. The pack gets a single size of 100, so the shipped sizes cannot influence a test.
  void SetUp() override {
    Prefs::DeleteAll();
    savedPack_ = pack()->backPackDataList[0];
    savedLevels_ = levels()->exchangeLevelDataList;
    savedUpgrades_ = upgrades()->upgradeDataList;
    pack()->backPackDataList[0].maxPackValues = {{100}};
    Launch();
  }
  void TearDown() override {
    // The world goes first because its components hold pointers to these assets and should not see
    // them change while still alive.
    world_.reset();
    pack()->backPackDataList[0] = savedPack_;
    levels()->exchangeLevelDataList = savedLevels_;
    upgrades()->upgradeDataList = savedUpgrades_;
  }

  // A fresh run of the app on the same save; the old one ends without its quit hooks (killed).
  void Launch() {
    // Destroys the old world before the new one is constructed. Assigning the new world directly
    // would build it while the old one was still alive and listening.
    world_.reset();
    world_ = std::make_unique<World>();
    InstallGameSystems(*world_);
    world_->AddSystem<PhysicsWorld>();
    world_->AddSystem<TweenSystem>();
    auto* share = world_->CreateObject("SOShare")->AddComponent<SOShare>();
    share->generalUpgradeDataSO = upgrades();
    share->mainStoneData = db_->Get<StoneData>("StoneData");
    share->mainCollectData = collect();
    share->mainbackPackDataSO = pack();
    share->mainDataSO = db_->Get<MainDataSO>("MainDataSO");
    share->exchangeLevelDataSO = levels();
    GameObject* hud = world_->CreateObject("HUD");
    hud->AddComponent<Canvas>();
    GameObject* rows = world_->CreateObject("Rows", hud->transformPtr());
    // These names stand in the same order as the types array further down, so row i and wallet
    // entry i belong to the same coin.
    for (const char* n : {"wood", "stone", "gold", "woodblock", "metal"}) {
      GameObject* row = world_->CreateObject(n, rows->transformPtr());
      row->AddComponent<Image>();
      world_->CreateObject("Count", row->transformPtr())->AddComponent<Text>();
    }
    GameObject* wallet = world_->CreateObject("Wallet");
    // The wallet stays inactive until its pack, parent and five types are set, so that it does not
    // start up with empty references. The machines and areas below are built in the same way.
    wallet->SetActive(false);
    auto* w = wallet->AddComponent<CoinAddManager>();
    w->_mainBackPackDataSO = pack();
    w->_parentUI = rows->transformPtr();
    w->stoneTypesForTexts.resize(5);
    StoneType types[] = {StoneType::wood, StoneType::stone, StoneType::gold, StoneType::woodblock, StoneType::metal};
    for (int i = 0; i < 5; ++i) w->stoneTypesForTexts[static_cast<size_t>(i)].stoneType = types[i];
    wallet->SetActive(true);
    player_ = world_->CreateObject("Player");
    player_->tag = "Player";
    player_->AddComponent<CharacterMover>();
    // Far outside the triggers the tests build, and the same place that Away returns to.
    player_->transform().SetPosition(Vec3(-50, 0, 0));
  }

  static BackPackDataSO* pack() { return db_->Get<BackPackDataSO>("BackPackDataSO"); }
  static CollectData* collect() { return db_->Get<CollectData>("CollectData"); }
  static ExchangeLevelData* levels() { return db_->Get<ExchangeLevelData>("ExchangeLevelData"); }
  static GeneralUpgradeDataso* upgrades() { return db_->Get<GeneralUpgradeDataso>("GeneralUpgradeDataso"); }
  // The type needs an entry in the collect data, because the returned pointer is used directly.
  static int Count(StoneType t) { return collect()->CoinCountReturner(t)->coinCount; }
  // Goes through the event and not straight to the count, so the wallet does its usual work.
  void Give(StoneType t, int n) { EventManager::AddCoinAction(t, n); }
  // Moves the player in one jump, with no path in between. The settle time already counts as time
  // spent inside: Walk(Vec3(0), 0.55) gives an area 0.55 s of payment.
  void Walk(Vec3 to, double settle = 0.05) {
    player_->transform().SetPosition(to);
    world_->Advance(settle);
  }
  void Away() { Walk(Vec3(-50, 0, 0)); }
  // Returns the object inactive; the caller adds its component, fills the fields and then switches
  // it on. A box 3 wide at the origin reaches from -1.5 to 1.5, so areas placed 20 apart do not
  // overlap.
  GameObject* Box(const char* name, Vec3 at, Vec3 size, Transform* parent = nullptr) {
    GameObject* g = world_->CreateObject(name, parent);
    g->SetActive(false);
    g->transform().SetPosition(at);
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    return g;
  }
  Text* AddText(const char* name, Transform* parent, bool withIcon) {
    GameObject* t = world_->CreateObject(name, parent);
    Text* text = t->AddComponent<Text>();
    if (withIcon) world_->CreateObject("Icon", t->transformPtr())->AddComponent<Image>();
    return text;
  }

  // ------------------------------------------------------------------ build areas

  struct AreaParts {
    BuildSomthing* area = nullptr;
    GameObject* made = nullptr;
  };
  // The built object is a root of its own, named after the area with "Made" added, so that it can
  // be found when the area itself is switched off. The returned pointers are valid until the next
  // Launch.
  AreaParts Area(const std::string& name, ObjectOpenCloseType type, int id,
                 std::vector<std::pair<StoneType, int>> costs, Vec3 at) {
    GameObject* made = world_->CreateObject(name + "Made");
    GameObject* root = Box(name.c_str(), at, Vec3(3, 2, 3));
    auto* area = root->AddComponent<BuildSomthing>();
    area->openCloseType = type;
    area->buildID = id;
    area->_createdObject = made;
    area->_colliderForUI = db_->TemplateNamed("ColliderForUI");
    GameObject* marker = world_->CreateObject("Marker", root->transformPtr());
    area->_indicatorMesh = marker;
    area->_stoneDropAreas.emplace_back(world_->CreateObject("Drop", root->transformPtr())->transformPtr());
    GameObject* canvas = world_->CreateObject("Canvas", root->transformPtr());
    canvas->AddComponent<Canvas>();
    GameObject* panel = world_->CreateObject("Panel", canvas->transformPtr());
    // Cost line i and its text are added together, which keeps both lists in step; the title comes
    // afterwards and so falls behind the last cost line.
    for (auto& [t, n] : costs) {
      AddText("Cost", panel->transformPtr(), true);
      area->BuildAreaCost.emplace_back(std::vector<ObjectRef<GameObject>>{}, t, n, false, 0);
    }
    AddText("Title", panel->transformPtr(), false)->text = "Title";
    root->SetActive(true);
    // One short step lets the area start up, read its saved progress and hide the built object
    // before a test looks at it.
    world_->Advance(0.02);
    return {area, made};
  }
  // Gives null when there is no such object or when it carries no build area.
  BuildSomthing* AreaNamed(const char* name) {
    GameObject* g = world_->Find(name);
    return g ? g->GetComponent<BuildSomthing>() : nullptr;
  }

  // ------------------------------------------------------------------ machines

  ExchangeManager* Machine(Vec3 at = Vec3(0)) {
    GameObject* root = Box("Machine", at, Vec3(3, 2, 3));
    auto* m = root->AddComponent<ExchangeManager>();
    m->exchangeUpgradeType = ExchangeUpgradeType::wood;
    m->ExchangeDataList = {{StoneType::wood, StoneType::woodblock, 0, false, 0},
                           {StoneType::wood, StoneType::woodblock, 0, false, 0}};
    m->_stoneDropAreas.emplace_back(world_->CreateObject("Drop", root->transformPtr())->transformPtr());
    GameObject* canvas = world_->CreateObject("Canvas", root->transformPtr());
    canvas->AddComponent<Canvas>();
    Text* progress = AddText("Progress", canvas->transformPtr(), true);
    AddText("Yield", progress->transform(), true);
    m->upgradeText.emplace_back(progress);
    m->_canTakeValueText = AddText("Ready", canvas->transformPtr(), false);
    m->_canEfforButton = world_->CreateObject("Exchange", canvas->transformPtr());
    m->_canCovertAllButton = world_->CreateObject("ConvertAll", canvas->transformPtr());
    root->SetActive(true);
    world_->Advance(0.02);
    return m;
  }
  // The row means seconds per output, pieces per batch and outputs per batch: {0.5, 10, 3} turns
  // 10 wood into 3 woodblocks, one every half second. Call it before Machine, so that the machine
  // starts with these values.
  void SetWoodMachine(float speed, int takeSize, int yield) {
    LevelValues* row = levels()->ReturnMachineData(ExchangeUpgradeType::wood);
    row->level = 0;
    row->levelStatsArray = {{speed, takeSize, yield}};
  }

  static inline ContentDB* db_ = nullptr;
  // These are copies by value, not pointers, so changes a test makes to the assets cannot reach
  // them.
  BackPackData savedPack_;
  std::vector<LevelValues> savedLevels_;
  std::vector<UpgradeDataClass> savedUpgrades_;
  std::unique_ptr<World> world_;
  GameObject* player_ = nullptr;
};

std::string CostText(BuildSomthing* a, size_t i) { return a->upgradeText[i]->text; }

}  // namespace

// ==================================================================== build areas

TEST_F(ProductionTest, BuildAreaTakesOnePiecePerLinePerPassAndCompletes) {
  auto [area, made] = Area("Spot", ObjectOpenCloseType::exchangeWood, 0,
                           {{StoneType::wood, 10}, {StoneType::stone, 3}}, Vec3(0));
  EXPECT_FALSE(made->activeSelf()) << "the built object waits for the last piece";
  EXPECT_EQ(CostText(area, 0), "0/10");
  EXPECT_EQ(area->upgradeText.back()->text, "Title") << "texts after the cost lines are left alone";
  Give(StoneType::wood, 25);
  int64_t drops = Raises("MoneyDropAction");
  Walk(Vec3(0), 0.55);
  // Carrying no stone: that line is passed over, the wood line still pays.
  EXPECT_GE(area->BuildAreaCost[0].dropedCount, 5);
  EXPECT_LE(area->BuildAreaCost[0].dropedCount, 7);
  EXPECT_EQ(area->BuildAreaCost[1].dropedCount, 0);
  world_->Advance(1.0);
  EXPECT_EQ(area->BuildAreaCost[0].dropedCount, 10) << "a line never takes more than its cost";
  EXPECT_EQ(Count(StoneType::wood), 15);
  EXPECT_EQ(CostText(area, 0), "10/10");
  // One drop event per piece, and the stone line raised none while the player had no stone.
  EXPECT_EQ(Raises("MoneyDropAction") - drops, 10);
  // Read just before the missing stone is handed over, since the third stone is what completes the
  // area.
  int64_t built = Raises("BuildSomthingAction");
  Give(StoneType::stone, 3);
  world_->Advance(0.5);
  EXPECT_EQ(Raises("BuildSomthingAction") - built, 1);
  EXPECT_TRUE(made->activeSelf());
  EXPECT_FALSE(area->gameObject()->activeSelf());
  // Two keys are written: one shared by all areas of the type, and one that also carries the
  // area's id, here 0.
  EXPECT_EQ(Prefs::GetInt("BuildTypeexchangeWood"), 1);
  EXPECT_EQ(Prefs::GetInt("BuildDoneexchangeWood0"), 1);
  EXPECT_EQ(Count(StoneType::stone), 0);
}

TEST_F(ProductionTest, PayingSpeedsUpAfterThreeSecondsAndFallsBackOnTheNextEntry) {
  auto [area, made] = Area("Spot", ObjectOpenCloseType::exchangeWood, 0, {{StoneType::wood, 200}}, Vec3(0));
  // 150 wood is less than the cost of 200, so the area cannot complete, yet it is enough not to
  // run out: about 29 pieces go in the first 2.9 s and some 40 in the next second.
  Give(StoneType::wood, 150);
  Walk(Vec3(0), 2.9);
  EXPECT_FLOAT_EQ(area->_playerMoneyDropSpeed, 0.1f);
  int before = area->BuildAreaCost[0].dropedCount;
  world_->Advance(1.0);
  // The speed changes at 3 s, so about 0.9 s of this second runs at the faster rate: 0.9 / 0.025 =
  // 36 pieces. The limit of 30 leaves some slack.
  EXPECT_GE(area->BuildAreaCost[0].dropedCount - before, 30) << "0.025 s a piece after 3 s inside";
  Away();
  int left = area->BuildAreaCost[0].dropedCount;
  world_->Advance(0.5);
  // A piece already due when the player leaves may still be paid.
  EXPECT_LE(area->BuildAreaCost[0].dropedCount - left, 1) << "leaving stops payment within one interval";
  Walk(Vec3(0), 0.05);
  EXPECT_FLOAT_EQ(area->_playerMoneyDropSpeed, 0.1f);
}

TEST_F(ProductionTest, KilledPartWayAnAreaShowsWhatWasPaidAndCompletesWithTheRest) {
  Area("Spot", ObjectOpenCloseType::exchangeWood, 0, {{StoneType::wood, 10}}, Vec3(0));
  Give(StoneType::wood, 7);
  // Seven pieces take about 0.7 s, so the payment stops because the wood runs out and not because
  // time does.
  Walk(Vec3(0), 1.5);
  ASSERT_EQ(AreaNamed("Spot")->BuildAreaCost[0].dropedCount, 7);
  Launch();  // killed: no pause, no quit
  // The same type and id as before, which is how the new area finds the seven pieces saved by the
  // old one.
  auto [area, made] = Area("Spot", ObjectOpenCloseType::exchangeWood, 0, {{StoneType::wood, 10}}, Vec3(0));
  EXPECT_EQ(CostText(area, 0), "7/10");
  EXPECT_EQ(Count(StoneType::wood), 0);
  Give(StoneType::wood, 3);
  Walk(Vec3(0), 0.6);
  EXPECT_TRUE(made->activeSelf());
  EXPECT_EQ(Count(StoneType::wood), 0);
}

TEST_F(ProductionTest, SiblingAreasOfOneTypeKeepTheirOwnCompletionAcrossARestart) {
  // Both areas share a type and differ only in id. The lambda is run again after each Launch,
  // because a new world starts without them.
  auto spots = [this] {
    Area("Spot1", ObjectOpenCloseType::childTower1, 1, {{StoneType::wood, 2}}, Vec3(0));
    Area("Spot2", ObjectOpenCloseType::childTower1, 2, {{StoneType::wood, 2}}, Vec3(20, 0, 0));
  };
  spots();
  // Exactly the price of one area, so the second cannot have been paid by accident.
  Give(StoneType::wood, 2);
  Walk(Vec3(0), 0.5);
  ASSERT_FALSE(AreaNamed("Spot1")->gameObject()->activeSelf());
  Launch();
  spots();
  EXPECT_FALSE(world_->Find("Spot1")->activeSelf());
  EXPECT_TRUE(world_->Find("Spot1Made")->activeSelf());
  EXPECT_TRUE(world_->Find("Spot2")->activeSelf()) << "the sibling was never paid";
  EXPECT_FALSE(world_->Find("Spot2Made")->activeSelf());

  // A save from before areas kept their own completion: the shared key builds every area.
  Prefs::DeleteAll();
  Prefs::SetInt("BuildTypechildTower1", 1);
  Launch();
  spots();
  EXPECT_FALSE(world_->Find("Spot1")->activeSelf());
  EXPECT_FALSE(world_->Find("Spot2")->activeSelf());
}

TEST_F(ProductionTest, TheFirstWoodFarmerHouseBuildsTheHiddenStorageForFree) {
  // The price of 50 wood is never handed out in this test, so the storage can only appear by being
  // opened for free.
  auto [storage, depot] = Area("Storage", ObjectOpenCloseType::storage, 0, {{StoneType::wood, 50}}, Vec3(40, 0, 0));
  EXPECT_FALSE(storage->_mainCol->enabled()) << "the storage area starts hidden and untouchable";
  EXPECT_FALSE(storage->_indicatorMesh->activeSelf());
  world_->Advance(0.5);
  // Standing this close would open the panel of an ordinary area.
  Walk(Vec3(40, 0, 0), 0.3);
  EXPECT_FALSE(storage->_uiTransform->gameObject()->activeSelf()) << "its panel stays hidden up close";
  Away();
  Area("House1", ObjectOpenCloseType::farmerWood, 1, {{StoneType::wood, 1}}, Vec3(0));
  Give(StoneType::wood, 1);
  Walk(Vec3(0), 0.3);
  EXPECT_TRUE(depot->activeSelf());
  EXPECT_EQ(Prefs::GetInt("BuildTypestorage"), 1);
  EXPECT_EQ(Prefs::GetInt("StorageStatue"), 1);
  Away();
  // Read after the first house is done, so its own raise is not counted. Both later checks use
  // this value: the second wood house adds 0, the stone house 1.
  int64_t opened = Raises("OpenAreaAction");
  Area("House2", ObjectOpenCloseType::farmerWood, 2, {{StoneType::wood, 1}}, Vec3(20, 0, 0));
  Give(StoneType::wood, 1);
  Walk(Vec3(20, 0, 0), 0.3);
  EXPECT_EQ(Raises("OpenAreaAction") - opened, 0) << "only the first wood farmer house opens the storage";
  Away();
  Area("Miner", ObjectOpenCloseType::farmerStone, 1, {{StoneType::wood, 1}}, Vec3(-20, 0, 0));
  Give(StoneType::wood, 1);
  Walk(Vec3(-20, 0, 0), 0.3);
  EXPECT_EQ(Raises("OpenAreaAction") - opened, 1) << "a stone farmer house raises it every time";
}

TEST_F(ProductionTest, TheTaskChainRevealsAndHidesAnAreaAndCannotPopABuiltOne) {
  auto [area, made] = Area("Spot", ObjectOpenCloseType::mainBuilding, 3, {{StoneType::wood, 1}}, Vec3(0));
  // The type matches but the id does not, and both have to.
  EventManager::BuildSomthingOpenAction(ObjectOpenCloseType::mainBuilding, 4, false);
  world_->Advance(0.3);
  EXPECT_TRUE(area->_mainCol->enabled()) << "another id";
  EventManager::BuildSomthingOpenAction(ObjectOpenCloseType::mainBuilding, 3, false);
  // The change takes effect 0.2 s after the event; the checks at 0.1 s and 0.25 s lie on either
  // side of that.
  world_->Advance(0.1);
  EXPECT_TRUE(area->_mainCol->enabled()) << "0.2 s later";
  world_->Advance(0.15);
  EXPECT_FALSE(area->_mainCol->enabled());
  EXPECT_FALSE(area->_indicatorMesh->activeSelf());
  // The area has to be revealed again before it can be paid, as its collider was switched off with
  // it.
  EventManager::BuildSomthingOpenAction(ObjectOpenCloseType::mainBuilding, 3, true);
  world_->Advance(0.25);
  EXPECT_TRUE(area->_mainCol->enabled());
  Give(StoneType::wood, 1);
  Walk(Vec3(0), 0.3);
  ASSERT_TRUE(made->activeSelf());
  // Calls the area directly, without the event, so the refusal has to come from the area knowing
  // that it is built.
  area->ShowAreaForTask(true);
  EXPECT_FALSE(area->uiColliderCs->_taskTakeControl) << "a built area is not popped up";
}

// ==================================================================== exchange machine

TEST_F(ProductionTest, ExchangePullsOneBatchInAboutASecondThenProduces) {
  SetWoodMachine(0.5f, 10, 3);
  ExchangeManager* m = Machine();
  Give(StoneType::wood, 25);
  Walk(Vec3(0));
  EXPECT_TRUE(m->_canEfforButton->activeSelf());
  m->EfforButtonTrigger();
  // Ten pieces go in over about a second: at 0.7 s the pull is still running, at 1.15 s it is
  // over.
  world_->Advance(0.7);
  EXPECT_TRUE(m->_inProcess);
  // Compared with the live counter, because the exact number of pieces at this moment depends on
  // the step size.
  EXPECT_EQ(m->upgradeText[0]->text, std::to_string(m->_dropedStoneValue[0]) + "/10");
  world_->Advance(0.45);
  EXPECT_FALSE(m->_inProcess);
  EXPECT_EQ(Count(StoneType::wood), 15);
  EXPECT_EQ(m->ExchangeDataList[0].requestValue, 10) << "the next batch starts from the full size";
  // This counter is what the machine owes in all, while _takeValueCounter below is what is ready
  // to collect. Three outputs at 0.5 s each need 1.5 s, so both read 3 after another 1.6 s.
  EXPECT_EQ(m->_allItemCounter, 3);
  EXPECT_EQ(Prefs::GetInt("CreateCoinValue0wood"), 3);
  EXPECT_TRUE(m->_mainCol->enabled());
  world_->Advance(1.6);
  EXPECT_EQ(m->_takeValueCounter, 3);
  EXPECT_EQ(m->_canTakeValueText->text, "3/3");
}

TEST_F(ProductionTest, ConvertAllTakesTheWholeStockAndPaysWholeBatches) {
  // 25 wood in batches of 10 is two whole batches, 2 * 3 = 6 outputs, and the odd 5 wood is taken
  // without return. 9 wood makes no batch. A batch size of 0 also gives nothing and must not be
  // divided by.
  struct Case {
    int held, takeSize, yield, outputs;
  } cases[] = {{25, 10, 3, 6}, {9, 10, 3, 0}, {7, 0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.held) + " held, batches of " + std::to_string(c.takeSize));
    // Outputs are saved in Prefs, so those of the previous case would be added to this one without
    // a clean save and a new world.
    Prefs::DeleteAll();
    SetWoodMachine(0.2f, c.takeSize, c.yield);
    Launch();
    ExchangeManager* m = Machine();
    Give(StoneType::wood, c.held);
    Walk(Vec3(0));
    m->AllConvertButtonTrigger();
    world_->Advance(0.3);
    EXPECT_EQ(Count(StoneType::wood), 0) << "all of it leaves the player";
    EXPECT_EQ(m->_allItemCounter, c.outputs);
    // The wait follows the number of outputs: 6 * 0.2 + 0.1 = 1.3 s for the first case, and just
    // 0.1 s when nothing is made.
    world_->Advance(0.2 * c.outputs + 0.1);
    EXPECT_EQ(m->_takeValueCounter, c.outputs);
  }
}

TEST_F(ProductionTest, OutputsStillInProductionAtQuitAreReadyAtTheNextStart) {
  SetWoodMachine(1.0f, 1, 10);
  ExchangeManager* m = Machine();
  Give(StoneType::wood, 1);
  Walk(Vec3(0));
  m->EfforButtonTrigger();
  world_->Advance(0.15);
  // The player steps out, so that finished outputs pile up in the machine and are not collected on
  // the way.
  Away();
  world_->Advance(4.0);
  ASSERT_EQ(m->_takeValueCounter, 4);
  ASSERT_EQ(m->_allItemCounter, 10);
  // Four of ten outputs are ready here. After the restart the other six count as ready as well,
  // without waiting for their remaining six seconds.
  Launch();
  m = Machine();
  EXPECT_EQ(m->_takeValueCounter, 10);
  EXPECT_EQ(m->_canTakeValueText->text, "10/10");
  // Ten pieces at 0.1 s each take about a second, and 1.2 s covers that.
  Walk(Vec3(0), 1.2);
  EXPECT_EQ(Count(StoneType::woodblock), 10) << "collected one every 0.1 s";
  EXPECT_EQ(Prefs::GetInt("CreateCoinValue0wood"), 0);
}

TEST_F(ProductionTest, AFullBackpackStopsCollecting) {
  SetWoodMachine(0.1f, 1, 10);
  pack()->backPackDataList[0].maxPackValues = {{5}};
  ExchangeManager* m = Machine();
  Give(StoneType::wood, 1);
  Walk(Vec3(0));
  m->EfforButtonTrigger();
  world_->Advance(0.15);
  Away();
  world_->Advance(1.2);
  ASSERT_EQ(m->_takeValueCounter, 10);
  // Two stones fill part of the pack of 5, which leaves room for three woodblocks. The wood given
  // earlier has gone into the machine and takes up no room.
  Give(StoneType::stone, 2);
  Walk(Vec3(0), 1.5);
  EXPECT_EQ(Count(StoneType::woodblock), 3) << "the pack filled up at 5";
  EXPECT_EQ(m->_takeValueCounter, 7);
  Away();
  Give(StoneType::stone, 1);  // full before entering: no collecting loop at all
  // Keeps the pack exactly full: 2 stone and 3 woodblocks make 5, one more stone makes 6, and
  // dropping one woodblock brings it back to 5.
  EventManager::MoneyDropAction(StoneType::woodblock, 1);
  Walk(Vec3(0), 1.0);
  EXPECT_FALSE(m->_playerInsideTakeCoin);
  EXPECT_EQ(m->_takeValueCounter, 7);
}

TEST_F(ProductionTest, LeavingDuringAPullEndsItAndKeepsWhatWasPaid) {
  SetWoodMachine(1.0f, 10, 1);
  ExchangeManager* m = Machine();
  Give(StoneType::wood, 12);
  Walk(Vec3(0));
  m->EfforButtonTrigger();
  // Less than half of the one-second pull, so some pieces are paid but not the whole batch.
  world_->Advance(0.45);
  int paid = m->_dropedStoneValue[0];
  ASSERT_GT(paid, 0);
  Away();
  world_->Advance(0.3);
  EXPECT_FALSE(m->_inProcess);
  EXPECT_TRUE(m->_mainCol->enabled());
  EXPECT_FALSE(m->playerInside);
  EXPECT_EQ(m->_dropedStoneValue[0], paid);
  // The request shrinks with each piece paid and so holds what is still missing; together with the
  // pieces paid it makes the full 10.
  EXPECT_EQ(m->ExchangeDataList[0].requestValue, 10 - paid);
  EXPECT_EQ(Count(StoneType::wood), 12 - paid);
  // An upgrade keeps the part-paid batch.
  EventManager::ExchangeUpgradeAction(ExchangeUpgradeType::wood);
  EXPECT_EQ(m->ExchangeDataList[0].requestValue, 10 - paid);
  Walk(Vec3(0));
  m->EfforButtonTrigger();
  world_->Advance(1.2);
  EXPECT_EQ(m->_allItemCounter, 1) << "the batch completed from where it stopped";
  // Two out of 12: both pulls together took 10 wood, so no piece was charged twice.
  EXPECT_EQ(Count(StoneType::wood), 2);
}

// ==================================================================== drop-off station

TEST_F(ProductionTest, DropOffStationFillsItsBufferAndShelfAndHoldsWhileThePlayerIsAtTheShelf) {
  UpgradeDataClass* up = upgrades()->DataReturner(UpgradeType::exchangeStone);
  up->upgradeLevel = 0;
  up->upgradeValueData.resize(1);
  // Five stone make one metal, the buffer holds 20, and a product takes 2 s.
  up->upgradeValueData[0].machineData = MachineDataClass{5, 1, 20, 2.0f};
  auto build = [this] {
    GameObject* root = Box("Station", Vec3(0), Vec3(3, 2, 3));
    auto* m = root->AddComponent<ExchangeManagerNew>();
    m->_machineType = ExchangeUpgradeType::stone;
    m->_machineUpgradeType = UpgradeType::exchangeStone;
    m->exchangeDataValue = {StoneType::stone, StoneType::metal, 0, false, 0};
    GameObject* shelf = world_->CreateObject("Shelf", root->transformPtr());
    // Twelve places, 0.3 apart and 8 units to the side, well outside the drop-off box, so the
    // player is never at both at once. Their number is also the limit on stored products.
    for (int i = 0; i < 12; ++i) {
      GameObject* place = world_->CreateObject("Place", shelf->transformPtr());
      place->transform().SetLocalPosition(Vec3(8, 0, static_cast<float>(i) * 0.3f));
    }
    world_->CreateObject("Products", root->transformPtr());
    m->_currentSpawnCountText = AddText("Fill", root->transformPtr(), false);
    root->SetActive(true);
    world_->Advance(0.02);
    return m;
  };
  ExchangeManagerNew* m = build();
  Give(StoneType::stone, 30);
  // Twenty pieces in about 2 s is one every 0.1 s. The first five are in after 0.5 s, so the first
  // product is due near 2.5 s, just after this check.
  Walk(Vec3(0), 2.2);
  EXPECT_EQ(m->_dropedMoneyCount, 20) << "up to the capacity in about 2 s";
  EXPECT_EQ(Count(StoneType::stone), 10);
  EXPECT_EQ(m->_currentSpawnCount, 0) << "the first product takes 2 s once a batch is in";
  // Now 5.2 s in: products fell due near 2.5 s and 4.5 s, and the third would come at about 6.5 s.
  world_->Advance(3.0);
  EXPECT_EQ(m->_currentSpawnCount, 2) << "one product every 2 s";
  EXPECT_EQ(m->_dropedMoneyCount, 20) << "the buffer refills while the player stays";
  // 30 stone given: 20 lie in the buffer and 2 * 5 went into the two products.
  EXPECT_EQ(Count(StoneType::stone), 0);
  EXPECT_EQ(Prefs::GetInt("ExchangeMachineSpawnCountstone0"), 2);
  EXPECT_EQ(Prefs::GetInt("DropedMoneyCountstone"), 20);

  Launch();
  // Build has to run again, because the pointer from before Launch belongs to a destroyed world.
  m = build();
  EXPECT_EQ(m->_currentSpawnCount, 2);
  EXPECT_EQ(m->createdObjects.size(), 2u) << "products back on their places";
  EXPECT_EQ(m->_dropedMoneyCount, 20);
  // At the shelf: production holds and the products come off, last placed first.
  Transform* point = m->CollectPoint();
  ASSERT_NE(point, nullptr);
  Walk(point->position(), 0.05);
  EXPECT_FALSE(m->_machineStatue) << "production holds while the player is at the shelf";
  world_->Advance(0.3);
  EXPECT_EQ(m->_currentSpawnCount, 0);
  EXPECT_EQ(Count(StoneType::metal), 2);
  // A step of 3.5 units away and back makes the player enter the shelf anew. Whether production
  // holds is decided on entry, and this time the shelf is empty.
  Walk(point->position() + Vec3(0, 0, 3.5f), 0.01);
  Walk(point->position(), 0.01);
  EXPECT_TRUE(m->_machineStatue) << "an empty shelf does not hold production";

  // Far more than the twelve places, as could be left by a save made with a larger shelf.
  Prefs::SetInt("ExchangeMachineSpawnCountstone0", 99);
  Launch();
  m = build();
  EXPECT_EQ(m->_currentSpawnCount, 12) << "clamped to the places";
}

// ==================================================================== gold exchange

namespace {
// A row sells units pieces for gold coins: {5, 2} gives 2 gold for every 5 pieces. With the
// default area the row does not wait for anything to be built.
GoldExchangeManager::ExchangeDataSlider Row(World& w, GameObject* list, StoneType type, int units, int gold, int id,
                                            ObjectOpenCloseType area = ObjectOpenCloseType::not_) {
  GameObject* panel = w.CreateObject(Name(type), list->transformPtr());
  Slider* s = w.CreateObject("Slider", panel->transformPtr())->AddComponent<Slider>();
  s->SetWholeNumbers(true);
  Text* give = w.CreateObject("Give", panel->transformPtr())->AddComponent<Text>();
  Text* take = w.CreateObject("Take", panel->transformPtr())->AddComponent<Text>();
  Button* b = w.CreateObject("Sell", panel->transformPtr())->AddComponent<Button>();
  Image* icon = w.CreateObject("Icon", panel->transformPtr())->AddComponent<Image>();
  // The values are matched by position, so their order has to follow the order of the fields in
  // the struct.
  return {type, icon, take, 0, 0, 0, {units, gold}, s, give, id, false, panel, area, b};
}
}  // namespace

TEST_F(ProductionTest, GoldExchangeSellsWholeBatchesAndNeverMoreThanHeld) {
  GameObject* root = world_->CreateObject("Gold");
  root->SetActive(false);
  auto* g = root->AddComponent<GoldExchangeManager>();
  GameObject* panel = world_->CreateObject("Panel", root->transformPtr());
  g->_sellItemPanel = panel;
  g->exchangeDataList.push_back(Row(*world_, panel, StoneType::wood, 10, 1, 0));
  g->exchangeDataList.push_back(Row(*world_, panel, StoneType::stone, 5, 2, 1));
  g->exchangeDataList.push_back(Row(*world_, panel, StoneType::metal, 0, 3, 2));
  root->SetActive(true);
  auto& wood = g->exchangeDataList[0];
  auto& stone = g->exchangeDataList[1];

  Give(StoneType::wood, 9);
  EventManager::SellItemPanelOpenCloseAction(true);
  world_->Advance(0.5);
  EXPECT_TRUE(panel->activeSelf());
  wood.slider->SetValue(9);
  g->SliderAction("wood");
  EXPECT_EQ(wood.slider->maxValue(), 9);
  EXPECT_EQ(wood.takeValue, 0);
  EXPECT_FALSE(wood.exchangeButton->gameObject()->activeSelf()) << "9 wood make no batch of 10";

  Give(StoneType::stone, 17);
  // The stock has changed since the panel was opened, so the row is refreshed before its slider is
  // moved.
  g->DataSet(1);
  stone.slider->SetValue(17);
  // 17 stone in batches of 5 is three batches: 3 * 2 = 6 gold for 15 stone, and 2 stone stay with
  // the player.
  g->SliderAction("stone");
  EXPECT_EQ(stone.takeValueText->text, "6");
  int64_t sold = Raises("QueryRequestAction");
  g->ExchangeActionButton("stone");
  EXPECT_EQ(Count(StoneType::stone), 2);
  EXPECT_EQ(Count(StoneType::gold), 6);
  EXPECT_GE(Raises("QueryRequestAction") - sold, 1);

  Give(StoneType::wood, 16);  // 25
  g->DataSet(0);
  wood.slider->SetValue(25);
  g->SliderAction("wood");
  // The slider still asks for 25, but only 25 - 12 = 13 are left. That is one batch of 10, which
  // leaves 3 wood and brings the gold from 6 to 7.
  EventManager::MoneyDropAction(StoneType::wood, 12);  // 13 left after the slider was set
  g->ExchangeActionButton("wood");
  EXPECT_EQ(Count(StoneType::wood), 3) << "sells at most what is held";
  EXPECT_EQ(Count(StoneType::gold), 7);
  // Takes the last three wood, so the next press finds an old slider value with nothing behind it.
  EventManager::MoneyDropAction(StoneType::wood, 3);
  g->ExchangeActionButton("wood");
  EXPECT_EQ(Count(StoneType::gold), 7) << "nothing held, no sale";

  Give(StoneType::metal, 10);
  g->DataSet(2);
  // With zero units per batch there is no batch to form, so the sale has to stop before dividing
  // by the rate.
  g->ExchangeActionButton("metal");
  EXPECT_EQ(Count(StoneType::metal), 10) << "a rate of 0 sells nothing";

  EventManager::SellItemPanelOpenCloseAction(false);
  world_->Advance(0.5);
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(ProductionTest, GoldExchangeRowsUnlockWithTheirAreaAndThePickaxe) {
  // Rows 0 and 4 are open from the start, row 1 waits for its area, row 2 for the pickaxe, and row
  // 3 for its area as well as the pickaxe.
  auto make = [this] {
    GameObject* root = world_->CreateObject("Gold");
    root->SetActive(false);
    auto* g = root->AddComponent<GoldExchangeManager>();
    GameObject* panel = world_->CreateObject("Panel", root->transformPtr());
    g->_sellItemPanel = panel;
    g->_panelScrollRect = panel->AddComponent<ScrollView>();
    g->exchangeDataList.push_back(Row(*world_, panel, StoneType::wood, 10, 1, 0));
    g->exchangeDataList.push_back(Row(*world_, panel, StoneType::woodblock, 2, 1, 1, ObjectOpenCloseType::exchangeWood));
    g->exchangeDataList.push_back(Row(*world_, panel, StoneType::azure, 1, 5, 2));
    g->exchangeDataList.push_back(Row(*world_, panel, StoneType::oldtree, 1, 9, 3, ObjectOpenCloseType::customCoinArea1));
    g->exchangeDataList.push_back(Row(*world_, panel, StoneType::stone, 10, 1, 4));
    root->SetActive(true);
    return g;
  };
  GoldExchangeManager* g = make();
  // Captures g by reference on purpose: after the relaunch g points to the new manager and the
  // lambda reads that one.
  auto shown = [&g](size_t i) { return g->exchangeDataList[i].panel->activeSelf(); };
  EXPECT_TRUE(shown(0));
  EXPECT_FALSE(shown(1));
  EXPECT_FALSE(shown(2));
  EXPECT_FALSE(shown(3));
  EXPECT_FALSE(g->_panelScrollRect->vertical) << "two rows shown do not scroll";
  // Only the event is raised. There is no build area in this world to write the saved key, so the
  // key is set by hand before the relaunch.
  EventManager::BuildSomthingAction(ObjectOpenCloseType::exchangeWood, 0);
  EXPECT_TRUE(shown(1));
  // The level is stored before the event is raised, since the event carries only the upgrade type
  // and not the level.
  Prefs::SetInt("WeaponLevelpickAxe", 2);
  EventManager::GeneralUpgradeAction(UpgradeType::pickaxeUpgrade);
  EXPECT_TRUE(shown(2));
  EXPECT_FALSE(shown(3)) << "the old tree also needs its area built";
  // Four rows are shown by now, and the list still does not scroll; the fifth makes the
  // difference.
  EXPECT_FALSE(g->_panelScrollRect->vertical);
  Prefs::SetInt("BuildTypecustomCoinArea1", 1);
  Prefs::SetInt("BuildTypeexchangeWood", 1);
  Launch();
  g = make();
  EXPECT_TRUE(shown(1)) << "unlocking follows the saved build keys";
  EXPECT_TRUE(shown(3));
  EXPECT_TRUE(g->_panelScrollRect->vertical) << "five rows scroll";
}

// ==================================================================== storage

namespace {
class StandInTower : public Behaviour, public TowerArrowStock {
  TW_COMPONENT(StandInTower)
 public:
  TowerDataSO data;
  // The interface method is const but hands out a pointer for writing, hence the cast.
  TowerDataSO* ArrowStockData() const override { return const_cast<TowerDataSO*>(&data); }
};
class StandInHelper : public Behaviour, public StorageHelper {
  TW_COMPONENT(StandInHelper)
 public:
  StorageUpgradeDataSO own;
  // Starts as true, so a test can see the storage clear it when the helper arrives.
  bool onTheWay = true;
  bool isOnTheWay() const override { return onTheWay; }
  void SetOnTheWay(bool v) override { onTheWay = v; }
  StorageUpgradeDataSO* HelperStorageData() const override { return const_cast<StorageUpgradeDataSO*>(&own); }
  int HelperID() const override { return 7; }
};
}  // namespace

class StorageTest : public ProductionTest {
 protected:
  void SetUp() override {
    ProductionTest::SetUp();
    slots_.storageID = 0;
    for (StoneType t : {StoneType::wood, StoneType::stone}) {
      TowerStorageData s;
      s.coinType = t;
      s.storageUpgradeType = UpgradeType::storage;
      // One entry per upgrade level: 30 at level 0 and 45 at level 1.
      s.maxPackSizeValues = {{30}, {45}};
      slots_.towerStorageDataList.push_back(s);
    }
  }
  Storage* Make() {
    GameObject* root = Box("Depot", Vec3(0), Vec3(3, 2, 3));
    auto* s = root->AddComponent<Storage>();
    // The storage works on the fixture's own slot data, not on a copy. TearDown destroys the world
    // before that member goes, so the pointer stays valid as long as the storage lives.
    s->_storageUpgradeDataSO = &slots_;
    // One text per slot and in the same order: text 0 is wood, text 1 is stone.
    for (int i = 0; i < 2; ++i) s->_counterText.emplace_back(AddText("Count", root->transformPtr(), true));
    root->SetActive(true);
    world_->Advance(0.05);
    return s;
  }
  StorageUpgradeDataSO slots_;
};

TEST_F(StorageTest, ThePlayerTakesOneUnitOfEachTypePerTickWhileThereIsRoom) {
  pack()->backPackDataList[0].maxPackValues = {{4}};
  Storage* s = Make();
  s->AddCoinToStorage(StoneType::wood, 5);
  s->AddCoinToStorage(StoneType::stone, 3);
  EXPECT_EQ(s->_counterText[1]->text, "3/30");
  // The first unit of each type is taken on entry and the next 0.1 s later. After that 2 + 2 fills
  // the pack of 4, and no further time changes the counts.
  Walk(Vec3(0), 0.05);
  EXPECT_EQ(Count(StoneType::wood), 1);
  EXPECT_EQ(Count(StoneType::stone), 1);
  world_->Advance(0.1);
  EXPECT_EQ(Count(StoneType::wood), 2);
  EXPECT_EQ(Count(StoneType::stone), 2);
  world_->Advance(0.5);
  EXPECT_EQ(Count(StoneType::wood) + Count(StoneType::stone), 4) << "full: the loop idles";
  EXPECT_EQ(Prefs::GetInt("Storage0wood"), 3);
  // A full pack does not end the collecting state; leaving the trigger does.
  EXPECT_TRUE(s->_playerCanCollecTheMoney);
  Away();
  EXPECT_FALSE(s->_playerCanCollecTheMoney);
}

TEST_F(StorageTest, CountsSurviveARestartAndAnUpgradeRaisesEveryMaximum) {
  Storage* s = Make();
  s->AddCoinToStorage(StoneType::wood, 12);
  s->AddCoinToStorage(StoneType::gold, 4);  // no slot: nothing changes
  Launch();
  // The slot data belongs to the fixture and outlives the world, so its count is cleared here. The
  // 12 found below can then only come from the save.
  slots_.towerStorageDataList[0].currentPackCount = 0;
  s = Make();
  EXPECT_EQ(s->CountOf(StoneType::wood), 12);
  EXPECT_EQ(s->_counterText[0]->text, "12/30");
  // Setting the level alone changes nothing on the storage; the event makes it read the second
  // size for every slot.
  upgrades()->DataReturner(UpgradeType::storage)->upgradeLevel = 1;
  EventManager::GeneralUpgradeAction(UpgradeType::storage);
  EXPECT_EQ(s->_counterText[0]->text, "12/45");
  EXPECT_EQ(s->_counterText[1]->text, "0/45");
}

TEST_F(StorageTest, AHelperLoadsWoodWhileAWatchedTowerIsLowAndStopsAboveOneHundred) {
  Storage* s = Make();
  s->AddCoinToStorage(StoneType::wood, 20);
  GameObject* towerObj = world_->CreateObject("Tower");
  auto* tower = towerObj->AddComponent<StandInTower>();
  tower->data.mainTowerCurrentArrowCount = 100;
  GameObject* towerObj2 = world_->CreateObject("Tower2");
  auto* tower2 = towerObj2->AddComponent<StandInTower>();
  tower2->data.mainTowerCurrentArrowCount = 100;
  s->_allTowerList = {towerObj, towerObj2};
  GameObject* h = world_->CreateObject("Helper");
  h->tag = "Helper";
  h->AddComponent<CharacterMover>();
  auto* helper = h->AddComponent<StandInHelper>();
  helper->own.towerStorageDataList = slots_.towerStorageDataList;
  // The list was copied from the storage together with its 20 wood, which would otherwise count as
  // already carried by the helper.
  for (auto& slot : helper->own.towerStorageDataList) slot.currentPackCount = 0;
  int64_t taken = Raises("HelperAddCoinAction");
  h->transform().SetPosition(Vec3(0));
  world_->Advance(0.3);
  EXPECT_FALSE(helper->onTheWay);
  EXPECT_EQ(Raises("HelperAddCoinAction") - taken, 0) << "exactly 100 arrows is not low";
  tower->data.mainTowerCurrentArrowCount = 40;
  // Both towers run low at once, to show that a second low tower does not start a second loading
  // loop.
  tower2->data.mainTowerCurrentArrowCount = 40;
  // At one unit every 0.1 s, 0.25 s makes room for two or three, and the limit of 4 allows for
  // where the steps fall. Two loops would take about twice as many.
  world_->Advance(0.25);
  int64_t n = Raises("HelperAddCoinAction") - taken;
  EXPECT_GE(n, 2);
  EXPECT_LE(n, 4) << "one loading loop, one unit a pass, however many towers are low";
  EXPECT_EQ(s->CountOf(StoneType::wood), 20 - n);
  // One arrow above the limit, for both towers: exactly 100 is not low enough to start loading,
  // and going above 100 is what stops it.
  tower->data.mainTowerCurrentArrowCount = 101;
  tower2->data.mainTowerCurrentArrowCount = 101;
  world_->Advance(0.2);
  EXPECT_FALSE(s->_helperCanCollecTheMoney);
  // The storage is back to waiting for a low tower, although the helper has not left.
  EXPECT_TRUE(s->_waitForTheDownArrow);
}
