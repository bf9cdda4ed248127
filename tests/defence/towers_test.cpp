// Towers: state changes and health, the upgrade pad, archers and their arrows.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/ui/UI.h"
#include "game/defence/ArcherController.h"
#include "game/defence/Arrow.h"
#include "game/defence/TowerController.h"
#include "game/defence/TowerHealthManager.h"
#include "game/defence/TowerUpgradeArea.h"
#include "game/defence/TowerZone.h"
#include "tests/defence/DefenceFixture.h"

using namespace tw;
using namespace tw::game;
using namespace tw::game::testing_defence;

namespace {

class TowersTest : public DefenceTest {
 protected:
  // The pointers belong to the world, so after another Launch() a test has to build its tower
  // again and not reuse an old one.
  struct Tower {
    TowerController* controller;
    TowerHealthManager* health;
    std::vector<ArcherController*> archers;
  };

  // A tower at `at` with `places` archers 5 up (inactive until put on duty).
  Tower MakeTower(TowerDataSO* data, Vec3 at = Vec3(0), int places = 3) {
    // The object is switched on at the very end, so that the components start with their data,
    // body and members already filled in.
    GameObject* g = Dormant("Tower" + std::to_string(data->towerID), at);
    auto* tc = g->AddComponent<TowerController>();
    tc->_mainTowerDataSO = data;
    tc->_indicator = db_->TemplateNamed("TowerFireZone");
    GameObject* body = world_->CreateObject("Body", g->transformPtr());
    tc->_bodyPart = body->transformPtr();
    Tower t{tc, nullptr, {}};
    for (int i = 0; i < places; ++i) {
      GameObject* a = world_->CreateObject("Archer" + std::to_string(i), body->transformPtr());
      a->SetActive(false);
      a->transform().SetLocalPosition(Vec3(0, 5, static_cast<float>(i)));
      auto* archer = a->AddComponent<ArcherController>();
      auto* anim = a->AddComponent<Animator>();
      // An Animator ignores parameters it has not declared, so without these GetBool("Attack")
      // would stay false. It has no states and so plays no events; the tests call ShootTheTarget
      // themselves.
      anim->parameters = {{"Attack", AnimParamType::boolean, {}}, {"attackSpeed", AnimParamType::floating, {1}}};
      tc->_towerMember.emplace_back(archer);
      // Kept in the same order as _towerMember, so archers[0] is the tower's first member.
      t.archers.push_back(archer);
    }
    GameObject* hm = world_->CreateObject("Health", g->transformPtr());
    t.health = hm->AddComponent<TowerHealthManager>();
    g->SetActive(true);
    return t;
  }
  int ArchersOnDuty(const Tower& t) const {
    int n = 0;
    // Each active archer adds 1. activeSelf looks at the archer's own switch and not at its
    // parents.
    for (auto* a : t.archers) n += a->gameObject()->activeSelf();
    return n;
  }

