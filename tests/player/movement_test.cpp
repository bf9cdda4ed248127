/*
 * Drives a player in a fixture world with joystick input, raised events and direct calls, then
 * checks where it stands, which way it faces and what the animator was told. Input goes in through
 * the fixture's Hold and Release, whose time argument is how long the stick stays that way, and
 * results are read back from the transform, the animator and the movement component. The
 * signed-angle case needs no world and calls a static function on bare vectors.
 */
#include <gtest/gtest.h>

#include "game/frame/InputData.h"
#include "game/frame/SOShare.h"
#include "game/player/GamePlayView.h"
#include "tests/player/PlayerFixture.h"

using namespace tw;
using namespace tw::game;
using tw::game::fixtures::PlayerFixture;

using PlayerMovementTest = PlayerFixture;

TEST_F(PlayerMovementTest, ReleasingTheJoystickStopsTheWalkAtOnce) {
  Hold({0.6f, 0.8f}, 0.5);
  EXPECT_TRUE(anim->GetBool("Walk"));
  // The stick has length 1, so half a second at 5 units per second covers 2.5 units: 2.0 along x
  // and 1.5 along -z, which leaves room beyond the 1.5 and 1.0 limits.
  EXPECT_GT(pos().x, 1.5f);  // up walks +x
  EXPECT_LT(pos().z, -1.0f);  // right walks -z

  Release();
  const Vec3 stopped = pos();
  EXPECT_FALSE(anim->GetBool("Walk"));
  EXPECT_EQ(SOShare::Find()->mainInputSO->InputVector, Vec2(0));
  EXPECT_EQ(anim->currentStateName(), "Idle");
  world.Advance(0.5);
  EXPECT_NEAR(glm::length(pos() - stopped), 0, 1e-4);
}

// Straight up and straight left still move and turn the player at full speed while Walk stays
// false, so the flag cannot be read as proof of motion.
TEST_F(PlayerMovementTest, OnlySomeDirectionsSetTheWalkFlag) {
  struct Case {
    Vec2 stick;
    bool walk;
    Vec3 travel;  // direction of travel on the ground
  };
  const Case cases[] = {
      {{0, 1}, false, {1, 0, 0}},    // straight up
      {{-1, 0}, false, {0, 0, 1}},   // straight left
      {{1, 0}, true, {0, 0, -1}},    // right
      {{0, -1}, true, {-1, 0, 0}},   // down
      {{-0.6f, 0.8f}, true, {0.8f, 0, 0.6f}},  // up-left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "stick " << c.stick.x << "," << c.stick.y);
    Release(0.1);
    const Vec3 from = pos();
    Hold(c.stick, 0.4);
    EXPECT_EQ(anim->GetBool("Walk"), c.walk);
    const Vec3 moved = pos() - from;
    EXPECT_NEAR(glm::length(moved), 5 * 0.4f, 0.1f);
    EXPECT_GT(glm::dot(glm::normalize(moved), c.travel), 0.99f);
    EXPECT_GT(glm::dot(player->transform().forward(), c.travel), 0.99f);  // faces where it goes
  }
}

TEST_F(PlayerMovementTest, FrozenPlayerTurnsButDoesNotMove) {
  EventManager::PlayerMovementAction(false);
  const Vec3 from = pos();
  Hold({1, 0}, 0.5);
  EXPECT_NEAR(glm::length(pos() - from), 0, 1e-4);
  EXPECT_GT(glm::dot(player->transform().forward(), Vec3(0, 0, -1)), 0.99f);
  Hold({0, -1}, 0.1);
  EXPECT_GT(glm::dot(player->transform().forward(), Vec3(-1, 0, 0)), 0.99f);

  EventManager::PlayerMovementAction(true);
  Hold({0, -1}, 0.4);
  EXPECT_LT(pos().x, from.x - 1.5f);
}

// Grounded handling runs before gravity: -5 becomes 0 and then one step of 9.81 / 120 makes it
// about -0.082, while 3 keeps its value and drops to about 2.918.
TEST_F(PlayerMovementTest, LandingZeroesOnlyDownwardVelocity) {
  const float dt = 1.0f / 120;
  struct Case {
    Vec3 before;
    Vec3 after;
  };
  const Case cases[] = {
      {{2, -5, 0}, {2, -9.81f * dt, 0}},     // falling onto the ground: stops falling
      {{0, 3, -1}, {0, 3 - 9.81f * dt, -1}},  // jumping up from it: keeps rising
  };
  for (const Case& c : cases) {
    Release(0.2);
    ASSERT_TRUE(pm->_isGrounded);
    pm->_velocity = c.before;
    world.Advance(dt);
    EXPECT_NEAR(pm->_velocity.x, c.after.x, 1e-4);
    EXPECT_NEAR(pm->_velocity.y, c.after.y, 1e-4);
    EXPECT_NEAR(pm->_velocity.z, c.after.z, 1e-4);
    pm->_velocity = Vec3(0);
  }
}

