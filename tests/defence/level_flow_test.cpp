/*
 * Plays short defence scenes and checks how a closed level, a pair of teleport pads and a portal
 * react as time passes. Each fixture describes its objects as JSON, linked to one another by name.
 * The tests then push the scene through static events, the player's position and saved
 * preferences, and read back component fields, Prefs and counts of raised events. Prefs survive a
 * scene load, so a test that needs a saved stock writes it before the step that reads it.
 */
#include <gtest/gtest.h>

#include "engine/content/Registry.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UI.h"
#include "game/defence/AreaTeleportManager.h"
#include "game/defence/GoldCourier.h"
#include "game/defence/LevelCloseManager.h"
#include "game/defence/LevelEndCoinCollect.h"
#include "game/defence/PortalController.h"
#include "game/frame/SaveKeys.h"
#include "game/player/PlayerMovement.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// A gold courier as far as the pile is concerned.
class StandInCourier : public Behaviour, public GoldCourier {
  TW_COMPONENT(StandInCourier)
 public:
  int load = 0;
  int capacity = 3;
  int sentBack = 0;
  // The stone type is ignored: one call is one unit, so load compares directly with capacity.
  void CollectMoney(StoneType) override { ++load; }
  int generalMoneyCount() const override { return load; }
  int maxCapacity() const override { return capacity; }
  // Being sent back moves it far off the pile, so contact ends as it would for a courier that
  // walks away. The counter would reveal a second send-off.
  void ReturnWaitPosition() override {
    ++sentBack;
    transform()->SetPosition(Vec3(50, 0, 50));
  }
};
TW_REGISTER_COMPONENT(StandInCourier);

class LevelCloseTest : public fixtures::EnemyFixture {
 protected:
  // OutCollider starts inactive so that a test can see it being switched on. OnPile is a bare
  // marker for placing the player, and the courier starts well outside the pile's 3 by 3 box.
  std::string SceneObjects() const override {
    return R"(
      {"name": "LevelClose", "components": [{"type": "LevelCloseManager", "_mainTowerDataSO": {"asset": "TestTower11"},
        "_levelEndCoinCollectManager": {"object": "Pile"},
        "_levelOutCollider": {"object": "OutCollider"}, "_moneyText": {"object": "Counter"},
        "_maxMoneyCapacity": 10}]},
      {"name": "Pile", "position": [-20, 0, -20], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3], "center": [0, 1, 0]},
        {"type": "LevelEndCoinCollect"}]},
      {"name": "OnPile", "position": [-20, 0, -20]},
      {"name": "OutCollider", "active": false},
      {"name": "Counter", "components": [{"type": "Canvas", "renderMode": "world", "worldSize": [1, 0.5]},
                                         {"type": "Text"}]},
      {"name": "Courier", "tag": "HelperV2", "position": [50, 0, 50], "components": [
        {"type": "RigidBody", "isKinematic": true, "useGravity": false},
        {"type": "SphereCollider", "radius": 0.5, "center": [0, 0.5, 0]},
        {"type": "StandInCourier"}]})";
  }
  // Looked up by name on each call, so it still finds the right component after a test has
  // reloaded the scene.
  LevelCloseManager* close() { return world.Find("LevelClose")->GetComponent<LevelCloseManager>(); }
  LevelEndCoinCollect* pile() { return world.Find("Pile")->GetComponent<LevelEndCoinCollect>(); }
};

TEST_F(LevelCloseTest, ClosedLevelFillsItsSavedStockToTheCapacity) {
  world.Advance(2);
  EXPECT_FALSE(pile()->_canSpawnMoney);
  EXPECT_EQ(close()->_spawnMoneyCount, 0);
  EXPECT_FALSE(world.Find("Counter")->activeSelf());

  EventManager::TowerTransitionAction(12);  // another tower's level
  world.Advance(1);
  EXPECT_FALSE(pile()->_canSpawnMoney);

  EventManager::TowerTransitionAction(11);
  world.Advance(0.1);
  EXPECT_TRUE(world.Find("OutCollider")->activeSelf());
  // 6 * 1.9 is 11.4; a tower's fire zone is sized by the same factor.
  EXPECT_NEAR(world.Find("OutCollider")->transform().localScale().x, 6 * 1.9f, 1e-3);
  EXPECT_TRUE(world.Find("Counter")->activeSelf());
  // This makes 1.05 s since the level closed. At one gold every 0.3 s, pieces come at 0.3, 0.6 and
  // 0.9 s, and the fourth is not due until 1.2 s.
  world.Advance(0.95);
  EXPECT_EQ(close()->_spawnMoneyCount, 3);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerSpawnedMoneyCounter(11), 0), 3);
  EXPECT_EQ(world.Find("Counter")->GetComponent<Text>()->text, "3");
  // At that pace five seconds would add about 16 more, so stopping at 10 is the capacity at work
  // and not a lack of time.
  world.Advance(5);
  EXPECT_EQ(close()->_spawnMoneyCount, 10);  // the capacity
}