  // The upgrade pad of `data` at `at` (3x3), with a text per cost and an icon under each.
  TowerUpgradeArea* Pad(TowerDataSO* data, std::vector<BuildAreaData> costs, Vec3 at = Vec3(20, 0, 0)) {
    GameObject* g = Dormant("Pad", at);
    auto* pad = Box<TowerUpgradeArea>(g, Vec3(3, 2, 3));
    pad->_towerDataSO = data;
    pad->BuildAreaCost = std::move(costs);
    pad->_collectData = carried();
    pad->_stoneDataSO = stones();
    GameObject* canvas = world_->CreateObject("Canvas", g->transformPtr());
    canvas->AddComponent<Canvas>();
    GameObject* panel = world_->CreateObject("Panel", canvas->transformPtr());
    // There are three rows whatever the costs are. The icon must be the first child of its row,
    // where the tests look for it.
    for (int i = 0; i < 3; ++i) {
      GameObject* row = world_->CreateObject("Cost" + std::to_string(i), panel->transformPtr());
      row->AddComponent<Text>();
      world_->CreateObject("Icon", row->transformPtr())->AddComponent<Image>();
    }
    // Switched on last, like the tower, so that the pad starts with its costs and text rows in
    // place.
    g->SetActive(true);
    return pad;
  }
  static BuildAreaData Cost(std::vector<UpgradeValues> v) { return BuildAreaData{std::move(v)}; }
};

TEST_F(TowersTest, AFreshTowerStartsAtStateZeroWithOneArcherAndItsFireZone) {
  // The second argument is the number of states, so this tower can rise from 0 to 2.
  TowerDataSO* d = TowerData(11, 3);
  Tower t = MakeTower(d);
  world_->Advance(0.3);
  EXPECT_EQ(d->towerState, 0);
  EXPECT_EQ(ArchersOnDuty(t), 1);
  EXPECT_FLOAT_EQ(t.health->currnetHealth, 100);
  ASSERT_TRUE(t.controller->fireCollider);
  auto* zone = t.controller->fireCollider->GetComponent<TowerZone>();
  EXPECT_EQ(zone->_towerID, 11);
  // The zone's scale is the range times 1.9, here 10 * 1.9 = 19.
  EXPECT_NEAR(t.controller->fireCollider->transform().localScale().x, 10 * 1.9f, 1e-3);
  EXPECT_EQ(t.archers[0]->_archerDataSO, d->_memberArcherDataSO);
  EXPECT_FLOAT_EQ(d->_memberArcherDataSO->range, 10);

  // An enemy walking in is listed once, however often it enters.
  GameObject* e = Enemy(Vec3(30, 0, 0));
  // x = 3 is inside the zone and x = 40 is outside. The enemy ends outside and is still listed, so
  // leaving does not strike it off.
  for (int i = 0; i < 2; ++i) {
    e->transform().SetPosition(Vec3(3, 0, 0));
    world_->Advance(0.1);
    e->transform().SetPosition(Vec3(40, 0, 0));
    world_->Advance(0.1);
  }
  EXPECT_EQ(d->_enemyListSO->enemyClassList.size(), 1u);
  EXPECT_EQ(e->tag, "NPC");
  EXPECT_TRUE(e->GetComponent<NPCController>()->_towerZone);
}

TEST_F(TowersTest, ATowerEmptiedAtStateTwoFallsOnceHoweverManyBlowsLand) {
  // Saved values go in before Launch() so that the tower built afterwards starts from them.
  Prefs::SetInt(SaveKeys::TowerState(11), 2);
  Prefs::SetInt(SaveKeys::TowerMemeber(11), 3);
  Prefs::SetInt(SaveKeys::TowerArrowCount(11), 12);
  Launch();
  TowerDataSO* d = TowerData(11, 3);
  d->mainTowerCurrentArrowCount = 12;
  Tower t = MakeTower(d);
  world_->Advance(0.1);
  ASSERT_EQ(ArchersOnDuty(t), 3);
  // Raises() is a running total, so the falls are counted as a difference.
  int64_t falls = Raises("TowerStateDownAction");
  // The first blow empties the tower and takes it from 2 to 1. The remaining four, and the one
  // below, arrive before the refill; if they counted, the tower would drop straight to 0.
  for (int i = 0; i < 5; ++i) EventManager::TowerTakeTheDamageAction(11, 200);  // one frame
  EXPECT_EQ(d->towerState, 1);
  EventManager::TowerTakeTheDamageAction(11, 200);  // before the refill
  world_->Advance(0.05);
  EXPECT_EQ(Raises("TowerStateDownAction") - falls, 1);
  EXPECT_EQ(d->towerState, 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerState(11), 0), 1);
  EXPECT_EQ(ArchersOnDuty(t), 2);
  // The fall grants the arrows of the state it lands in, on top of the 12 it had.
  EXPECT_EQ(d->mainTowerCurrentArrowCount, 12 + d->towerStatesList[1].downAddArrowValue);
  EXPECT_FLOAT_EQ(t.health->currnetHealth, d->towerStatesList[1].towerMaxHealth);
  EXPECT_FLOAT_EQ(d->_memberArcherDataSO->range, d->towerStatesList[1].towerRange);

  // Refilled, it takes blows again; emptied at state 1 it falls to 0, keeping its last archer.
  EventManager::TowerTakeTheDamageAction(11, 1000);
  world_->Advance(0.05);
  // State 0 has nothing below it, so this second blow must leave both the state and the last
  // archer alone.
  EventManager::TowerTakeTheDamageAction(11, 1000);
  world_->Advance(0.05);
  EXPECT_EQ(d->towerState, 0);
  EXPECT_EQ(ArchersOnDuty(t), 1);
}

