/*
 * Exercises digging, tool upgrades, fighting and respawning by raising the game's events or
 * calling PlayerMovement, then advancing the world and checking target, animator flags, tool
 * models and event counts. The fake node repeats its dig request on physics steps, the fake enemy
 * tallies the blows it takes, and Recorder keeps the last dig hit. Events act at once, but
 * animation, blows and respawn need simulated time, so the length of each Advance is part of what
 * a test asserts.
 */
#include <gtest/gtest.h>

#include "engine/content/Registry.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/SaveKeys.h"
#include "tests/player/PlayerFixture.h"

using namespace tw;
using namespace tw::game;
using tw::game::fixtures::PlayerFixture;

namespace {

// A resource node as the player meets it: asks to be dug at every physics step.
class FakeNode : public Behaviour {
  TW_COMPONENT(FakeNode)
 public:
  StoneType type = StoneType::wood;
  // Clearing this only silences the node. It raises no leaving event, so a test that wants the
  // target dropped must raise DiggingAction(false, ...) itself.
  bool inZone = true;
  void FixedUpdate() override {
    // The 42 comes back as the stoneID that Recorder hears, which ties a hit to this node.
    if (inZone) EventManager::DiggingAction(true, transform(), 3, 42, type);
  }
};
TW_REGISTER_COMPONENT(FakeNode);

// An enemy as the player meets it.
class FakeEnemy : public Behaviour, public INPCActions {
  TW_COMPONENT(FakeEnemy)
 public:
  // Total damage and number of blows are kept apart so that a test can check damage per blow
  // without fixing the count: 20 over 2 blows and 30 over 3 both give 10.
  float taken = 0;
  int blows = 0;
  void NPCTakeDamage(float value) override {
    taken += value;
    ++blows;
  }
  void InteractPlayer(Transform*) override {}
  void ExitPlayer(Transform*) override {}
  NPCController* asController() { return reinterpret_cast<NPCController*>(this); }
};
TW_REGISTER_COMPONENT(FakeEnemy);

// The members are static because the handler is subscribed as a plain function and has no
// instance. Each hit overwrites the one before.
struct Recorder {
  static inline int damage = 0, id = 0;
  static void Heard(int stoneID, int d, ControllerType) {
    id = stoneID;
    damage = d;
  }
};

class PlayerActionsTest : public PlayerFixture {
 protected:
  // The type is set after the component is added but before time advances, so the first physics
  // step already reports the right one.
  FakeNode* Node(StoneType type) {
    auto* n = node->gameObject()->AddComponent<FakeNode>();
    n->type = type;
    return n;
  }
  FakeEnemy* Enemy(Vec3 at) {
    GameObject* g = world.CreateObject("Enemy");
    g->transform().SetPosition(at);
    return g->AddComponent<FakeEnemy>();
  }
};

}  // namespace

