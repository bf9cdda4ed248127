#include <gtest/gtest.h>

#include "game/defence/BotSpawner.h"
#include "game/defence/NPCController.h"
#include "game/frame/SaveKeys.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

class SpawnerTest : public fixtures::EnemyFixture {
 protected:
  std::string SceneObjects() const override {
    return R"(
      {"name": "Target", "position": [40, 0, 0]},
      {"name": "FarTarget", "position": [-50, 0, 0]},
      {"name": "Spawner", "position": [0, 0, 0], "components": [{"type": "BotSpawner",
        "_mainTowerDataSO": {"asset": "TestTower11"}, "_npcController": {"template": "Enemy"},
        "_targetPoints": [{"object": "FarTarget"}, {"object": "Target"}]}],
       "children": [{"name": "P1", "position": [0, 0, 5]}, {"name": "P2", "position": [0, 0, 10]}]})";
  }
  BotSpawner* spawner() { return world.Find("Spawner")->GetComponent<BotSpawner>(); }
};

// Nothing comes before the collect zone's visit; then one a pause; at the zone's limit the spawner
// waits, and one pause after a place frees up the next one comes.
TEST_F(SpawnerTest, WaitsForTheCollectZoneThenPausesAtTheZoneLimitAndResumes) {
  world.Advance(5);
  EXPECT_EQ(Enemies(), 0);
  Prefs::SetInt(SaveKeys::FirstNpcSpawnStatue(), 1);
  world.Advance(1.05);
  ASSERT_EQ(Enemies(), 1);
  auto enemies = world.FindObjectsOfType<NPCController>();
  EXPECT_EQ(enemies[0]->targetTowerID, 11);
  EXPECT_EQ(enemies[0]->_targetTower.get(), &world.Find("Target")->transform());
  EXPECT_EQ(enemies[0]->_npcDataSO, tower11->_npcDataSO);

  world.Advance(1.0);
  ASSERT_EQ(Enemies(), 2);
  for (auto* c : world.FindObjectsOfType<NPCController>()) EnterZone(tower11, c);  // limit 2 reached
  world.Advance(4);
  EXPECT_EQ(Enemies(), 2);
  EventManager::RemoveFromListAction(tower11->_enemyListSO->enemyClassList[0].npcID);
  world.Advance(0.9);
  EXPECT_EQ(Enemies(), 2);
  world.Advance(0.2);
  EXPECT_EQ(Enemies(), 3);
}

TEST_F(SpawnerTest, EachStateSpawnsFromItsOwnPointWhenThereAreEnough) {
  BotSpawner* s = spawner();
  ASSERT_EQ(s->botSpawnerStates.size(), 3u);  // itself and two children, three states
  for (int state = 0; state < 3; ++state) {
    tower11->towerState = state;
    EXPECT_EQ(s->SpawnPoint(), s->botSpawnerStates[state].spawnTransform.get()) << state;
  }
  // Fewer points than states: the last point serves every state.
  s->botSpawnerStates.pop_back();
  for (int state = 0; state < 3; ++state) {
    tower11->towerState = state;
    EXPECT_EQ(s->SpawnPoint(), s->botSpawnerStates.back().spawnTransform.get()) << state;
  }
  tower11->towerState = 0;
}

// A fall lowers the shared maximum: a living enemy keeps its health against the new scale.
TEST_F(SpawnerTest, StateChangesRewriteTheSharedStatsAtOnce) {
  EXPECT_FLOAT_EQ(tower11->_npcDataSO->healthValue, 10);
  tower11->towerState = 2;
  EventManager::BotLevelStatsSetAction(12);
  EXPECT_FLOAT_EQ(tower11->_npcDataSO->healthValue, 10);
  EventManager::BotLevelStatsSetAction(11);
  EXPECT_FLOAT_EQ(tower11->_npcDataSO->healthValue, 30);
  EXPECT_FLOAT_EQ(tower11->_npcDataSO->damageValue, 6);
  tower11->towerState = 0;
  EventManager::BotLevelStatsSetAction(11);
  EXPECT_FLOAT_EQ(tower11->_npcDataSO->healthValue, 10);
}

}  // namespace
