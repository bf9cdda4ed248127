/*
 * Checks how the player is seen, what the ground zones do to him and whether the shipped character
 * carries the names the game asks for. The first two tests build small worlds by hand and call the
 * view check or the trigger handler directly, then catch the raised events in file-level variables
 * through plain functions. Those variables and the event lists outlive a test, so each test sets
 * its variable first and unsubscribes at the end. The last test loads real content and compares
 * names.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/StoneData.h"
#include "game/player/FieldOfView.h"
#include "game/player/PlayerCollider.h"

using namespace tw;
using namespace tw::game;

namespace {
bool lastView = false;
void HeardView(bool v) { lastView = v; }
}  // namespace

TEST(FieldOfViewTest, SeesThePlayerInsideTheConeUnlessSomethingStandsBetween) {
  struct Case {
    Vec3 player;
    bool wall;
    bool sees;
  };
  // (2.5, 3) lies 40 degrees off the forward axis and (4, 2) lies 63, either side of the 45 degree
  // half-cone; both are nearer than 5, so the angle alone decides.
  const Case cases[] = {
      {{0, 0, 3}, false, true},   {{2.5f, 0, 3}, false, true},  // inside the 90 degree cone
      {{4, 0, 2}, false, false},  {{0, 0, -3}, false, false},  // outside it
      {{0, 0, 7}, false, false},                                // beyond the radius
      {{0, 0, 3}, true, false},                                 // behind a wall
  };
  CustomeViewActions::OnCustomeViewAction.Subscribe(&HeardView);
  for (const Case& c : cases) {
    World world;
    world.AddSystem<PhysicsWorld>();
    GameObject* p = world.CreateObject("Player");
    p->layer = 7;
    p->AddComponent<SphereCollider>()->radius = 0.4f;
    p->transform().SetPosition(c.player);
    if (c.wall) {
      GameObject* wall = world.CreateObject("Wall");
      wall->layer = 3;
      wall->AddComponent<BoxCollider>()->size = Vec3(4, 4, 0.2f);
      wall->transform().SetPosition(Vec3(0, 0, 1.5f));
    }
    auto* fov = world.CreateObject("Watcher")->AddComponent<FieldOfView>();
    fov->radius = 5;
    fov->angle = 90;
    fov->targetMask = LayerBit(7);
    fov->obstructionMask = LayerBit(3);
    // Starts from the opposite answer, so the later comparison holds only if the event was really
    // raised in this round.
    lastView = !c.sees;
    fov->FieldOfViewCheck();
    EXPECT_EQ(fov->canSeePlayer, c.sees) << c.player.x << "," << c.player.z;
    EXPECT_EQ(lastView, c.sees);
  }
  // The event outlives the test, so a handler left behind would go on hearing later ones.
  CustomeViewActions::OnCustomeViewAction.Unsubscribe(&HeardView);
}

namespace {
int swims = 0;
void HeardSwim(bool, Transform*) { ++swims; }
}  // namespace

TEST(PlayerColliderTest, GroundZonesSetTheGroundFlagsAndEndASwimOnce) {
  World world;
  world.AddSystem<PhysicsWorld>();
  MainDataSO data;
  GameObject* sand = world.CreateObject("Sand");
  sand->tag = "GroundSand";
  auto* sandZone = sand->AddComponent<BoxCollider>();
  sandZone->isTrigger = true;
  GameObject* grass = world.CreateObject("Grass");
  grass->tag = "GroundGrass";
  auto* grassZone = grass->AddComponent<BoxCollider>();
  grassZone->isTrigger = true;
  auto* pc = world.CreateObject("Player")->AddComponent<PlayerCollider>();
  pc->_mainData = &data;
  world.Advance(0.05);

  swims = 0;
  EventManager::OnPlayerSwimmAction.Subscribe(&HeardSwim);
  EventManager::PlayerSwimmAction(true, nullptr);  // in the water
  // HeardSwim counts calls whatever their flag, so the call that starts the swim has to be wiped
  // from the count.
  swims = 0;
  pc->OnTriggerEnter(*sandZone);
  EXPECT_TRUE(data._isGrounSand);
  EXPECT_FALSE(data._isGrounGrass);
  pc->OnTriggerEnter(*grassZone);
  EXPECT_TRUE(data._isGrounGrass);
  EXPECT_FALSE(data._isGrounSand);
  EXPECT_EQ(swims, 1);  // the first ground ends the swim; the flag is off after that
  EXPECT_FALSE(pc->_canTrigger);
  EventManager::OnPlayerSwimmAction.Unsubscribe(&HeardSwim);
}

// The shipped character plays every dig the resources name and calls back what the player needs.
TEST(PlayerTemplateTest, AnimatorHasTheDigParametersAndTheCallbacks) {
  // The content comes from the source tree's data folder, so a renamed parameter or event there
  // fails here.
  ContentDB db(std::string(TW_SOURCE_DIR) + "/data");
  db.Load();
  World world;
  world.AddSystem<AnimatorSystem>();
  GameObject* player = Instantiate(db.TemplateNamed("Player"));
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->tag, "Player");
  auto* anim = player->GetComponent<Animator>();
  ASSERT_NE(anim, nullptr);
  for (const StoneDataList& s : db.Get<StoneData>("StoneData")->StoneDataLists)
    EXPECT_TRUE(anim->HasParameter(s.stoneDiggingAnimName)) << s.stoneDiggingAnimName;
  for (const char* p : {"Walk", "WalkSpeed", "Running", "diggingSpeed", "Digging", "Attack", "AttackID"})
    EXPECT_TRUE(anim->HasParameter(p)) << p;
  // Method names are gathered over all states, so it is enough that one state carries each
  // callback.
  std::set<std::string> called;
  for (const AnimatorState& s : anim->states)
    for (const AnimationEvent& e : s.events) called.insert(e.method);
  for (const char* m : {"DiggingAnimationCount", "WeaponStatueAcitonOpen", "WeaponStatueAcitonClose", "AttackAction",
                        "CheckTargetStatue", "CheckNPCStatue", "ResetToAction", "FootStep"})
    EXPECT_TRUE(called.count(m)) << m;
}
