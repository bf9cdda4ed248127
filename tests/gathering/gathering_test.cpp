/*
 * Plays gathering in a small hand-built world on the shipped content: nodes grow, break and grow
 * back, pieces go to the player or a bot, the wallet counts and saves them, and the backpack panel
 * hands them over. Tests raise EventManager actions or place a player body, advance the clock,
 * then read components, Prefs and event counts. Launch replaces the world but leaves Prefs alone,
 * which is how a restart is played. The content is loaded once per suite and tests write into it,
 * so the wood settings and the digging lists are put back after each test.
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
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/Game.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/DiggingAreaListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/FarmerBotDataSO.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/StoneData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneAreaDataSO.h"
#include "game/gathering/CoinAddManager.h"
#include "game/gathering/CollectableObject.h"
#include "game/gathering/CustonCoinAdd.h"
#include "game/gathering/DeadCoinSpawner.h"
#include "game/gathering/DiggingZoneDataSet.h"
#include "game/gathering/FarmerCoinReceiver.h"
#include "game/gathering/PackManager.h"
#include "game/gathering/StoneArea.h"

using namespace tw;
using namespace tw::game;

namespace {

// A farmer bot as far as a pickup is concerned.
class StandInBot : public Behaviour, public FarmerCoinReceiver {
  TW_COMPONENT(StandInBot)
 public:
  FarmerBotDataSO data;
  // Raised by one for each piece that arrives; the tests read it to see what the bot received.
  int carried = 0;
  int capacity = 10;
  StandInBot() {
    // The bot's pack has a single entry, for wood.
    data.backPackDataList.resize(1);
    data.backPackDataList[0].coinType = StoneType::wood;
  }
  // The interface asks for a mutable pointer from a const method, and the data is held here by
  // value, hence the cast.
  FarmerBotDataSO* farmerBotDataSO() const override { return const_cast<FarmerBotDataSO*>(&data); }
  int currentPackValue() const override { return carried; }
  int ReturnMaxPackCount() const override { return capacity; }
  void CollectTheCoinAction() override { ++carried; }
};

// Reads a running total. Tests take a reading first and subtract it, so raises made during set-up
// do not count.
int64_t Raises(const char* name) { return EventStats::Get(name); }

// The shipped content with a small world of our own around it: registry, wallet, optional HUD
// rows and a stand-in player body.
class GatheringTest : public testing::Test {
 protected:
  // Runs once for each suite, PackPanelTest included since it inherits this; loading the content
  // for every test would repeat the same work.
  static void SetUpTestSuite() {
    db_ = new ContentDB(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }

  void SetUp() override {
    // Wiped before Launch, because the wallet picks up the saved counters when it wakes.
    Prefs::DeleteAll();
    wood_ = db_->Get<StoneAreaDataSO>("WoodAreaData");
    // A copy of the settings, since tests change fields such as addCoinValue and spawnTimer in the
    // shared asset. Launch does not restore them, so a change lasts through every relaunch of one
    // test.
    savedWood_ = wood_->stoneAreaData;
    Launch();
  }
  void TearDown() override {
    // The world goes first, so no node is still running on these settings and lists while they are
    // put back.
    world_.reset();
    wood_->stoneAreaData = savedWood_;
    // The records refer to nodes of the world just destroyed. Left in place, they would also break
    // the test that expects exactly one record per type.
    for (auto& l : db_->Get<DiggingAreaListSO>("DiggingAreaListSO")->levelDataList) l.diggingAreaData.clear();
  }

  // A fresh run of the app on the same save.
  void Launch() {
    // Reset on its own line so that the old world is gone before the new one is built; the
    // assignment alone would construct the new one first and have both alive at once.
    world_.reset();
    world_ = std::make_unique<World>();
    InstallGameSystems(*world_);
    world_->AddSystem<PhysicsWorld>();
    world_->AddSystem<TweenSystem>();
    auto* share = world_->CreateObject("SOShare")->AddComponent<SOShare>();
    share->generalUpgradeDataSO = db_->Get<GeneralUpgradeDataso>("GeneralUpgradeDataso");
    share->mainStoneData = db_->Get<StoneData>("StoneData");
    share->mainCollectData = db_->Get<CollectData>("CollectData");
    share->mainbackPackDataSO = pack();
    BuildHud();
    GameObject* wallet = world_->CreateObject("Wallet");
    // The wallet stays inactive until its pack, rows and types are set, so it wakes with all of
    // them and can fill in the saved counts.
    wallet->SetActive(false);
    wallet_ = wallet->AddComponent<CoinAddManager>();
    wallet_->_mainBackPackDataSO = pack();
    // Found by path, so BuildHud has to run before this.
    wallet_->_parentUI = world_->Find("HUD/Rows")->transformPtr();
    // The entries follow the order in which BuildHud makes the rows: wood, stone, gold.
    wallet_->stoneTypesForTexts.resize(3);
    wallet_->stoneTypesForTexts[0].stoneType = StoneType::wood;
    wallet_->stoneTypesForTexts[1].stoneType = StoneType::stone;
    wallet_->stoneTypesForTexts[2].stoneType = StoneType::gold;
    wallet->SetActive(true);
    // The old pointer belonged to the destroyed world; a test that needs a player calls Player
    // again after each Launch.
    player_ = nullptr;
  }
  void BuildHud() {
    GameObject* hud = world_->CreateObject("HUD");
    hud->AddComponent<Canvas>();
    GameObject* rows = world_->CreateObject("Rows", hud->transformPtr());
    // Each row is named after its type and has a child called Count, so the tests can read a
    // number at a path such as HUD/Rows/wood/Count.
    for (const char* n : {"wood", "stone", "gold"}) {
      GameObject* row = world_->CreateObject(n, rows->transformPtr());
      row->AddComponent<Image>();
      world_->CreateObject("Count", row->transformPtr())->AddComponent<Text>();
    }
  }

  BackPackDataSO* pack() const { return db_->Get<BackPackDataSO>("BackPackDataSO"); }
  // The room taken in the backpack, kept in the first entry. Wood and stone add up here while gold
  // does not: 12 wood, 5 stone and 30 gold give 17.
  int fill() const { return pack()->backPackDataList[0].currentPackValue; }

  GameObject* Player(Vec3 at) {
    player_ = world_->CreateObject("Player");
    player_->tag = "Player";
    player_->AddComponent<CharacterMover>();
    player_->transform().SetPosition(at);
    return player_;
  }
  StoneArea* Node(const char* templ, Vec3 at) {
    GameObject* g = Instantiate(db_->TemplateNamed(templ), at, Quat(1, 0, 0, 0));
    return g->GetComponent<StoneArea>();
  }
  // A grown tree: the first growth waits 0.1 s, then the model scales up.
  StoneArea* GrownTree(Vec3 at = Vec3(0, 0.2f, 0)) {
    StoneArea* n = Node("WoodNode", at);
    // The 0.2 covers the 0.1 s wait and leaves 0.1 s to spare on top of the growing time.
    world_->Advance(0.2 + wood_->stoneAreaData.timeToGrow);
    // An EXPECT because ASSERT cannot be used in a function that returns a value; the test carries
    // on after a failure here.
    EXPECT_FALSE(n->stoneList.empty()) << "the tree should have grown";
    return n;
  }
  // Counts the pieces of the whole world, so a test that compares the number with one node's yield
  // must have no other pieces lying about.
  std::vector<CollectableObject*> Pieces() const { return world_->FindObjectsOfType<CollectableObject>(); }
  void Hit(StoneArea* n, int hitsToBreak, ControllerType who = ControllerType::player) {
    // The node is addressed by its ID, and hitsToBreak is the full number of hits the tool needs,
    // not the number left: callers pass the same value on every hit.
    EventManager::DestroyStoneAction(n->_stoneID, hitsToBreak, who);
    world_->Advance(0.05);
  }

  static inline ContentDB* db_ = nullptr;
  StoneAreaDataSO* wood_ = nullptr;
  StoneAreaDataSO::StoneArea savedWood_;
  std::unique_ptr<World> world_;
  CoinAddManager* wallet_ = nullptr;
  GameObject* player_ = nullptr;
};

std::vector<std::string> ShownScores(StoneArea* n) {
  std::vector<std::string> out;
  // Inactive texts are skipped, so an empty result means that every score has gone from view.
  for (auto& t : n->_diggingTextScore)
    if (t && t->gameObject()->activeSelf()) out.push_back(t->text);
  return out;
}

}  // namespace

TEST_F(GatheringTest, EachHitThrowsTheTruncatedShareAndTheLastOneBreaksTheNode) {
  // perHit is addCoinValue divided by hits with the remainder dropped: 10 over 3 gives 3 a hit.
  struct Case {
    int addCoinValue, hits, perHit;
  } cases[] = {
      {10, 3, 3},  // 9 in all, not 10
      {10, 1, 10},  // a one-hit tool: the first hit is the last
      {4, 4, 1},
      {5, 0, 0},   // a hit count of 0: +0, no pieces, and the hit breaks the node
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("addCoinValue " + std::to_string(c.addCoinValue) + " over " + std::to_string(c.hits) + " hits");
    // Each case needs an unbroken node and no pieces left over from the case before.
    Launch();
    wood_->stoneAreaData.addCoinValue = c.addCoinValue;
    StoneArea* n = GrownTree();
    // A hit count of 0 still takes one blow to show its effect, so the loop runs at least once
    // while Hit is passed the 0 itself.
    int hits = std::max(c.hits, 1);
    for (int h = 1; h <= hits; ++h) {
      Hit(n, c.hits);
      EXPECT_EQ(ShownScores(n).back(), "+" + std::to_string(c.perHit)) << "hit " << h;
      // No player stands here, so the pieces pile up: 10 over 3 hits leaves 3, then 6, then 9.
      EXPECT_EQ(Pieces().size(), static_cast<size_t>(c.perHit * h)) << "hit " << h;
      bool last = h == hits;
      EXPECT_EQ(n->stoneList.empty(), last) << "hit " << h;
      EXPECT_EQ(n->_mainMesh->visible, last) << "the stump shows only once broken; hit " << h;
    }
    EXPECT_FALSE(n->_canDigging);
    auto* list = n->_diggingAreaListSO ? n->_diggingAreaListSO->ListFor(StoneType::wood) : nullptr;
    // The record is checked only if the node has a list and an entry with its ID is in it; a node
    // outside a digging zone may have none.
    if (list)
      for (auto& r : list->diggingAreaData) {
        if (r.areaID == n->_stoneID) {
          EXPECT_FALSE(r.statue);
        }
      }
    for (auto& p : n->_stonePieceList) EXPECT_FALSE(p->activeSelf());
    world_->Advance(1.5);
    EXPECT_TRUE(ShownScores(n).empty()) << "score texts go away";
  }
}

TEST_F(GatheringTest, ANormalHitHidesTheModelAndOnePartOnly) {
  StoneArea* n = GrownTree();
  // All parts must be showing beforehand, or the checks after the hit could pass without it having
  // done anything.
  for (auto& p : n->_stonePieceList) ASSERT_TRUE(p->activeSelf());
  Hit(n, 4);
  EXPECT_FALSE(n->stoneList.front()->activeSelf()) << "the grown model gives way to the parts";
  EXPECT_FALSE(n->_stonePieceList[0]->activeSelf());
  // Parts go in list order, so the first of four hits takes index 0 and leaves the rest.
  for (size_t i = 1; i < n->_stonePieceList.size(); ++i) EXPECT_TRUE(n->_stonePieceList[i]->activeSelf());
  EXPECT_TRUE(n->_canDigging);
}

TEST_F(GatheringTest, ABotHitPlaysNoEffectAndItsPiecesGoToTheBot) {
  struct Case {
    ControllerType who;
    bool effect;
  } cases[] = {{ControllerType::player, true}, {ControllerType::bot, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.who));
    Launch();
    // 6 over 3 hits makes 2 pieces for the single hit struck below.
    wood_->stoneAreaData.addCoinValue = 6;
    StoneArea* n = GrownTree();
    GameObject* bot = world_->CreateObject("Bot");
    bot->tag = "FarmerBot";
    bot->AddComponent<CharacterMover>();
    auto* brain = bot->AddComponent<StandInBot>();
    // The bot stands by the tree in both cases, so who struck the blow is the one thing that
    // decides where the pieces go.
    bot->transform().SetPosition(Vec3(1.2f, 0.2f, 0));
    world_->Advance(0.1);  // the bot stands in the zone
    // Read after the set-up, so growing the tree and placing the bot do not enter the differences.
    int64_t effects = Raises("InteractionPlayAction"), gains = Raises("AddCoinAction");
    Hit(n, 3, c.who);
    EXPECT_EQ(Raises("InteractionPlayAction") - effects, c.effect ? 1 : 0);
    auto pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    for (CollectableObject* p : pieces) {
      EXPECT_EQ(p->_farmerCoin, !c.effect);
      EXPECT_EQ(p->_farmerTransform.get(), c.effect ? nullptr : bot->transformPtr());
    }
    world_->Advance(2.0);
    EXPECT_EQ(brain->carried, c.effect ? 0 : 2);
    EXPECT_EQ(Pieces().size(), c.effect ? 2u : 0u) << "bot pieces fly to the bot; the player's stay";
    EXPECT_EQ(Raises("AddCoinAction") - gains, 0) << "a bot pickup is no gain of the player";
  }
}

TEST_F(GatheringTest, APieceIsTakenOnlyWhileTheBackpackHasRoomButGoldAlwaysFits) {
  // Capacity at upgrade level 0, which is where a wiped save starts.
  const int max = pack()->backPackDataList[0].CapacityAt(0);
  struct Case {
    int woodHeld;
    const char* piece;
    bool taken;
  } cases[] = {
      {max, "woodPiece", false},
      {max, "goldPiece", true},
      {max - 1, "woodPiece", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.piece) + " with " + std::to_string(c.woodHeld) + " wood held");
    Prefs::DeleteAll();
    // Written between the wipe and Launch, so that the new wallet starts with this much wood.
    Prefs::SetInt(SaveKeys::Coin(StoneType::wood), c.woodHeld);
    Launch();
    ASSERT_EQ(fill(), c.woodHeld);
    Player(Vec3(5, 0.2f, 5));
    // An ObjectRef reads as null once its object is destroyed, which is how the test tells that
    // the piece was taken.
    ObjectRef<GameObject> piece(Instantiate(db_->TemplateNamed(c.piece), Vec3(5, 0.7f, 5), Quat(1, 0, 0, 0)));
    world_->Advance(0.5);
    EXPECT_TRUE(piece.get()) << "no piece is taken in its first second";
    // This makes 1.5 s in all, past the first second in which a piece cannot be taken.
    world_->Advance(1.0);
    EXPECT_EQ(!piece.get(), c.taken);
    bool gold = std::string(c.piece) == "goldPiece";
    // With a full pack of wood, a gold piece leaves the fill at max and raises the gold counter
    // from 0 to 1; with max - 1 wood, a wood piece brings both the fill and the wood counter to
    // max.
    EXPECT_EQ(fill(), c.woodHeld + (c.taken && !gold ? 1 : 0));
    EXPECT_EQ(Prefs::GetInt(SaveKeys::Coin(gold ? StoneType::gold : StoneType::wood)),
              gold ? (c.taken ? 1 : 0) : c.woodHeld + (c.taken ? 1 : 0));
  }
}

TEST_F(GatheringTest, TheWalletSavesEveryGainPutsTheLastRowOnTopAndComesBackAfterARestart) {
  EventManager::AddCoinAction(StoneType::wood, 3);
  EventManager::AddCoinAction(StoneType::gold, 5);
  EventManager::AddCoinAction(StoneType::stone, 2);
  // Handing over counts as a change too, so the wood row moves to the top although wood went down
  // from 3 to 2.
  EventManager::MoneyDropAction(StoneType::wood, 1);
  EXPECT_EQ(world_->Find("HUD/Rows")->transform().GetChild(0)->gameObject()->name, "wood");
  EventManager::AddCoinAction(StoneType::stone, 1);
  EXPECT_EQ(world_->Find("HUD/Rows")->transform().GetChild(0)->gameObject()->name, "stone");
  world_->Advance(0.1);
  // The first round reads the running world, then Launch at the end of the loop gives the second
  // round a new one on the same save.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "same run" : "after a restart");
    EXPECT_EQ(Prefs::GetInt("woodCoin"), 2);
    EXPECT_EQ(Prefs::GetInt("stoneCoin"), 3);
    EXPECT_EQ(Prefs::GetInt("goldCoin"), 5);
    // 2 wood and 3 stone make 5; the 5 gold are left out.
    EXPECT_EQ(fill(), 5) << "gold takes no room";
    EXPECT_EQ(wallet_->CoinCount(StoneType::wood), 2);
    // The texts are read after a short advance, unlike the counters, which must be right at once.
    world_->Advance(0.05);
    EXPECT_EQ(world_->Find("HUD/Rows/wood/Count")->GetComponent<Text>()->text, "2");
    EXPECT_EQ(world_->Find("HUD/Rows/gold/Count")->GetComponent<Text>()->text, "5");
    Launch();
  }
}

TEST_F(GatheringTest, ACorruptCounterOrAnOverdrawnHandOverNeverGoesNegative) {
  Prefs::SetInt("woodCoin", -7);
  Prefs::SetInt("stoneCoin", 4);
  Launch();
  // The saved -7 is read as 0, so the fill below is 0 + 4 = 4 and not -3.
  EXPECT_EQ(wallet_->CoinCount(StoneType::wood), 0);
  EXPECT_EQ(fill(), 4);
  // Nine are asked for with four held: the count and the fill both stop at 0 instead of going to
  // -5.
  EventManager::MoneyDropAction(StoneType::stone, 9);
  EXPECT_EQ(wallet_->CoinCount(StoneType::stone), 0);
  EXPECT_EQ(fill(), 0);
}

TEST_F(GatheringTest, DroppedCoinsThatWereNotCollectedLieInTheSamePlacesAfterARestart) {
  auto spawner = [&] {
    GameObject* g = world_->CreateObject("EnemyCoins");
    // Inactive until the template is set, because on waking the spawner puts back the coins from
    // the save and needs it for that.
    g->SetActive(false);
    auto* s = g->AddComponent<DeadCoinSpawner>();
    s->_collectableObject = db_->TemplateNamed("goldPiece");
    g->SetActive(true);
    return s;
  };
  DeadCoinSpawner* s = spawner();
  EventManager::NPCDeadCoinSpawnAction(Vec3(10, 0, 10), 3);
  world_->Advance(0.6);
  ASSERT_EQ(s->coinDataList.size(), 3u);
  // Copied because the list shrinks once the coin is picked up. The middle one is chosen so that
  // the right record has to be removed, not just the first or the last.
  CoinDataClass taken = s->coinDataList[1];
  std::vector<std::pair<int, Vec3>> left{{s->coinDataList[0].id, s->coinDataList[0].pos},
                                         {s->coinDataList[2].id, s->coinDataList[2].pos}};
  // Placed 0.95 below the coin so that the player's body reaches it.
  Player(taken.coinObj->transform().position() - Vec3(0, 0.95f, 0));
  world_->Advance(1.0);
  EXPECT_EQ(Prefs::GetInt("goldCoin"), 1);
  ASSERT_EQ(s->coinDataList.size(), 2u);
  world_->Quit();

  // The first start follows a proper Quit, the second an abrupt end, and both must bring back the
  // same two coins.
  for (int start = 0; start < 2; ++start) {
    Launch();
    s = spawner();
    ASSERT_EQ(s->coinDataList.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      // The IDs are compared in order, so the records keep their identity and sequence, not just
      // their number.
      EXPECT_EQ(s->coinDataList[i].id, left[i].first);
      ASSERT_TRUE(s->coinDataList[i].coinObj);
      Transform* t = s->coinDataList[i].coinObj->transformPtr();
      EXPECT_NEAR(glm::distance(t->localPosition(), left[i].second), 0, 1e-4);
      EXPECT_EQ(s->coinDataList[i].coinObj->GetComponent<CollectableObject>()->coinID, left[i].first);
      GameObject* face = s->coinDataList[i].coinObj->FindChild("Coin");
      ASSERT_TRUE(face);
      EXPECT_TRUE(Tweens::IsTweening(face->transformPtr())) << "a coin lying there spins its face";
      EXPECT_FALSE(Tweens::IsTweening(t)) << "and keeps its trigger still, out of the physics' way";
    }
    world_->Advance(0.1);  // killed, not quit: the list was already written when it changed
  }
}

TEST_F(GatheringTest, TheSpecialPickupIsCollectedOnceEver) {
  // Builds the pickup while inactive, so that it wakes with its type, coin and position set and
  // can check the save at once. Returns the coin child, whose disappearance the tests watch.
  auto place = [&] {
    GameObject* g = world_->CreateObject("Special");
    g->SetActive(false);
    auto* trigger = g->AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 1;
    GameObject* coin = world_->CreateObject("Coin", g->transformPtr());
    auto* c = g->AddComponent<CustonCoinAdd>();
    c->customCoinType = StoneType::customCoin1;
    c->_coinObj = coin->transformPtr();
    g->transform().SetPosition(Vec3(-20, 0, 0));
    g->SetActive(true);
    return coin;
  };
  ObjectRef<GameObject> coin(place());
  world_->Advance(0.05);
  // Taken after the pickup has settled and before the player arrives, so only the collecting
  // itself can raise the difference.
  int64_t gains = Raises("AddCoinAction");
  Player(Vec3(-20, 0, 0));
  world_->Advance(0.7);
  EXPECT_EQ(Raises("AddCoinAction") - gains, 1);
  EXPECT_FALSE(coin.get()) << "the piece flew into the player";
  EXPECT_EQ(Prefs::GetInt(SaveKeys::CustomCoin(StoneType::customCoin1)), 1);
  for (int start = 0; start < 2; ++start) {
    Launch();
    ObjectRef<GameObject> ref(place());
    // No player exists in this world yet, so a coin that is gone by now was removed because of the
    // save.
    world_->Advance(0.05);
    EXPECT_FALSE(ref.get()) << "gone on every later start";
    gains = Raises("AddCoinAction");
    Player(Vec3(-20, 0, 0));
    world_->Advance(0.7);
    EXPECT_EQ(Raises("AddCoinAction") - gains, 0);
  }
}

namespace {
// Keeps every hand-over in the order it was raised, so the tests can check the amounts, the
// sequence and how many separate raises there were.
struct Drops {
  std::vector<std::pair<StoneType, int>> seen;
  void MoneyDropAction(StoneType t, int v) { seen.emplace_back(t, v); }
};
}  // namespace

class PackPanelTest : public GatheringTest {
 protected:
  void SetUp() override {
    // The base wipes the save and launches, so the counters are written after it and a second
    // Launch is needed for the wallet to read them.
    GatheringTest::SetUp();
    Prefs::SetInt("woodCoin", 12);
    Prefs::SetInt("stoneCoin", 5);
    Prefs::SetInt("goldCoin", 30);
    Launch();
    GameObject* g = world_->CreateObject("BackpackPanel");
    // Inactive until its texts, trash button and one row per type are in place, so the panel wakes
    // fully set up.
    g->SetActive(false);
    panel_ = g->AddComponent<PackManager>();
    panel_->_mainBackPackDataSO = pack();
    panel_->_packSizeText = world_->CreateObject("PackSize", g->transformPtr())->AddComponent<Text>();
    panel_->_sellItemCountText = world_->CreateObject("SellCount", g->transformPtr())->AddComponent<Text>();
    panel_->_trashUI = world_->CreateObject("Trash", g->transformPtr());
    for (StoneType t : {StoneType::wood, StoneType::stone, StoneType::gold}) {
      GameObject* row = world_->CreateObject(Name(t), g->transformPtr());
      PackManager::ExchangeDataForPackSell c;
      c.mainUI = row;
      c.coinType = t;
      c.slider = world_->CreateObject("Slider", row->transformPtr())->AddComponent<Slider>();
      c.giveValueText = world_->CreateObject("Give", row->transformPtr())->AddComponent<Text>();
      panel_->exchangeDataList.push_back(c);
    }
    g->SetActive(true);
    world_->Advance(0.05);
    // Subscribed last, so drops_ starts out empty of anything raised during the set-up.
    EventManager::OnMoneyDropAction.Subscribe(&drops_, &Drops::MoneyDropAction);
  }
  void TearDown() override {
    // The event outlives the fixture, so the listener has to go before drops_ is destroyed with
    // it.
    EventManager::OnMoneyDropAction.Unsubscribe(&drops_, &Drops::MoneyDropAction);
    GatheringTest::TearDown();
  }
  // Presses and moves the slider of the row with this type. It does not release: the test calls
  // PointerReleased itself, so it can look at the panel while the drag is still under way.
  void Drag(const char* type, float value) {
    for (auto& c : panel_->exchangeDataList)
      if (c.coinType == PackManager::TypeFromName(type)) {
        panel_->SliderAction(type);  // the press: the slider learns its range
        c.slider->SetValue(value);
        panel_->SliderAction(type);
      }
  }
  PackManager* panel_ = nullptr;
  Drops drops_;
};

TEST_F(PackPanelTest, TheSliderSaleHandsOverEachChosenAmountOnce) {
  ASSERT_EQ(fill(), 17);
  Drag("wood", 7);
  Drag("stone", 5);
  panel_->PointerReleased();
  EXPECT_EQ(panel_->_sellItemCountText->text, "12");
  panel_->SellSelectedItem();
  using P = std::pair<StoneType, int>;
  // The slider sale raises one hand-over per type with the whole amount, unlike the trash, and
  // nothing for gold, whose slider was not touched.
  EXPECT_EQ(drops_.seen, (std::vector<P>{{StoneType::wood, 7}, {StoneType::stone, 5}}));
  EXPECT_EQ(wallet_->CoinCount(StoneType::wood), 5);
  EXPECT_EQ(wallet_->CoinCount(StoneType::stone), 0);
  // 17 held less the 12 sold leaves 5, all of it wood.
  EXPECT_EQ(fill(), 5);
  world_->Advance(0.1);
  EXPECT_EQ(panel_->_packSizeText->text, "5/" + std::to_string(pack()->ReturnMaxCapacity()));
  // The chosen amounts go back to 0, so this sale's choice does not carry over into the next.
  for (auto& c : panel_->exchangeDataList) EXPECT_EQ(c.giveValue, 0);
}

TEST_F(PackPanelTest, ASliderOfAnEmptyTypeOnlyStartsADrag) {
  Prefs::SetInt("stoneCoin", 0);
  // Stone is at 0 from here on, so the stone slider has nothing to offer.
  EventManager::MoneyDropAction(StoneType::stone, 5);
  Drag("wood", 4);
  panel_->PointerReleased();
  Drag("stone", 1);  // none held: nothing chosen, but a drag is under way
  EXPECT_TRUE(panel_->_inProcess);
  panel_->PointerReleased();
  // 4 wood and 0 stone give 4; adding to the last total would have given 8.
  EXPECT_EQ(panel_->_sellItemCountText->text, "4") << "the release sums the controls afresh, not on top of the last sum";
}

TEST_F(PackPanelTest, TheTrashEmptiesTheSelectedTypeOneUnitAtATime) {
  struct Case {
    const char* type;
    StoneType stone;
    int held, fillDrop;
  } cases[] = {{"wood", StoneType::wood, 12, 12}, {"gold", StoneType::gold, 30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    drops_.seen.clear();
    // Read again for each case, because emptying the wood has already brought the fill from 17 to
    // 5 when gold has its turn.
    int before = fill();
    panel_->SellItemButtonGeneral(c.type);
    EXPECT_TRUE(panel_->_trashUI->activeSelf());
    EXPECT_EQ(panel_->_sellItemCountText->text, std::to_string(c.held));
    panel_->SellSelectedItemData();
    // One raise for each unit: 12 wood make twelve entries of 1, not one entry of 12.
    EXPECT_EQ(drops_.seen, (std::vector<std::pair<StoneType, int>>(c.held, {c.stone, 1})));
    EXPECT_EQ(wallet_->CoinCount(c.stone), 0);
    EXPECT_EQ(before - fill(), c.fillDrop);
    EXPECT_FALSE(panel_->_trashUI->activeSelf());
    // not_ stands for no selection, so the next press of the trash has nothing to act on.
    EXPECT_EQ(panel_->selectedStonety, StoneType::not_);
  }
  drops_.seen.clear();
  panel_->SellItemButtonGeneral("wood");  // none left: no selection
  EXPECT_FALSE(panel_->_trashUI->activeSelf());
  panel_->SellItemButtonGeneral("stone");
  panel_->ClosePanelAction(false);  // closing drops the selection, hands nothing over
  EXPECT_EQ(panel_->selectedStonety, StoneType::not_);
  panel_->SellSelectedItemData();
  EXPECT_TRUE(drops_.seen.empty());
  // customCoin1 is a StoneType value, yet the panel's name lookup answers not_ for it.
  EXPECT_EQ(PackManager::TypeFromName("customCoin1"), StoneType::not_);
}

TEST_F(PackPanelTest, TheTrashButtonSaysWhatAPressWillThrowAway) {
  struct Case {
    StoneType type;
    int count;
    const char* words;
  } cases[] = {{StoneType::gold, 7, "Throw away 7 gold"},
               {StoneType::arrow, 1, "Throw away 1 arrow"},
               {StoneType::woodblock, 3, "Throw away 3 blocks"},
               {StoneType::oldtree, 2, "Throw away 2 old wood"}};
  // The words differ from the type names in places: woodblock reads as blocks, oldtree as old
  // wood, and a single arrow loses its plural.
  for (const Case& c : cases) EXPECT_EQ(PackManager::TrashLabel(c.type, c.count), c.words);

  // Attached here only; the other panel tests run without a label, so the panel has to work when
  // there is none.
  panel_->_trashLabelText = world_->CreateObject("TrashLabel", panel_->transform())->AddComponent<Text>();
  panel_->SellItemButtonGeneral("wood");
  EXPECT_EQ(panel_->_trashLabelText->text, "Throw away 12 wood");
  EventManager::AddCoinAction(StoneType::wood, 2);  // gathered while the panel is open
  world_->Advance(0.1);
  // The label follows the wallet while the selection stands: 12 + 2 = 14, and the sale below hands
  // over those 14 and not the 12 first shown.
  EXPECT_EQ(panel_->_trashLabelText->text, "Throw away 14 wood");
  panel_->SellSelectedItemData();
  EXPECT_EQ(drops_.seen.size(), 14u);
  EXPECT_EQ(panel_->_trashLabelText->text, "");
}

TEST_F(GatheringTest, APlayerStayingInTheZoneIsToldEveryStepAndTheNodeShakesOnce) {
  StoneArea* n = GrownTree();
  int64_t before = Raises("DiggingAction");
  Player(Vec3(1.2f, 0.2f, 0));
  world_->Advance(0.1);
  EXPECT_TRUE(n->playerInside);
  EXPECT_TRUE(Tweens::IsTweening(n->stoneLocations[0].get())) << "the step in shakes the node";
  world_->Advance(1.9);
  // 2 s at 0.02 s a step is 100 steps; 95 leaves room for the first few before the player is
  // noticed.
  EXPECT_GE(Raises("DiggingAction") - before, 95) << "about one raise per 0.02 s step for 2 s";
  EXPECT_FALSE(Tweens::IsTweening(n->stoneLocations[0].get())) << "no second shake while staying";
  // Moved well out of the zone, which must clear playerInside without any further event from the
  // test.
  player_->transform().SetPosition(Vec3(20, 0.2f, 0));
  world_->Advance(0.1);
  EXPECT_FALSE(n->playerInside);
}

TEST_F(GatheringTest, ANodeBlockedByThePlayerGrowsAgainOnceReleased) {
  // A short, known wait before growing back, on which the times in the table are built.
  wood_->stoneAreaData.spawnTimer = 1;
  const float grow = wood_->stoneAreaData.timeToGrow;
  struct Case {
    const char* how;
    float leaveAfter;  // seconds after the break
    bool byFlag;       // the player's body collider sets the flag (it stays in the volume)
    // After the break come 1.2 s of breaking, 1 s of waiting and then the growth. Leaving at 0.5 s
    // into that keeps half a second in hand. Leaving at 3.0 s comes after the wait has ended, so
    // the table allows another full wait, the growth and half a second.
    float grownBy;     // seconds after leaving by which the model has grown again
  } cases[] = {
      {"walks away before the wait ends", 0.5f, false, 1.2f + 1 + grow},  // the break itself takes 1.2 s
      {"walks away after the wait ended", 3.0f, false, 1 + grow + 0.5f},
      {"released by the body collider", 3.0f, true, 1 + grow + 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Launch();
    StoneArea* n = GrownTree();
    Player(Vec3(1.2f, 0.2f, 0));
    world_->Advance(0.1);
    for (int h = 0; h < 3; ++h) Hit(n, 3);
    ASSERT_TRUE(n->stoneList.empty());
    world_->Advance(c.leaveAfter);
    // The wait ends about 2.2 s after the break, so this holds for the two cases that stay for 3.0
    // s, where the node must be seen to hold back.
    if (c.leaveAfter > 2.5f) {
      EXPECT_TRUE(n->stoneList.empty()) << "nothing grows on the player";
      EXPECT_TRUE(n->growthBlocked());
    }
    // The flag alone has to release the node here, as the player still stands in the zone.
    if (c.byFlag)
      n->_canSpawn = true;
    else
      player_->transform().SetPosition(Vec3(25, 0.2f, 0));
    world_->Advance(c.grownBy);
    EXPECT_FALSE(n->stoneList.empty()) << "the stump grew back";
    EXPECT_TRUE(n->_canDigging);
  }
}

TEST_F(GatheringTest, ABotBreakingANodeWhileThePlayerIsAwayDoesNotLeaveAStump) {
  wood_->stoneAreaData.spawnTimer = 1;
  StoneArea* n = GrownTree();
  // No player is created in this test, so no body stepping out of the zone can set the growth
  // going.
  for (int h = 0; h < 2; ++h) Hit(n, 2, ControllerType::bot);
  ASSERT_TRUE(n->stoneList.empty());
  // 1.3 s for the break, 1 s of waiting and the growing time, with 0.2 s to spare.
  world_->Advance(1.3 + 1 + wood_->stoneAreaData.timeToGrow + 0.2);
  EXPECT_FALSE(n->stoneList.empty());
}

TEST_F(GatheringTest, NodesUnderADiggingZoneRegisterForTheFarmers) {
  GameObject* zone = world_->CreateObject("Forest");
  // The zone wakes only after both nodes hang under it, so that it finds them as its children when
  // it registers them.
  zone->SetActive(false);
  zone->AddComponent<DiggingZoneDataSet>()->_diggingObjectsList = db_->Get<DiggingAreaListSO>("DiggingAreaListSO");
  StoneArea* a = Node("WoodNode", Vec3(0, 0.2f, 0));
  StoneArea* b = Node("StoneNode", Vec3(10, 0.2f, 0));
  a->transform()->SetParent(zone->transformPtr());
  b->transform()->SetParent(zone->transformPtr());
  zone->SetActive(true);
  world_->Advance(0.2);
  auto* reg = db_->Get<DiggingAreaListSO>("DiggingAreaListSO");
  for (auto [node, type] : {std::pair{a, StoneType::wood}, std::pair{b, StoneType::stone}}) {
    auto& recs = reg->ListFor(type)->diggingAreaData;
    // Exactly one record for each type: the two nodes go to separate lists, and neither is entered
    // twice.
    ASSERT_EQ(recs.size(), 1u) << Name(type);
    EXPECT_EQ(recs[0].areaID, node->_stoneID);
    // The record points at the live transform of the node, which gives the farmers a place to walk
    // to.
    EXPECT_EQ(recs[0].diggingTransform.get(), node->transform());
  }
}
