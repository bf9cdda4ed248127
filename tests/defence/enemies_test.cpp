/*
 * Follows shipped enemies from spawn to removal: walking to a tower and striking it, chasing and
 * fighting the player, dying from arrows and leaving the tower's list. Each test spawns enemies
 * through the fixture, moves time on with Advance or raises an event directly, then checks the
 * components. Blows on a tower are caught by RecordBlow in a global list, and other events are
 * counted through Raised. Since dead enemies are destroyed after a delay, tests that outlive one
 * hold an ObjectRef, which turns false when the object is gone.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animator.h"
#include "engine/nav/NavAgent.h"
#include "engine/ui/UI.h"
#include "game/defence/NPCCollider.h"
#include "game/defence/NPCController.h"
#include "game/defence/NPCHealthManager.h"
#include "game/frame/MainDataSO.h"
#include "game/player/PlayerHealthManager.h"
#include "game/player/PlayerMovement.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// Tower id and damage of each blow. It is global because the handler is a plain function, so SetUp
// has to empty it.
std::vector<std::pair<int, float>> gTowerBlows;
void RecordBlow(int towerID, float value) { gTowerBlows.emplace_back(towerID, value); }

class EnemyTest : public fixtures::EnemyFixture {
 protected:
  // Tower11 and Tower12 are bare points to walk to, with nothing to hit. TowerBody is the one that
  // can be struck, and its two overlapping boxes make a double impact possible.
  std::string SceneObjects() const override {
    return R"(
      {"name": "Tower11", "position": [20, 0, 0]},
      {"name": "Tower12", "position": [-20, 0, 30]},
      {"name": "TowerBody", "tag": "Tower", "position": [30, 0, 0], "components": [
        {"type": "BoxCollider", "size": [2, 4, 2], "center": [0, 2, 0]},
        {"type": "BoxCollider", "size": [3, 2, 3], "center": [0, 1, 0]}]})";
  }
  void SetUp() override {
    // Must run first: it loads the database that tower11 and main_ come from.
    EnemyFixture::SetUp();
    gTowerBlows.clear();
    EventManager::OnTowerTakeTheDamageAction.Subscribe(&RecordBlow);
    // The fixture creates the enemy data without any stats, so they are given here; the line below
    // copies the same values to the other tower.
    tower11->_npcDataSO->healthValue = 10;
    tower11->_npcDataSO->damageValue = 3;
    tower11->_npcDataSO->walkSpeed = 3;
    *tower12->_npcDataSO = *tower11->_npcDataSO;
    main_ = db.Get<MainDataSO>("MainDataSO");
    main_->isPlayerInsideSafeZone = false;
  }
  void TearDown() override {
    EventManager::OnTowerTakeTheDamageAction.Unsubscribe(&RecordBlow);
    main_->isPlayerInsideSafeZone = false;
    EnemyFixture::TearDown();
  }
  Transform* T(const char* name) { return &world.Find(name)->transform(); }
  MainDataSO* main_ = nullptr;
};

// Spawned inside both of the tower's colliders: both meet the enemy in its first step.
TEST_F(EnemyTest, TwoImpactsOnTheTowerInOneStepDealOneBlowAndDropNoCoin) {
  NPCController* c = Spawn(tower11, Vec3(30, 0, 0), T("TowerBody"));
  // The enemy is destroyed later in this test, after which c must not be used.
  ObjectRef<NPCController> ref(c);
  world.Advance(0.1);
  ASSERT_EQ(gTowerBlows.size(), 1u);
  EXPECT_EQ(gTowerBlows[0].first, 11);
  EXPECT_FLOAT_EQ(gTowerBlows[0].second, 3);
  EXPECT_TRUE(c->_isDead);
  EXPECT_EQ(Raised("NPCDeadCoinSpawnAction"), 0);
  // Counted once at death and checked again after the object is destroyed, so dying and being
  // destroyed must not both report the removal.
  EXPECT_EQ(Raised("RemoveFromListAction"), 1);
  world.Advance(4);  // death, a pause, the sink
  EXPECT_FALSE(ref);
  EXPECT_EQ(gTowerBlows.size(), 1u);
  EXPECT_EQ(Raised("RemoveFromListAction"), 1);
}

TEST_F(EnemyTest, WalksTheMeshToItsTowerAndStrikesIt) {
  NPCController* c = Spawn(tower11, Vec3(10, 0, 0), T("TowerBody"));
  world.Advance(0.5);
  EXPECT_TRUE(c->GetComponent<Animator>()->GetBool("Walk"));
  EXPECT_EQ(c->GetComponent<Animator>()->currentStateName(), "Walk");
  // At speed 3 the enemy covers at most 1.5 in half a second; asking for 0.5 leaves room for a
  // slow start.
  EXPECT_GT(c->transform()->position().x, 10.5f);
  // The wider box begins at x = 28.5, so the way is about 18.5 long and takes a little over 6 s.
  world.Advance(8);
  EXPECT_EQ(gTowerBlows.size(), 1u);
}

// However an enemy goes, its tower's list lets it go; a restart of another tower spares it.
TEST_F(EnemyTest, EveryKindOfRemovalLeavesTheTowersList) {
  // A plain function pointer is enough, as no action captures anything. The flag gone says whether
  // the enemy must disappear, delayed whether it must still be there after 0.1 s.
  struct Case {
    const char* name;
    void (*act)(World&, NPCController*);
    bool gone;
    bool delayed;
  };
  const Case cases[] = {
      {"restart of its tower", [](World&, NPCController*) { EventManager::LevelRestartAction(11, nullptr); }, true, true},
      {"restart of another tower", [](World&, NPCController*) { EventManager::LevelRestartAction(12, nullptr); }, false, false},
      {"player's death", [](World&, NPCController*) { EventManager::LevelRestartAction(999, nullptr); }, false, false},
      {"any transition", [](World&, NPCController*) { EventManager::TowerTransitionAction(12); }, true, true},
      {"destroyed outright", [](World& w, NPCController* c) { w.Destroy(c->gameObject()); }, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    NPCController* c = Spawn(tower11, Vec3(0, 0, 0), T("Tower11"));
    world.Advance(0.05);
    // Puts the enemy on the list first, or the empty list checked below would prove nothing.
    EnterZone(tower11, c);
    ObjectRef<NPCController> ref(c);
    k.act(world, c);
    world.Advance(0.1);
    if (k.delayed) {
      EXPECT_TRUE(ref) << "gone 0.2 s later, not at once";
    }
    // Brings the total to 0.25 s, just past the delay of 0.2 s.
    world.Advance(0.15);
    EXPECT_EQ(!ref, k.gone);
    EXPECT_EQ(tower11->_enemyListSO->enemyClassList.empty(), k.gone);
    // A spared enemy is removed by hand, so the next case starts without it.
    if (ref) world.Destroy(ref->gameObject());
    world.Advance(0.02);
    tower11->_enemyListSO->enemyClassList.clear();
  }
}

// Each enemy has 10 health: a hit of 6 leaves 4 and a bar of 0.4, the next leaves -2 and kills.
// The third must change nothing, so health stays at -2 and the removal is reported once.
TEST_F(EnemyTest, ArrowsKillOnceAndDropACoinAboutHalfTheTime) {
  int coins = 0;
  const int n = 24;
  for (int i = 0; i < n; ++i) {
    NPCController* c = Spawn(tower11, Vec3(0, 0, static_cast<float>(i % 6) * 2), T("Tower11"));
    world.Advance(0.05);
    auto* h = c->GetComponent<NPCHealthManager>();
    // Raised is a running total over all the enemies in the loop, so each one is measured against
    // its own start.
    const int64_t before = Raised("NPCDeadCoinSpawnAction");
    const int64_t removed = Raised("RemoveFromListAction");
    EventManager::TakeDamageNPCAction(c->_npcID + 1, 50);  // someone else's arrow
    EXPECT_FALSE(h->_isDead);
    EventManager::TakeDamageNPCAction(c->_npcID, 6);
    EXPECT_FLOAT_EQ(h->_currentHelth, 4);
    EXPECT_FLOAT_EQ(h->fillNPC->fillAmount, 0.4f);
    EventManager::TakeDamageNPCAction(c->_npcID, 6);
    EXPECT_TRUE(h->_isDead);
    EventManager::TakeDamageNPCAction(c->_npcID, 6);  // a second arrow for the dead
    EXPECT_FLOAT_EQ(h->_currentHelth, -2);
    EXPECT_EQ(Raised("RemoveFromListAction"), removed + 1);
    coins += static_cast<int>(Raised("NPCDeadCoinSpawnAction") - before);
    EXPECT_FALSE(c->GetComponent<NavAgent>()->enabled());
    world.Destroy(c->gameObject());
    world.Advance(0.02);
  }
  // Allows 4 to 20 coins from 24 deaths. With an even chance the count falls outside about 3 times
  // in 10,000.
  EXPECT_GT(coins, 3);
  EXPECT_LT(coins, n - 3);
}

TEST_F(EnemyTest, ChaseRadiusShrinksWhileThePlayerIsInTheSafeZone) {
  for (bool safe : {true, false}) {
    SCOPED_TRACE(safe ? "in the fire zone" : "outside");
    main_->isPlayerInsideSafeZone = safe;
    // A distance of 15 lies between the two radii: inside the normal one, outside the smaller one
    // used while the player is in the safe zone.
    NPCController* c = Spawn(tower11, player->transform().position() + Vec3(15, 0, 0), T("Tower11"));
    world.Advance(0.3);
    EXPECT_EQ(c->_npcStatueType, safe ? NPCStatueType::patrol : NPCStatueType::chase);
    world.Destroy(c->gameObject());
    world.Advance(0.3);
  }
}

// The player stands still: the enemy runs up, fights, and his health falls; when he walks away
// far enough the enemy walks on towards its tower.
TEST_F(EnemyTest, FightsThePlayerAndLetsHimGo) {
  auto* pm = player->GetComponent<PlayerMovement>();
  auto* health = player->GetComponent<PlayerHealthManager>();
  // Changed before Spawn, so the enemy starts with this health.
  tower11->_npcDataSO->healthValue = 1000;  // outlasts the player's own blows
  NPCController* c = Spawn(tower11, player->transform().position() + Vec3(6, 0, 0), T("Tower11"));
  world.Advance(4);
  EXPECT_TRUE(c->_playerInteract);
  EXPECT_TRUE(c->GetComponent<Animator>()->GetBool("AttackPlayer"));
  EXPECT_TRUE(c->_weapon->activeSelf());
  EXPECT_TRUE(pm->hasFightTarget());
  EXPECT_LT(health->_currentHealth, health->MaxHealth());
  // The player strikes back through the enemy's side of the fight.
  const float before = c->GetComponent<NPCHealthManager>()->_currentHelth;
  c->NPCTakeDamage(1);
  EXPECT_FLOAT_EQ(c->GetComponent<NPCHealthManager>()->_currentHelth, before - 1);

  // Gone 12 away in one go (a respawn, say): the give-up test lets him go.
  pm->SendStartPos(&world.Find("Tower12")->transform());
  // A short step is enough, because the enemy has to let go at once and not after finishing a
  // blow.
  world.Advance(0.1);
  EXPECT_FALSE(c->GetComponent<Animator>()->GetBool("AttackPlayer"));
  EXPECT_TRUE(c->GetComponent<Animator>()->GetBool("Walk"));
  EXPECT_FALSE(c->_playerInteract);
  EXPECT_FALSE(c->_weapon->activeSelf());
}

TEST_F(EnemyTest, ADeadEnemyDealsNoBlow) {
  NPCController* c = Spawn(tower11, Vec3(0, 0, 0), T("Tower11"));
  world.Advance(0.05);
  auto* health = player->GetComponent<PlayerHealthManager>();
  const float full = health->_currentHealth;
  c->GetComponent<NPCHealthManager>()->Kill();
  // Called by hand after the kill, so the check does not depend on when an attack would land.
  c->AttackAction();
  EXPECT_FLOAT_EQ(health->_currentHealth, full);
}

TEST_F(EnemyTest, TheFirstDeathAsksForTheWoodHintOnce) {
  NPCController* c = Spawn(tower11, Vec3(0, 0, 0), T("Tower11"));
  world.Advance(0.05);
  c->GetComponent<NPCHealthManager>()->Kill();
  world.Advance(0.9 + 1.1);  // the death animation ends, then one second
  EXPECT_EQ(Raised("TutorialManagerActionAction"), 1);
  // The test sets the key itself; with it set, the second death must leave the total at 1.
  Prefs::SetInt("woodShow", 1);
  NPCController* d = Spawn(tower11, Vec3(0, 0, 4), T("Tower11"));
  world.Advance(0.05);
  d->GetComponent<NPCHealthManager>()->Kill();
  // Longer than the 2 s that were enough for the first hint, so a second one would have shown by
  // now.
  world.Advance(2.5);
  EXPECT_EQ(Raised("TutorialManagerActionAction"), 1);
}

}  // namespace