// Amatis is refused with pickaxe level 1 and dug with level 2, while stone is dug at level 0. A
// refusal must leave no target, no open tool and no dig flag, and must repeat its warning at every
// request.
TEST_F(PlayerActionsTest, NodesNeedingAStrongerToolAreRefusedAtEveryStep) {
  struct Case {
    StoneType type;
    WeaponType tool;
    int toolLevel;
    bool digs;
  };
  const Case cases[] = {
      {StoneType::amatis, WeaponType::pickAxe, 1, false}, {StoneType::azure, WeaponType::pickAxe, 0, false},
      {StoneType::oldtree, WeaponType::axe, 1, false},    {StoneType::amatis, WeaponType::pickAxe, 2, true},
      {StoneType::oldtree, WeaponType::axe, 3, true},     {StoneType::stone, WeaponType::pickAxe, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Name(c.type) + std::string(" with tool level ") + std::to_string(c.toolLevel));
    // The level is saved after the player has started, so the expectations hold only if the check
    // uses the saved value at the time of digging.
    Prefs::SetInt(SaveKeys::WeaponLevel(c.tool), c.toolLevel);
    EventStats::Reset();
    FakeNode* n = Node(c.type);
    world.Advance(1.0);  // 50 physics steps
    const std::string dig = pm->DigParameterFor(c.type);
    if (c.digs) {
      EXPECT_EQ(Raised("CantDiggingUIAction"), 0);
      EXPECT_EQ(pm->target.get(), node);
      EXPECT_TRUE(anim->GetBool(dig));
      EXPECT_GE(Raised("DestroyStoneAction"), 1);
    } else {
      // One request per physics step for one second gives exactly 50 warnings; a refusal that was
      // remembered or throttled would give fewer.
      EXPECT_EQ(Raised("CantDiggingUIAction"), 50);
      EXPECT_EQ(pm->target.get(), nullptr);
      EXPECT_FALSE(anim->GetBool(dig));
      EXPECT_EQ(Raised("DestroyStoneAction"), 0);
      EXPECT_EQ(pm->_currentOpenWeapon.get(), nullptr);
    }
    // The node is silenced first, or its next step could claim the player again. The leaving event
    // then releases the target while the transform still exists, and a new node replaces the
    // destroyed one so that no old FakeNode reports during the next case.
    n->inZone = false;
    EventManager::DiggingAction(false, node, 0, 42, c.type);
    world.DestroyImmediate(node->gameObject());
    node = &world.CreateObject("Node")->transform();
    node->SetPosition(Vec3(0, 0, 3));
  }
}

// Walking clears the dig flag but not the target, so the dig can resume once the stick is
// released.
TEST_F(PlayerActionsTest, WalkingPausesTheDigAndReleasingResumesIt) {
  Node(StoneType::wood);
  world.Advance(1.0);
  EXPECT_TRUE(anim->GetBool("woodDig"));
  EXPECT_EQ(anim->currentStateName(), "Chop_wood");
  EXPECT_GE(Raised("DestroyStoneAction"), 1);
  // The hit counts as the axe's upgrade row says.
  EXPECT_TRUE(Tool("Axe0")->activeSelf());

  // Clears the hits already landed, so the zero below covers only the walk.
  EventStats::Reset();
  Hold({0, -1}, 0.8);
  EXPECT_FALSE(anim->GetBool("woodDig"));
  EXPECT_TRUE(anim->GetBool("Walk"));
  EXPECT_EQ(anim->currentStateName(), "Walk");
  EXPECT_EQ(pm->target.get(), node);  // the target is kept
  EXPECT_EQ(Raised("DestroyStoneAction"), 0);

  Release(1.2);
  EXPECT_TRUE(anim->GetBool("woodDig"));
  EXPECT_FALSE(anim->GetBool("Walk"));
  EXPECT_GE(Raised("DestroyStoneAction"), 1);
}

TEST_F(PlayerActionsTest, TheDigHitCountsWithTheToolsUpgradeRowAndFacesTheNode) {
  EventManager::OnDestroyStoneAction.Subscribe(&Recorder::Heard);
  Node(StoneType::stone);
  world.Advance(1.5);
  // The event outlives the test, so the handler is removed before the checks.
  EventManager::OnDestroyStoneAction.Unsubscribe(&Recorder::Heard);
  EXPECT_EQ(Recorder::id, 42);
  EXPECT_EQ(Recorder::damage, PlayerMovement::DiggingDataFor(StoneType::stone)->destroyCount);
  // A dot product above 0.95 allows about 18 degrees between the player's forward and +z.
  EXPECT_GT(glm::dot(player->transform().forward(), Vec3(0, 0, 1)), 0.95f);  // the node stands at +z
  EXPECT_TRUE(Tool("Pickaxe0")->activeSelf());
  EXPECT_FALSE(Tool("Axe0")->activeSelf());
}