TEST_F(LevelCloseTest, ARestartResumesFromTheSavedStock) {
  // Both keys are written before the load, because the reloaded manager takes its closed state and
  // its stock from them.
  Prefs::SetInt(SaveKeys::TowerZoneDone(11), 1);
  Prefs::SetInt(SaveKeys::TowerSpawnedMoneyCounter(11), 7);
  db.LoadScene(world, "DefenceTest");
  world.Advance(0.01);
  EXPECT_TRUE(pile()->_canSpawnMoney);
  EXPECT_EQ(close()->_spawnMoneyCount, 7);
  world.Advance(0.31);
  EXPECT_EQ(close()->_spawnMoneyCount, 8);
}

TEST_F(LevelCloseTest, ThePlayerTakesOneGoldATenthOfASecond) {
  Prefs::SetInt(SaveKeys::TowerZoneDone(11), 1);
  Prefs::SetInt(SaveKeys::TowerSpawnedMoneyCounter(11), 5);
  close()->_maxMoneyCapacity = 0;  // no growth in the way
  close()->OutColliderOpenCloseAction(true);
  player->GetComponent<PlayerMovement>()->SendStartPos(&world.Find("OnPile")->transform());
  world.Advance(0.35);
  // The exact number depends on the frame in which the contact is noticed, so there is a lower
  // bound only. The stock must match whatever was credited: with 3 gained, 2 are left.
  const int64_t gained = Raised("AddCoinAction");
  EXPECT_GE(gained, 3);
  EXPECT_EQ(close()->_spawnMoneyCount, 5 - gained);
  world.Advance(1);
  EXPECT_EQ(close()->_spawnMoneyCount, 0);
  EXPECT_EQ(Raised("AddCoinAction"), 5);
  // The default of -1 tells a saved 0 apart from a key that was not written.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerSpawnedMoneyCounter(11), -1), 0);
}

// The courier is full before it takes: it leaves with its capacity, and the stock stops falling.
TEST_F(LevelCloseTest, AFullCourierLeavesAndTheStockStopsFalling) {
  Prefs::SetInt(SaveKeys::TowerZoneDone(11), 1);
  Prefs::SetInt(SaveKeys::TowerSpawnedMoneyCounter(11), 8);
  close()->_maxMoneyCapacity = 0;
  close()->OutColliderOpenCloseAction(true);
  auto* courier = world.Find("Courier")->GetComponent<StandInCourier>();
  courier->transform()->SetPosition(Vec3(-20, 0, -20));
  world.Advance(1);
  // It takes 3 of the 8 and 5 stay. It is sent back once, not again on each later tick.
  EXPECT_EQ(courier->load, 3);
  EXPECT_EQ(courier->sentBack, 1);
  EXPECT_EQ(close()->_spawnMoneyCount, 5);
}

// ------------------------------------------------------------------ teleports

class TeleportTest : public fixtures::EnemyFixture {
 protected:
  std::string SceneObjects() const override {
    // The pads point at each other. PadB has no timer image, so a pad must also work without one.
    return R"(
      {"name": "PadA", "position": [0, 0, 0], "components": [{"type": "AreaTeleportManager",
        "_conectedTeleport": {"object": "PadB"},
        "_timerFill": {"object": "PadA/Timer"}, "_teleportDelay": 2, "_teleportRefreshDelay": 1}],
       "children": [{"name": "Timer", "components": [{"type": "Canvas", "renderMode": "world", "worldSize": [1, 1]},
                                                     {"type": "Image"}]}]},
      {"name": "PadB", "position": [30, 0, 0], "components": [{"type": "AreaTeleportManager",
        "_conectedTeleport": {"object": "PadA"},
        "_teleportDelay": 2, "_teleportRefreshDelay": 1}]},
      {"name": "NearA", "position": [0, 0, 1]},
      {"name": "AwayFromA", "position": [0, 0, 6]},
      {"name": "AwayFromB", "position": [30, 0, 5]})";
  }
  // Time does not move here, so the pads notice the new place only once the test advances the
  // world.
  void PutPlayer(const char* at) {
    player->GetComponent<PlayerMovement>()->SendStartPos(&world.Find(at)->transform());
  }
  Vec3 pos() const { return player->transform().position(); }
  AreaTeleportManager* pad(const char* n) { return world.Find(n)->GetComponent<AreaTeleportManager>(); }
};