TEST_F(TowersTest, EmptiedAtStateZeroTheTowerRefillsAndTheLevelRestarts) {
  TowerDataSO* d = TowerData(11, 3);
  Tower t = MakeTower(d);
  TowerUpgradeArea* pad = Pad(d, {Cost({{StoneType::wood, 10}}), Cost({{StoneType::wood, 20}}), Cost({})});
  // Stands for 4 wood already paid in, which losing the tower must wipe out.
  Prefs::SetInt(SaveKeys::CoinDropCount(StoneType::wood, 0, 11), 4);
  world_->Advance(0.1);
  int64_t restarts = Raises("LevelRestartAction");
  EventManager::TowerTakeTheDamageAction(11, 60);
  // 60 + 60 passes the 100 health, so only this second blow empties the tower. The checks follow
  // with no time advanced: the refill and the reset of the pad happen within the event call
  // itself.
  EventManager::TowerTakeTheDamageAction(11, 60);
  EXPECT_EQ(Raises("LevelRestartAction") - restarts, 1);
  EXPECT_EQ(d->towerState, 0);
  EXPECT_FLOAT_EQ(t.health->currnetHealth, 100);
  // With a default of -1 the key has to be written as 0; deleting it would not pass.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::CoinDropCount(StoneType::wood, 0, 11), -1), 0) << "the pad starts over";
  EXPECT_EQ(pad->_dropedMoney[0], 0);
}

TEST_F(TowersTest, ThePadRisesTheTowerWhenPaidAndKeepsWhatIsNotNeeded) {
  // With 15 carried against a cost of 10, 5 are left. With 12 already saved the cost is covered,
  // so the 3 carried stay untouched and the surplus of 2 is not handed back.
  struct Case {
    const char* name;
    int carried, saved;
    int left;
  } cases[] = {
      {"carrying more than the cost", 15, 0, 5},
      {"a saved amount past the cost counts as paid", 3, 12, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case saved; otherwise its tower state and payments would leak into
    // this one.
    Prefs::DeleteAll();
    Carry(StoneType::wood, c.carried);
    Prefs::SetInt(SaveKeys::CoinDropCount(StoneType::wood, 0, 11), c.saved);
    Launch();
    TowerDataSO* d = TowerData(11, 3);
    Tower t = MakeTower(d);
    TowerUpgradeArea* pad = Pad(d, {Cost({{StoneType::wood, 10}}), Cost({{StoneType::stone, 5}}), Cost({})});
    Player(Vec3(20, 0.2f, 0));
    world_->Advance(3);
    EXPECT_EQ(d->towerState, 1);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerState(11), 0), 1);
    EXPECT_EQ(ArchersOnDuty(t), 2);
    EXPECT_EQ(Holds(StoneType::wood), c.left);
    // The row now shows state 1, which costs 5 stone. The player has none, so nothing is paid and
    // the tower stays there.
    EXPECT_EQ(pad->upgradeText[0]->text, "0/5") << "the next state's cost";
    EXPECT_EQ(pad->upgradeText[0]->transform()->GetChild(0)->gameObject()->GetComponent<Image>()->sprite, "stone");
  }
}

TEST_F(TowersTest, PartPaymentsSurviveAKillAndTheLastRiseRemovesThePad) {
  Carry(StoneType::wood, 4);
  Launch();
  TowerDataSO* d = TowerData(11, 2);
  MakeTower(d);
  // Two materials for one rise: wood alone, even paid in full, must not lift the tower.
  std::vector<BuildAreaData> costs = {Cost({{StoneType::wood, 10}, {StoneType::stone, 2}}), Cost({})};
  Pad(d, costs);
  Player(Vec3(20, 0.2f, 0));
  // All 4 wood go in and are saved as they are paid, which is what lets them survive the relaunch
  // below.
  world_->Advance(2);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::CoinDropCount(StoneType::wood, 0, 11), 0), 4);

  // 6 more wood completes the 4 already paid, and 2 stone covers the rest of the price.
  Carry(StoneType::wood, 6);
  Carry(StoneType::stone, 2);
  Launch();  // killed mid-payment
  d = TowerData(11, 2);
  Tower t = MakeTower(d);
  TowerUpgradeArea* pad = Pad(d, costs);
  // One frame with no player on the pad shows the restored amount by itself, before new payments
  // can blur it.
  world_->Frame(1.0f / 120);
  ASSERT_EQ(pad->_dropedMoney.size(), 2u);
  EXPECT_EQ(pad->_dropedMoney[0], 4) << "restored before anything is paid";
  EXPECT_EQ(pad->upgradeText[0]->text, "4/10");
  Player(Vec3(20, 0.2f, 0));
  world_->Advance(2);
  // With two states, state 1 is the last one, so this rise also marks the tower as finished.
  EXPECT_EQ(d->towerState, 1);
  EXPECT_EQ(Holds(StoneType::wood), 0);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerIsMax(11), 0), 1);
  EXPECT_FALSE(pad->gameObject()->activeSelf()) << "at the last state the pad is gone";
  float before = t.health->currnetHealth;
  EventManager::TowerTakeTheDamageAction(11, 500);
  EXPECT_FLOAT_EQ(t.health->currnetHealth, before) << "a tower at its last state takes no damage";
}

