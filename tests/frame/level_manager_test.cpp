/*
 * Loads a small two-level scene and checks which level is shown, where the player stands, what is
 * saved and when the level-end spot opens. The scene text gives each level a StandInTower, whose
 * upgrades go through the same EventManager actions and Prefs keys that the level manager is
 * tested on. Saved values have to be written before the scene is loaded again, because the load is
 * what picks them up. The tower data stays in use across reloads, so its state is put back by
 * hand. The last two tests build bare worlds for the scene index and the menu panels.
 */
#include <gtest/gtest.h>

#include "engine/content/Registry.h"
#include "game/frame/LevelManager.h"
#include "game/frame/Managers/LevelManager.h"
#include "game/frame/MenuManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/Subscriptions.h"
#include "game/presentation/SuccessPanel.h"
#include "game/presentation/TutorialPanel.h"
#include "tests/defence/EnemyFixture.h"

using namespace tw;
using namespace tw::game;

namespace {

// What a tower does for the level manager: hands its data its reset point when it wakes, and
// takes an upgrade by raising its state, saving it and telling its spawner.
class StandInTower : public Behaviour {
  TW_COMPONENT(StandInTower)
 public:
  // Filled by name through Reflect from the "data" entry in the scene text; the methods below
  // allow for it being null.
  TowerDataSO* data = nullptr;
  void Reflect(Fields& f) override { f("data", data); }
  void Awake() override {
    // The tower's own transform becomes the start point, which is why the tests measure the
    // player's distance to the tower.
    if (data) data->playerResetTransform.reset(transform());
  }
  void OnEnable() override { subs_.Add<&StandInTower::Upgrade>(EventManager::OnTowerUpgradeAction, this); }
  void OnDisable() override { subs_.Clear(); }
  void Upgrade(int towerID) {
    // Each enabled tower hears every upgrade, so the ID picks out the one that is meant.
    if (!data || towerID != data->towerID) return;
    data->towerState += 1;
    // State and save are both updated before the action below is raised, so its listeners find the
    // new state already in place.
    Prefs::SetInt(SaveKeys::TowerState(towerID), data->towerState);
    EventManager::BotLevelStatsSetAction(towerID);
  }

 private:
  Subscriptions subs_;
};
TW_REGISTER_COMPONENT(StandInTower);

// A global, because CountLevelEnd is a plain function with no object to hold the count.
int gLevelEndOpens = 0;
void CountLevelEnd(ObjectOpenCloseType type, int, bool statue) {
  // Closing raises (statue false) and other kinds of spot are left out of the count.
  if (type == ObjectOpenCloseType::levelEndZone && statue) ++gLevelEndOpens;
}

class LevelManagerTest : public fixtures::EnemyFixture {
 protected:
  // List order matters: index 0 pairs Level0 with TestTower11, index 1 pairs Level1 with
  // TestTower12. The towers stand about 36 units apart (35 in x, 10 in z), so a player within 1
  // unit of one cannot be near the other.
  std::string SceneObjects() const override {
    return R"(
      {"name": "Level0", "children": [{"name": "Tower", "position": [-10, 0, 0],
        "components": [{"type": "StandInTower", "data": {"asset": "TestTower11"}}]}]},
      {"name": "Level1", "active": false, "children": [{"name": "Tower", "position": [25, 0, 10],
        "components": [{"type": "StandInTower", "data": {"asset": "TestTower12"}}]}]},
      {"name": "LevelManager", "components": [{"type": "LevelManager", "_mainDataSO": {"asset": "MainDataSO"},
        "_towerDataSOList": [{"asset": "TestTower11"}, {"asset": "TestTower12"}],
        "_levelList": [{"object": "Level0"}, {"object": "Level1"}]}]})";
  }
  void SetUp() override {
    gLevelEndOpens = 0;
    // Subscribed before the fixture sets up its scene, so an opening raised during that load is
    // counted too.
    EventManager::OnBuildSomthingOpenAction.Subscribe(&CountLevelEnd);
    EnemyFixture::SetUp();
  }
  void TearDown() override {
    EventManager::OnBuildSomthingOpenAction.Unsubscribe(&CountLevelEnd);
    // Upgrades write into the tower data itself, so a raised state would otherwise reach the next
    // test.
    tower11->towerState = 0;
    EnemyFixture::TearDown();
  }
  void Reload() {
    db.LoadScene(world, "DefenceTest");
    // The fixture's pointer is fetched again, as it may refer to the player from before the load.
    player = world.Find("Player");
    world.Advance(1);  // the respawn settles
  }
  // Looked up on each call instead of kept, so it stays right after a Reload.
  LevelManager* lm() { return world.Find("LevelManager")->GetComponent<LevelManager>(); }
  float FromPlayer(const char* path) {
    return glm::distance(world.Find("Player")->transform().position(), world.Find(path)->transform().position());
  }
};

