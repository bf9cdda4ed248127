/*
 * Checks the player's health against a tower whose two levels are set here: damage, the health
 * bar, regeneration and the restart at zero. The bar's three-second timer links them, since health
 * does not regenerate while the bar shows. The waits are therefore placed just before or after
 * that timer runs out.
 */
#include <gtest/gtest.h>

#include "engine/ui/UI.h"
#include "game/frame/TowerDataSO.h"
#include "tests/player/PlayerFixture.h"

using namespace tw;
using namespace tw::game;
using tw::game::fixtures::PlayerFixture;

namespace {

class PlayerHealthTest : public PlayerFixture {
 protected:
  TowerDataSO tower;
  PlayerHealthManager* health = nullptr;
  // The base SetUp must run first because it creates the player. The tower is attached after the
  // player has started, and the half second lets health settle at the new maximum.
  void SetUp() override {
    PlayerFixture::SetUp();
    tower.towerStatesList.resize(2);
    tower.towerStatesList[0].npcStats.npcMaxHealthValue = 40;  // the player's maximum: 60
    tower.towerStatesList[1].npcStats.npcMaxHealthValue = 60;
    health = player->GetComponent<PlayerHealthManager>();
    health->_mainTOwerDataSO = &tower;
    world.Advance(0.5);
  }
};

}  // namespace

// Fractions of the rate are dropped: 0.9 heals nothing and 2.7 heals 2 a second. After a hit to
// 50, one tick gives 52 by 3.5 s and two more give 56 by 5.5 s. At 4.0 the same ticks would reach
// 62, but health stops at 60.
TEST_F(PlayerHealthTest, StartsFullAndRegeneratesOnlyTheWholePartOfItsRate) {
  EXPECT_FLOAT_EQ(health->_currentHealth, 60);
  struct Case {
    float upValue;
    float afterBarHides;  // half a second after the bar went away
    float twoSecondsLater;
  };
  const Case cases[] = {{0.9f, 50, 50}, {2.7f, 52, 56}, {4.0f, 54, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upValue);
    health->_currentHealth = 60;
    health->upValue = c.upValue;
    health->TakeDamage(nullptr, 10);
    world.Advance(2.9);
    EXPECT_FLOAT_EQ(health->_currentHealth, 50);  // nothing while the bar shows
    world.Advance(0.6);
    EXPECT_FLOAT_EQ(health->_currentHealth, c.afterBarHides);
    world.Advance(2.0);
    EXPECT_FLOAT_EQ(health->_currentHealth, c.twoSecondsLater);
    world.Advance(3.0);
  }
}

// The hits fall at 0 s and 2 s. At 4 s the first hit's time is over but the second's is not, so
// the bar still shows; it hides at 5 s and is checked at 5.5 s.
TEST_F(PlayerHealthTest, TheBarStaysUntilThreeSecondsAfterTheLastHit) {
  GameObject* bar = health->bar();
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->activeSelf());
  health->TakeDamage(nullptr, 6);
  world.Advance(2.0);
  health->TakeDamage(nullptr, 6);
  world.Advance(2.0);
  EXPECT_TRUE(bar->activeSelf());
  EXPECT_NEAR(health->_fillImage->fillAmount, 48.0f / 60, 1e-5);
  world.Advance(1.5);
  EXPECT_FALSE(bar->activeSelf());
}

// Reaching exactly zero counts as death, as does a hit larger than the remaining health, while
// 59.5 leaves 0.5 and no restart. The event is raised inside TakeDamage, before time advances.
TEST_F(PlayerHealthTest, HealthRunningOutRestartsThePlayer) {
  struct Case {
    float hit;
    bool restarts;
  };
  const Case cases[] = {{60, true}, {75, true}, {59.5f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit);
    health->_currentHealth = 60;
    EventStats::Reset();
    health->TakeDamage(nullptr, c.hit);
    EXPECT_EQ(Raised("LevelRestartAction"), c.restarts ? 1 : 0);
    world.Advance(0.1);
    EXPECT_EQ(pm->_isDead, c.restarts);
    world.Advance(0.5);
    // A restarted player is full again after 0.6 s; a survivor has regained nothing, because the
    // bar still shows.
    EXPECT_FLOAT_EQ(health->_currentHealth, c.restarts ? 60 : 60 - c.hit);
    world.Advance(4.0);
  }
}

TEST_F(PlayerHealthTest, TheMaximumFollowsTheTowerLevel) {
  // Level 1 selects the second row, whose 60 gives a maximum of 90, the same one and a half times
  // that turns 40 into 60.
  tower.towerState = 1;
  EXPECT_FLOAT_EQ(health->MaxHealth(), 90);
  EXPECT_FLOAT_EQ(health->_currentHealth, 60);  // not raised with it
  pm->NPCHitDamage(nullptr, 10);  // an enemy's blow lands through the fight interface
  EXPECT_FLOAT_EQ(health->_currentHealth, 50);
  world.Advance(4.0);
  EXPECT_GT(health->_currentHealth, 50);
}