TEST_F(TowersTest, FlightTimeFollowsTheDistanceAndTheVelocityLandsOnTheAimPoint) {
  // The flight time is drawn at random within a band. The fixed seed makes runs repeatable, and
  // twenty draws for each distance test the band's edges better than one.
  Random rng(7);
  struct Case {
    float distance, range, lo, hi;
  } cases[] = {{9, 10, 0.3f, 0.4f}, {8, 10, 0.3f, 0.4f}, {7, 10, 0.2f, 0.3f}, {0, 10, 0.2f, 0.3f}};
  for (const Case& c : cases)
    for (int i = 0; i < 20; ++i) {
      float t = ArcherController::FlightTime(c.distance, c.range, rng);
      EXPECT_GE(t, c.lo) << c.distance;
      EXPECT_LE(t, c.hi) << c.distance;
    }
  const Vec3 g(0, -9.81f, 0);
  // The target comes first and the start second. Straight down there is no sideways speed, and
  // falling 5 in 0.25 s needs -20 + 1.23 = -18.77, since gravity does part of the work.
  Vec3 below = ArcherController::BallisticVelocity(Vec3(2, 1, 3), Vec3(2, 6, 3), 0.25f, g);
  EXPECT_FLOAT_EQ(below.x, 0);
  EXPECT_FLOAT_EQ(below.z, 0);
  EXPECT_NEAR(below.y, -5 / 0.25f + 0.5f * 9.81f * 0.25f, 1e-4);
  Vec3 o(0, 5, 0), p(6, 1, -8);
  float t = 0.35f;
  Vec3 v = ArcherController::BallisticVelocity(p, o, t, g);
  // Putting the velocity back into the equation of motion must give the target again after exactly
  // t seconds.
  Vec3 at = o + v * t + 0.5f * g * t * t;
  EXPECT_NEAR(Distance(at, p), 0, 1e-4);
}

TEST_F(TowersTest, AnArrowShotAtAStandingEnemyPassesTheAimPointAndHitsIt) {
  TowerDataSO* d = TowerData(11, 2);
  Tower t = MakeTower(d);
  GameObject* target = Enemy(Vec3(6, 0, 4));
  world_->Advance(0.3);
  ASSERT_EQ(d->_enemyListSO->enemyClassList.size(), 1u);
  ArcherController* archer = t.archers[0];
  ASSERT_EQ(archer->_currentTarget.get(), target->GetComponent<NPCController>());
  EXPECT_TRUE(archer->_mainAnim->GetBool("Attack"));

  // First with the enemy untouchable, to follow the whole flight.
  target->tag = "Decoy";
  archer->ShootTheTarget();
  auto arrows = world_->FindObjectsOfType<Arrow>();
  ASSERT_EQ(arrows.size(), 1u);
  // The reference turns empty when the arrow is destroyed, so the loop can stop before touching a
  // dead transform.
  ObjectRef<Transform> a(arrows[0]->transform());
  Vec3 aim = target->transform().position() + Vec3(0, 1, 0);
  float closest = 1e9f;
  Vec3 last = a->position();
  for (int f = 0; f < 120 && a; ++f) {
    world_->Frame(1.0f / 120);
    if (!a) break;
    Vec3 now = a->position(), seg = now - last;
    // Measures to the nearest point of the step between two frames. The arrow covers about 8 units
    // in at most 0.4 s, roughly 0.17 or more a frame, so frame positions alone could miss the 0.15
    // limit. A step of zero length uses u = 0 and avoids dividing by zero.
    float u = glm::dot(seg, seg) > 0 ? std::clamp(glm::dot(aim - last, seg) / glm::dot(seg, seg), 0.0f, 1.0f) : 0;
    closest = std::min(closest, Distance(last + seg * u, aim));
    last = now;
  }
  EXPECT_LT(closest, 0.15f) << "it flies through the aim point";
  EXPECT_EQ(target->GetComponent<TestTarget>()->hits, 0);

  target->tag = "NPC";
  archer->ShootTheTarget();
  world_->Advance(0.5);
  EXPECT_EQ(world_->FindObjectsOfType<Arrow>().size(), 1u) << "the second is gone with its hit; the first flies on";
  EXPECT_EQ(target->GetComponent<TestTarget>()->hits, 1);
  EXPECT_FLOAT_EQ(target->GetComponent<NPCHealthManager>()->_currentHelth, 100 - d->_memberArcherDataSO->damage);
  // Both shots cost an arrow, the miss as well as the hit: 40 - 2 = 38.
  EXPECT_EQ(d->mainTowerCurrentArrowCount, 38);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerArrowCount(11), 0), 38);
  world_->Advance(4);
  EXPECT_TRUE(world_->FindObjectsOfType<Arrow>().empty()) << "a miss is removed after its lifetime";
}

