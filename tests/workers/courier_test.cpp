// The gold courier against the real coin pile of a closed level on a flat walkable test island.
#include <gtest/gtest.h>

#include "engine/nav/NavAgent.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UI.h"
#include "game/defence/LevelCloseManager.h"
#include "game/defence/LevelEndCoinCollect.h"
#include "game/frame/SaveKeys.h"
#include "game/player/PlayerMovement.h"
#include "game/workers/HelperLV2.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// Puts a coin pile at x = -10 and a courier 20 units away at x = 10. The tests mostly just move
// the player and let time pass, then compare the courier's fields, the pile's stock, the saved
// keys and the counter text, which have to agree on the same load.
class CourierTest : public fixtures::EnemyFixture {
 protected:
  // The waits in the tests follow from these numbers: the ring needs 2 seconds, and 20 units at
  // speed 6 take a little over 3 seconds each way. AtPost lies on the courier's own start, so a
  // player put there touches its trigger, while Away is some 36 units off. Helper id 3 goes into
  // the saved keys, and capacity 4 is the load expected after a trip.
  std::string SceneObjects() const override {
    return R"(
      {"name": "LevelClose", "components": [{"type": "LevelCloseManager", "_mainTowerDataSO": {"asset": "TestTower11"},
        "_levelEndCoinCollectManager": {"object": "Pile"},
        "_levelOutCollider": {"object": "OutCollider"}, "_maxMoneyCapacity": 0}]},
      {"name": "Pile", "position": [-10, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 1, 0]},
        {"type": "LevelEndCoinCollect"}]},
      {"name": "OutCollider", "active": false},
      {"name": "Courier", "tag": "HelperV2", "position": [10, 0, 0], "components": [
        {"type": "RigidBody", "isKinematic": true, "useGravity": false},
        {"type": "SphereCollider", "isTrigger": true, "radius": 1, "center": [0, 0.5, 0]},
        {"type": "NavAgent", "speed": 6, "acceleration": 40, "stoppingDistance": 0.2},
        {"type": "HelperLV2", "_helperID": 3, "_timer": 2, "_maxCapacity": 4,
         "_farmerCollectZonePos": {"object": "Pile"}, "_timerImage": {"object": "Courier/Ring"},
         "helperCollectData": [{"stoneType": "gold"}]}],
       "children": [{"name": "Ring", "position": [0, 3, 0],
                     "components": [{"type": "Canvas", "renderMode": "world", "worldSize": [1, 1]}, {"type": "Image"}],
                     "children": [{"name": "Count", "components": [{"type": "Canvas", "renderMode": "world", "worldSize": [1, 0.5]},
                                                                   {"type": "Text"}]}]}]},
      {"name": "AtPost", "position": [10, 0, 0]},
      {"name": "Away", "position": [30, 0, 30]})";
  }
  // Looked up anew on each call, because the restart test loads the scene again and a kept pointer
  // would still refer to the old courier.
  HelperLV2* courier() { return world.Find("Courier")->GetComponent<HelperLV2>(); }
  LevelCloseManager* close() { return world.Find("LevelClose")->GetComponent<LevelCloseManager>(); }
  void PlayerTo(const char* marker) {
    player->GetComponent<PlayerMovement>()->SendStartPos(&world.Find(marker)->transform());
  }
  // Saves tower 11's zone as done with `stock` coins, then runs the close action. The keys come
  // first so that the action finds them: with 9 saved and 4 fetched, the first test expects 5
  // left.
  void OpenPile(int stock) {
    Prefs::SetInt(SaveKeys::TowerZoneDone(11), 1);
    Prefs::SetInt(SaveKeys::TowerSpawnedMoneyCounter(11), stock);
    close()->OutColliderOpenCloseAction(true);
  }
  Vec3 Pos() { return world.Find("Courier")->transform().position(); }
};