TEST_F(LevelManagerTest, SavedLevelOneShowsItsObjectsAndStartsThePlayerThere) {
  Prefs::SetInt(SaveKeys::LevelTowerState(), 1);
  Reload();
  EXPECT_EQ(lm()->levelID, 1);
  EXPECT_EQ(lm()->_currentTowerData, tower12);
  EXPECT_FALSE(world.Find("Level0")->activeSelf());
  EXPECT_TRUE(world.Find("Level1")->activeSelf());
  EXPECT_LT(FromPlayer("Level1/Tower"), 1.0f);
}

TEST_F(LevelManagerTest, ASavedLevelOutOfRangeIsClamped) {
  // With two levels the valid range is 0 to 1, so 7 becomes 1 and -3 becomes 0.
  for (int saved : {7, -3}) {
    Prefs::SetInt(SaveKeys::LevelTowerState(), saved);
    Reload();
    EXPECT_EQ(lm()->levelID, saved > 0 ? 1 : 0) << saved;
  }
}

TEST_F(LevelManagerTest, ATransitionMovesPlayOnAndOneBeyondTheLastIsIgnored) {
  world.Advance(1);
  EXPECT_LT(FromPlayer("Level0/Tower"), 1.0f);
  // One listed enemy gives the transition something to clear; without it the empty-list check
  // below would prove nothing.
  ListNPC rec;
  rec.npcID = 42;
  tower11->_enemyListSO->AddToList(rec);

  EventManager::TowerTransitionAction(11);
  world.Advance(1);
  EXPECT_TRUE(tower11->_enemyListSO->enemyClassList.empty());
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerZoneDone(11), 0), 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::LevelTowerState(), 0), 1);
  EXPECT_EQ(lm()->levelID, 1);
  EXPECT_FALSE(world.Find("Level0")->activeSelf());
  EXPECT_TRUE(world.Find("Level1")->activeSelf());
  EXPECT_LT(FromPlayer("Level1/Tower"), 1.0f);  // the new level's start point

  EventManager::TowerTransitionAction(12);  // no level after this one
  world.Advance(1);
  EXPECT_EQ(lm()->levelID, 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::LevelTowerState(), 0), 1);
  // An ignored transition leaves no trace in the save either: tower 12 is not marked as done.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerZoneDone(12), 0), 0);
  EXPECT_TRUE(world.Find("Level1")->activeSelf());
}

// The level-end spot appears as soon as the current tower has taken its last state (no frame
// or timer in between), and at start when the saved state is already the last; never on the
// last level.
TEST_F(LevelManagerTest, TheLevelEndAppearsAtTheTowersLastState) {
  world.Advance(0.1);
  EXPECT_EQ(gLevelEndOpens, 0);
  // Two upgrades take the state from 0 to 1 to 2, and 2 is the last. The counts are read with no
  // Advance in between, so the opening has to happen inside the upgrade call.
  EventManager::TowerUpgradeAction(11);
  EXPECT_EQ(tower11->towerState, 1);
  EXPECT_EQ(gLevelEndOpens, 0);
  EventManager::TowerUpgradeAction(12);  // a tower of another level
  EXPECT_EQ(gLevelEndOpens, 0);
  EventManager::TowerUpgradeAction(11);
  EXPECT_EQ(tower11->towerState, 2);
  EXPECT_EQ(gLevelEndOpens, 1);

  // The data goes back to 0 while the save says 2, so an opening after the load can only come from
  // the saved state.
  tower11->towerState = 0;
  Prefs::SetInt(SaveKeys::TowerState(11), 2);
  gLevelEndOpens = 0;
  // Loaded directly because Reload advances a whole second, which would hide whether the spot
  // opens on the first frame.
  db.LoadScene(world, "DefenceTest");
  world.Advance(1.0 / 120);  // the first frame's starts
  EXPECT_EQ(gLevelEndOpens, 1);
  world.Advance(1);
  EXPECT_EQ(gLevelEndOpens, 1);

  gLevelEndOpens = 0;
  // Level 1 is the last level, so its finished tower must open nothing.
  Prefs::SetInt(SaveKeys::LevelTowerState(), 1);
  Prefs::SetInt(SaveKeys::TowerState(12), 2);
  Reload();
  EXPECT_EQ(gLevelEndOpens, 0);
}