TEST_F(TeleportTest, MovesOnlyOnAFullTimerAndNotAgainUntilThePlayerWalkedAway) {
  Image* timer = world.Find("PadA/Timer")->GetComponent<Image>();
  PutPlayer("NearA");
  world.Advance(1);
  // Half of the 2 s delay has passed; the loose bound leaves room for a countdown that starts a
  // little late.
  EXPECT_GT(timer->fillAmount, 0.3f);
  PutPlayer("AwayFromA");  // stepped off half-way
  world.Advance(0.1);
  EXPECT_FLOAT_EQ(timer->fillAmount, 0);
  world.Advance(3);
  // The teleport goes through a respawn, so this event's count tells how many times the player was
  // carried over.
  EXPECT_EQ(Raised("LevelRestartAction"), 0);

  PutPlayer("NearA");  // a new countdown from an empty fill
  world.Advance(1.5);
  EXPECT_EQ(Raised("LevelRestartAction"), 0);
  world.Advance(1.5);  // full, and the respawn carries him over
  EXPECT_EQ(Raised("LevelRestartAction"), 1);
  EXPECT_LT(glm::distance(pos(), Vec3(30, 0, 0)), 1.5f);

  // Three full delays pass here. Without the wait for him to leave, PadB would send him straight
  // back and the pads would bounce him for ever.
  world.Advance(6);  // standing on the arrival pad does nothing
  EXPECT_EQ(Raised("LevelRestartAction"), 1);
  EXPECT_FALSE(pad("PadB")->_teleportStatue);

  PutPlayer("AwayFromB");
  world.Advance(0.1);
  EXPECT_TRUE(pad("PadB")->_teleportStatue);
  EXPECT_FALSE(pad("PadB")->_canCheckTheDistance);  // cooling down
  // Longer than the refresh delay of 1 s, after which both pads watch the distance again.
  world.Advance(1.2);
  EXPECT_TRUE(pad("PadB")->_canCheckTheDistance);
  EXPECT_TRUE(pad("PadA")->_canCheckTheDistance);
  PutPlayer("PadB");
  world.Advance(3);
  EXPECT_EQ(Raised("LevelRestartAction"), 2);
  EXPECT_LT(glm::distance(pos(), Vec3(0, 0, 0)), 1.5f);
}

// ------------------------------------------------------------------ portal

class PortalTest : public fixtures::EnemyFixture {
 protected:
  std::string SceneObjects() const override {
    // Near at 10 and Far at 20 lie on either side of the distance at which an approach counts.
    return R"(
      {"name": "Portal", "position": [0, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 1], "center": [0, 1.5, 0]},
        {"type": "PortalController"}]},
      {"name": "Near", "position": [10, 0, 0]},
      {"name": "Far", "position": [20, 0, 0]})";
  }
  void PutPlayer(const char* at) {
    player->GetComponent<PlayerMovement>()->SendStartPos(&world.Find(at)->transform());
    world.Advance(0.1);
  }
  int64_t Hums() const { return EventStats::Get("SoundPlayAction"); }
};

TEST_F(PortalTest, OpensWithItsHintsAndHumsOncePerApproach) {
  EXPECT_EQ(Raised("TutorialManagerActionAction"), 1);  // first shown: the portal hint
  EXPECT_EQ(Raised("TaskQueueAddAction"), 1);
  Prefs::SetInt(SaveKeys::Tutorial(TutorialType::portalShow), 1);
  // The count already holds earlier sounds, so hums are measured from here.
  const int64_t base = Hums();
  PutPlayer("Near");
  // Being placed at the same spot again is no new approach; going to Far is what allows the next
  // hum.
  PutPlayer("Near");
  EXPECT_EQ(Hums(), base + 1);
  PutPlayer("Far");
  PutPlayer("Near");
  EXPECT_EQ(Hums(), base + 2);
}

}  // namespace