// Touched before its ring fills it stays; after that it fetches its capacity from the pile, comes
// back and hands everything to the player, saving as it goes.
TEST_F(CourierTest, FetchesFromThePileAndHandsOverToThePlayer) {
  OpenPile(9);
  PlayerTo("AtPost");
  // Half a second is short of the ring's 2 seconds, so this touch must not start the trip.
  world.Advance(0.5);
  EXPECT_FALSE(courier()->_collectZone);
  EXPECT_NEAR(Pos().x, 10, 0.3);
  PlayerTo("Away");
  world.Advance(2);
  ASSERT_TRUE(courier()->_canWalkToCollect);
  PlayerTo("AtPost");
  world.Advance(0.1);
  EXPECT_TRUE(courier()->_collectZone);
  EXPECT_FALSE(courier()->_isEnable);
  PlayerTo("Away");
  // Both legs together take under 7 seconds, which leaves about 5 for loading the 4 coins.
  world.Advance(12);  // there, filled, and back
  EXPECT_EQ(courier()->_generalMoneyCount, 4);
  EXPECT_EQ(close()->_spawnMoneyCount, 5);
  // The total and the gold count have separate keys, and both must follow the load. The default of
  // -1 tells a key that was never written from a saved 0.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::HelperGeneralMoney(3), -1), 4);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::HelperMoneyDatas(StoneType::gold, 3), -1), 4);
  EXPECT_NEAR(Pos().x, 10, 1.0);
  EXPECT_TRUE(courier()->_isEnable);
  EXPECT_EQ(world.Find("Courier/Ring/Count")->GetComponent<Text>()->text, "4");

  // Holding gold, a touch hands it over instead of leaving again.
  const int64_t before = Raised("AddCoinAction");
  PlayerTo("AtPost");
  world.Advance(1);
  EXPECT_FALSE(courier()->_collectZone);
  // Counted as a difference because earlier raises are included; 4 coins handed over one at a time
  // raise the event 4 times.
  EXPECT_EQ(Raised("AddCoinAction") - before, 4);
  EXPECT_EQ(courier()->_generalMoneyCount, 0);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::HelperGeneralMoney(3), -1), 0);
  EXPECT_EQ(world.Find("Courier/Ring/Count")->GetComponent<Text>()->text, "");
}

// A pile that no longer fills and is empty sends the courier home instead of holding it.
TEST_F(CourierTest, AtAClosedEmptyPileItGoesBack) {
  // OpenPile is not called here, so the pile has no stock to give; the wait only lets the 2 second
  // ring fill.
  world.Advance(2.1);
  ASSERT_FALSE(world.Find("Pile")->GetComponent<LevelEndCoinCollect>()->_canSpawnMoney);
  PlayerTo("AtPost");
  world.Advance(0.1);
  ASSERT_TRUE(courier()->_collectZone);
  PlayerTo("Away");
  world.Advance(12);
  EXPECT_EQ(courier()->_generalMoneyCount, 0);
  EXPECT_NEAR(Pos().x, 10, 1.0);
  EXPECT_TRUE(courier()->_isEnable);
  EXPECT_FALSE(courier()->_idleStatue);
}

// Its load survives a restart; with nothing saved the counter shows no digit.
TEST_F(CourierTest, TheLoadSurvivesARestart) {
  EXPECT_EQ(world.Find("Courier/Ring/Count")->GetComponent<Text>()->text, "");
  // Both keys are written before the scene loads, because the new courier takes its load from them
  // while starting up.
  Prefs::SetInt(SaveKeys::HelperGeneralMoney(3), 2);
  Prefs::SetInt(SaveKeys::HelperMoneyDatas(StoneType::gold, 3), 2);
  db.LoadScene(world, "DefenceTest");
  world.Advance(0.05);
  EXPECT_EQ(courier()->_generalMoneyCount, 2);
  EXPECT_EQ(courier()->helperCollectData[0].coinCount, 2);
  EXPECT_EQ(world.Find("Courier/Ring/Count")->GetComponent<Text>()->text, "2");
}

}  // namespace