// Paying the level-end spot finishes the level being played; other spots do not.
TEST_F(LevelManagerTest, PayingTheLevelEndMovesPlayOn) {
  world.Advance(1);
  // Neither the right spot with a second argument of 1 nor another spot with 0 ends the level; it
  // takes levelEndZone together with 0.
  EventManager::BuildSomthingAction(ObjectOpenCloseType::levelEndZone, 1);
  EventManager::BuildSomthingAction(ObjectOpenCloseType::bridge, 0);
  world.Advance(0.1);
  EXPECT_EQ(lm()->levelID, 0);
  EventManager::BuildSomthingAction(ObjectOpenCloseType::levelEndZone, 0);
  world.Advance(0.1);
  EXPECT_EQ(lm()->levelID, 1);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::TowerZoneDone(11), 0), 1);
  EXPECT_TRUE(world.Find("Level1")->activeSelf());
}

TEST(SceneIndexTest, PicksTheSavedIndexOrARandomLoadedOneAndCountsOn) {
  // Prefs are shared by the whole process, so they are wiped before and after this test, which
  // runs without the fixture.
  Prefs::DeleteAll();
  World w;
  auto* m = w.CreateObject("M")->AddComponent<Managers::LevelManager>();
  EXPECT_EQ(m->PickSceneIndex(1), 0);
  Prefs::SetInt(SaveKeys::Level(), 5);
  EXPECT_EQ(m->PickSceneIndex(1), 0);  // one loaded scene: index 0
  // The saved 5 lies outside 0 to 2, so the pick is random; twenty draws check its bounds, not its
  // spread.
  for (int i = 0; i < 20; ++i) {
    int k = m->PickSceneIndex(3);
    EXPECT_TRUE(k >= 0 && k < 3);
  }
  Prefs::SetInt(SaveKeys::Level(), 1);
  EXPECT_EQ(m->PickSceneIndex(3), 1);
  m->SaveSceneIndex();
  // The level counter goes from 1 to 2, while the UI counter, unset until now, goes from 0 to 1.
  EXPECT_EQ(Prefs::GetInt(SaveKeys::Level(), 0), 2);
  EXPECT_EQ(Prefs::GetInt(SaveKeys::LevelUI(), 0), 1);
  EXPECT_STREQ(m->TypeName(), "Managers.LevelManager");
  Prefs::DeleteAll();
}

TEST(MenuTest, BothPanelsStartHiddenAndSeekShowsOne) {
  World w;
  GameObject* tp = w.CreateObject("Tutorial");
  auto* t = tp->AddComponent<TutorialPanel>();
  GameObject* sp = w.CreateObject("Success");
  auto* s = sp->AddComponent<SuccessPanel>();
  GameObject* mo = w.CreateObject("Menu");
  // Kept inactive until both panels are assigned, so that MenuManager wakes with its references in
  // place and can hide them.
  mo->SetActive(false);
  auto* menu = mo->AddComponent<MenuManager>();
  menu->tutorialPanel.reset(t);
  menu->successPanel.reset(s);
  mo->SetActive(true);
  EXPECT_FALSE(tp->activeSelf());
  EXPECT_FALSE(sp->activeSelf());
  s->Seek();
  EXPECT_TRUE(sp->activeSelf());
}

}  // namespace