TEST_F(PlayerMovementTest, BeingSeenSpeedsThePlayerUpUntilTheNextReportSaysOtherwise) {
  CustomeViewActions::CustomeViewAction(true);
  EXPECT_FLOAT_EQ(pm->Speed, pm->maxSpeed);
  EXPECT_FLOAT_EQ(anim->GetFloat("WalkSpeed"), pm->maxWalkAnimSpeed);
  CustomeViewActions::CustomeViewAction(false);  // another watcher's report replaces it
  EXPECT_FLOAT_EQ(pm->Speed, pm->startSpeed);
  EXPECT_FLOAT_EQ(anim->GetFloat("WalkSpeed"), pm->walkAnimSpeed);
}

TEST_F(PlayerMovementTest, TheStartPointIsTheOwnPositionUntilOneIsHanded) {
  Hold({0, 1}, 0.5);
  pm->PlayerDeadAction();
  EXPECT_NEAR(glm::length(pos()), 0, 1e-4);

  // Handing over a start point moves the player there at once; the later death returns to that
  // same point instead of the origin.
  pm->SendStartPos(&world.Find("Start")->transform());
  EXPECT_NEAR(glm::length(pos() - Vec3(5, 0, 5)), 0, 1e-4);
  Hold({0, 1}, 0.5);
  pm->PlayerDeadAction();
  EXPECT_NEAR(glm::length(pos() - Vec3(5, 0, 5)), 0, 1e-4);
}

TEST_F(PlayerMovementTest, FallingOffTheIslandReturnsToTheStart) {
  player->transform().SetPosition(Vec3(500, 0, 0));  // beyond the ground
  // Free fall covers about 19.6 units in two seconds, so the return has to trigger within that
  // drop.
  world.Advance(2.0);
  EXPECT_NEAR(glm::length(pos()), 0, 0.05f);
  EXPECT_GE(Raised("VibrationPlayAction"), 1);
}

TEST_F(PlayerMovementTest, LevelEndHoldsThePlayerThenBringsHimBack) {
  Hold({0, 1}, 0.5);
  Release();
  EventManager::LevelEndAction(1);
  const Vec3 held = pos();
  Hold({0, 1}, 0.3);
  EXPECT_NEAR(glm::length(pos() - held), 0, 1e-4);
  Release();
  // State 1 holds the player; state 2 sends him back and frees him, after which 0.3 s of walking
  // covers about 1.5 units.
  EventManager::LevelEndAction(2);
  world.Advance(0.6);
  EXPECT_NEAR(glm::length(pos()), 0, 1e-3);
  Hold({0, 1}, 0.3);
  EXPECT_GT(pos().x, 1.0f);
}

TEST(GamePlayViewTest, AngleIsSignedByTheHalfTheStickPointsTo) {
  struct Case {
    Vec2 d;
    float angle;
  };
  // Left is positive and right negative, measured from up; straight down lands on -180, not 180,
  // and a zero stick must give 0 instead of NaN.
  const Case cases[] = {{{0, 1}, 0},      {{-1, 0}, 90},     {{1, 0}, -90}, {{-1, -1}, 135},
                        {{1, -1}, -135}, {{0, -1}, -180}, {{0, 0}, 0},   {{-1, 1}, 45}};
  for (const Case& c : cases) {
    float h = 0, v = 0;
    EXPECT_NEAR(GamePlayView::SignedAngle(c.d, h, v), c.angle, 1e-3) << c.d.x << "," << c.d.y;
  }
}

TEST_F(PlayerMovementTest, LevelFailAndEndStatesGateTheJoystick) {
  auto* view = player->GetComponent<GamePlayView>();
  EventManager::LevelFailAction(1);
  Hold({0, 1}, 0.1);
  EXPECT_FALSE(view->isMoving);
  EventManager::LevelEndAction(3);  // other states change nothing
  Hold({0, 1}, 0.1);
  EXPECT_FALSE(view->isMoving);
  EventManager::LevelFailAction(2);
  Hold({0, 1}, 0.1);
  EXPECT_TRUE(view->isMoving);
  EXPECT_NEAR(SOShare::Find()->mainInputSO->angle, 0, 1e-3);
}