// There are three axe models, so level 7 is clamped to Axe2 rather than leaving the hand empty.
TEST_F(PlayerActionsTest, AToolLevelBeyondTheModelsShowsTheLastModel) {
  struct Case {
    int level;
    const char* shown;
  };
  const Case cases[] = {{0, "Axe0"}, {1, "Axe1"}, {2, "Axe2"}, {7, "Axe2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    // Here the level is changed in the player's own list, not in Prefs, because the model shown is
    // chosen from that entry.
    pm->weaponList[0].weaponLevel = c.level;
    // No FakeNode is attached, so this single report has to hold the target until the leaving
    // event below.
    EventManager::DiggingAction(true, node, 3, 1, StoneType::wood);
    world.Advance(0.5);
    ASSERT_NE(pm->_currentOpenWeapon.get(), nullptr);
    EXPECT_EQ(pm->_currentOpenWeapon->name, c.shown);
    EXPECT_TRUE(Tool(c.shown)->activeSelf());
    // Half a second after the request the model must have reached full size, not merely be active.
    EXPECT_NEAR(Tool(c.shown)->transform().localScale().x, 1, 1e-4);
    EventManager::DiggingAction(false, node, 3, 1, StoneType::wood);
    world.Advance(0.5);
    EXPECT_FALSE(Tool(c.shown)->activeSelf());
    EXPECT_EQ(pm->target.get(), nullptr);
  }
}

// One tool can have several entries, one for each kind of object it digs. Two upgrades must take
// every pickaxe entry from 0 to 2, in memory and under its own save key, and leave the other tools
// at 0.
TEST_F(PlayerActionsTest, ToolUpgradesRaiseEveryEntryOfThatToolAndAreSaved) {
  pm->WeaponUpgradeDataSetAction(WeaponType::pickAxe);
  pm->WeaponUpgradeDataSetAction(WeaponType::pickAxe);
  for (const auto& w : pm->weaponList) {
    const int expected = w.weaponType == WeaponType::pickAxe ? 2 : 0;
    EXPECT_EQ(w.weaponLevel, expected) << Name(w.diggingObjectType);
    EXPECT_EQ(Prefs::GetInt(SaveKeys::WeaponLevel(w.weaponType, w.diggingObjectType), 0), expected);
  }
}

// Engaging is refused while the stick is held and accepted after it is released. Once a fight has
// begun, the first enemy stays the target.
TEST_F(PlayerActionsTest, AnEnemyEngagingWhileThePlayerWalksIsIgnored) {
  FakeEnemy* enemy = Enemy(Vec3(2, 0, 0));
  Input::HoldJoystick({1, 0});
  world.Advance(0.2);
  pm->PlayerInteractNPC(enemy->asController(), enemy);
  EXPECT_FALSE(pm->hasFightTarget());
  EXPECT_FALSE(anim->GetBool("Attack"));

  Release(0.1);
  pm->PlayerInteractNPC(enemy->asController(), enemy);
  ASSERT_TRUE(pm->hasFightTarget());
  EXPECT_TRUE(anim->GetBool("Attack"));
  FakeEnemy* other = Enemy(Vec3(-2, 0, 0));
  pm->PlayerInteractNPC(other->asController(), other);  // a second enemy cannot take over
  EXPECT_EQ(pm->_currentINPCActions, enemy);

  world.Advance(2.0);
  EXPECT_GE(enemy->blows, 2);
  EXPECT_EQ(other->blows, 0);
  EXPECT_FLOAT_EQ(enemy->taken / enemy->blows, 10);  // the player's own damage without a tower
  EXPECT_TRUE(Tool("Sword0")->activeSelf());
  // The pivot has turned the upper body towards the enemy.
  EXPECT_GT(glm::dot(pm->_rotatePlayer->forward(), glm::normalize(enemy->transform()->position() - pos())), 0.95f);
}

// The enemy vanishes without telling the player, so the fight can end only when the next blow
// finds its target gone. The full second leaves room for that blow.
TEST_F(PlayerActionsTest, AGoneTargetIsDroppedAtTheNextBlow) {
  FakeEnemy* enemy = Enemy(Vec3(2, 0, 0));
  pm->PlayerInteractNPC(enemy->asController(), enemy);
  world.Advance(0.2);
  world.DestroyImmediate(enemy->gameObject());
  world.Advance(1.0);
  EXPECT_FALSE(pm->hasFightTarget());
  EXPECT_FALSE(anim->GetBool("Attack"));
  EXPECT_NE(anim->currentStateName(), "Attack");
}

// Id 999 uses the stored start even when another place is passed. Id 11 uses the passed place and
// falls back to the stored start when it is null.
TEST_F(PlayerActionsTest, RestartsRespawnAtTheRightPoint) {
  pm->SendStartPos(&world.Find("Start")->transform());
  Transform* elsewhere = &world.Find("Elsewhere")->transform();
  struct Case {
    int id;
    Transform* passed;
    Vec3 expected;
  };
  const Case cases[] = {
      {999, elsewhere, {5, 0, 5}},  // the player's own death: the stored start, whatever is passed
      {999, nullptr, {5, 0, 5}},
      {11, elsewhere, {-8, 0, 2}},  // a tower's restart: the place it hands
      {11, nullptr, {5, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Walks off first, so a respawn that failed to move the player would not pass by already
    // standing in the right spot.
    Hold({0, 1}, 0.4);
    Release();
    EventManager::LevelRestartAction(c.id, c.passed);
    world.Advance(0.1);
    // The player is dead 0.1 s after the restart and must be alive, movable and in place by 0.7 s.
    EXPECT_TRUE(pm->_isDead);
    world.Advance(0.6);
    EXPECT_FALSE(pm->_isDead);
    EXPECT_NEAR(glm::length(pos() - c.expected), 0, 1e-3);
    EXPECT_TRUE(pm->canMove);
    EXPECT_TRUE(pm->mover()->enabled());
  }
}

TEST_F(PlayerActionsTest, RespawnStopsTheDigAndTheFight) {
  FakeNode* n = Node(StoneType::wood);
  world.Advance(0.5);
  // With the node silent, the one DiggingAction counted below can come only from the respawn, and
  // nothing takes the target again afterwards.
  n->inZone = false;
  FakeEnemy* enemy = Enemy(Vec3(2, 0, 0));
  EventStats::Reset();
  EventManager::LevelRestartAction(999, nullptr);
  pm->PlayerInteractNPC(enemy->asController(), enemy);  // dead: refused
  world.Advance(0.8);
  EXPECT_EQ(Raised("DiggingAction"), 1);
  EXPECT_EQ(pm->target.get(), nullptr);
  EXPECT_FALSE(anim->GetBool("woodDig"));
  EXPECT_FALSE(pm->hasFightTarget());
  EXPECT_FALSE(anim->GetBool("Attack"));
}

TEST_F(PlayerActionsTest, ADeadOrRespawningPlayerTakesNoDigTargetAndLandsNoBlow) {
  FakeNode* n = Node(StoneType::wood);  // keeps reporting the player as in its zone throughout
  world.Advance(0.5);
  ASSERT_NE(pm->target.get(), nullptr);
  EventStats::Reset();
  EventManager::LevelRestartAction(999, nullptr);
  // Called straight after the restart, with no time advanced, so the blow must be refused by the
  // dead state itself and not by a target that has already been cleared.
  pm->DiggingAnimationCount();  // a key-frame of the dig still playing
  for (int i = 0; i < 6; ++i) {  // through the whole respawn
    world.Advance(0.1);
    if (!pm->_isDead) break;
    // The first two passes check only that blows are refused; from 0.3 s on, the target and the
    // dig flag must be gone too, although the node keeps asking.
    if (i > 1) {
      EXPECT_EQ(pm->target.get(), nullptr) << "at " << 0.1 * (i + 1) << " s";
      EXPECT_FALSE(anim->GetBool("woodDig"));
    }
    pm->DiggingAnimationCount();
  }
  EXPECT_EQ(Raised("DestroyStoneAction"), 0);
  // Alive again, the node's next report is heard.
  world.Advance(0.3);
  EXPECT_FALSE(pm->_isDead);
  EXPECT_NE(pm->target.get(), nullptr);
  n->inZone = false;
}