TEST_F(TowersTest, TheDamageGoesToTheEnemyShotAtNotTheOneBrushed) {
  TowerDataSO* d = TowerData(11, 2);
  Tower t = MakeTower(d);
  GameObject* target = Enemy(Vec3(7, 0, 0));
  world_->Advance(0.3);
  // Another enemy right where the arrow leaves the bow.
  GameObject* brushed = Enemy(t.archers[0]->transform()->position() - Vec3(0, 1, 0));
  // The tag makes it a valid thing to strike; without it the arrow would pass through and the test
  // would prove nothing.
  brushed->tag = "NPC";
  world_->Advance(0.05);
  t.archers[0]->ShootTheTarget();
  // A flight lasts at least 0.2 s, so a hit within 0.1 s comes from touching the brushed enemy,
  // with the damage passed on to the one shot at.
  world_->Advance(0.1);
  EXPECT_EQ(target->GetComponent<TestTarget>()->hits, 1);
  EXPECT_FLOAT_EQ(brushed->GetComponent<NPCHealthManager>()->_currentHelth, 100);
  EXPECT_LT(target->GetComponent<NPCHealthManager>()->_currentHelth, 100);
}

TEST_F(TowersTest, ArchersShareOutTargetsStopWithoutArrowsAndResumeWhenTheyCome) {
  Prefs::SetInt(SaveKeys::TowerMemeber(11), 2);
  Launch();
  // The third argument is the number of arrows, a single one here.
  TowerDataSO* d = TowerData(11, 2, 1);
  Tower t = MakeTower(d);
  GameObject* e = Enemy(Vec3(5, 0, 0));
  world_->Advance(0.3);
  ArcherController* first = t.archers[0];
  ArcherController* second = t.archers[1];
  EXPECT_EQ(first->_currentTarget.get(), e->GetComponent<NPCController>());
  EXPECT_FALSE(second->_currentTarget) << "the one enemy is taken";

  first->ShootTheTarget();  // the last arrow
  EXPECT_EQ(d->mainTowerCurrentArrowCount, 0);
  world_->Advance(0.05);
  // With no arrows left, this call must not take the count below 0; it stops the attack and sets
  // the archer waiting.
  first->ShootTheTarget();
  EXPECT_FALSE(first->_mainAnim->GetBool("Attack"));
  EXPECT_EQ(d->mainTowerCurrentArrowCount, 0);
  EXPECT_TRUE(first->_waitForTheArrow);
  // Written straight into the data with no event raised, so the archer has to notice the new
  // arrows by itself.
  d->mainTowerCurrentArrowCount = 5;
  world_->Advance(0.2);
  EXPECT_TRUE(first->_mainAnim->GetBool("Attack")) << "back to shooting within 0.2 s";
  EXPECT_FALSE(first->_waitForTheArrow);

  // Taken off duty, an archer frees its enemy for the others.
  first->gameObject()->SetActive(false);
  world_->Advance(0.05);
  EXPECT_EQ(second->_currentTarget.get(), e->GetComponent<NPCController>());
}

}  // namespace
