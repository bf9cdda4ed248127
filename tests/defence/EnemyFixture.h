/*
 * Builds a whole scene from JSON for each test and loads it through the real content database,
 * with two extra towers added as assets. SetUp first clears the static stores, then adds the
 * assets, finishes them, fetches the towers and only then loads the scene. A derived test puts its
 * own objects in through SceneObjects. Spawn and EnterZone then do by hand what a spawner and a
 * fire zone would do, and KeepLists answers the removal event for both towers. World and database
 * belong to the single test, so changes to assets do not leak into the next one.
 */
#pragma once
// A flat walkable test island with the shipped player and enemy templates and two small towers'
// data (ids 11 and 12) of our own. The towers' list keeping is played by a stand-in that does what
// the tower does with RemoveFromListAction.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/audio/Haptics.h"
#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/nav/NavMesh.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/defence/NPCController.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/NPCData.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game::fixtures {

// Globals, because the handler below is a plain function with no fixture to ask. They are null
// outside a test.
inline EnemyListSO* gListOf11 = nullptr;
inline EnemyListSO* gListOf12 = nullptr;
// The event carries only the enemy's id and not its tower, so both lists are asked to drop it.
inline void KeepLists(int npcID) {
  if (gListOf11) gListOf11->RemoveTheNPCFromList(npcID);
  if (gListOf12) gListOf12->RemoveTheNPCFromList(npcID);
}

class EnemyFixture : public ::testing::Test {
 protected:
  World world{11};
  ContentDB db{std::string(TW_SOURCE_DIR) + "/data"};
  TowerDataSO* tower11 = nullptr;
  TowerDataSO* tower12 = nullptr;
  GameObject* player = nullptr;

  // The suffix ties a tower to its own list and enemy data: "11" gives TestList11 and TestNPC11.
  // Both towers share TestArcher. The three states have ranges 6, 7 and 8.
  static std::string TowerJson(int id, const std::string& suffix) {
    return R"({"type": "TowerDataSO", "towerID": )" + std::to_string(id) + R"(, "mainTowerStartArrowCount": 40,
      "_enemyListSO": {"asset": "TestList)" + suffix + R"("}, "_npcDataSO": {"asset": "TestNPC)" + suffix + R"("},
      "_memberArcherDataSO": {"asset": "TestArcher"},
      "towerStatesList": [
        {"towerRange": 6, "towerMaxHealth": 50, "archerAttackSpeed": 1, "npcStats": {"npcMaxHealthValue": 10, "npcDamageValue": 3,
          "npcSpawnSpeed": 1, "npcSafeZoneCount": 2, "npcWalkSpeed": 3}},
        {"towerRange": 7, "towerMaxHealth": 80, "archerAttackSpeed": 1, "npcStats": {"npcMaxHealthValue": 20, "npcDamageValue": 5,
          "npcSpawnSpeed": 1, "npcSafeZoneCount": 2, "npcWalkSpeed": 3}},
        {"towerRange": 8, "towerMaxHealth": 90, "archerAttackSpeed": 1, "npcStats": {"npcMaxHealthValue": 30, "npcDamageValue": 6,
          "npcSpawnSpeed": 1, "npcSafeZoneCount": 2, "npcWalkSpeed": 3}}]})";
  }

  // Extra scene objects as JSON, separated by commas but with none at the start or end, since
  // SetUp adds the joining comma. Empty text adds nothing.
  virtual std::string SceneObjects() const { return ""; }

  void SetUp() override {
    // Prefs, input and event counts are static and outlive a test, so they are cleared before
    // anything in the new world can read or raise them.
    Prefs::DeleteAll();
    Input::Reset();
    EventStats::Reset();
    world.AddSystem<InputSystem>();
    world.AddSystem<PhysicsWorld>();
    world.AddSystem<AnimatorSystem>();
    world.AddSystem<TweenSystem>();
    world.AddSystem<AudioSystem>();
    world.AddSystem<HapticsSystem>();
    world.AddSystem<NavMeshSystem>();
    db.Load();
    for (const char* s : {"11", "12"}) {
      db.AddAsset(std::string("TestList") + s, Json::parse(R"({"type": "EnemyListSO"})"));
      db.AddAsset(std::string("TestNPC") + s, Json::parse(R"({"type": "NPCData"})"));
    }
    db.AddAsset("TestArcher", Json::parse(R"({"type": "ArcherDataSO"})"));
    db.AddAsset("TestTower11", Json::parse(TowerJson(11, "11")));
    db.AddAsset("TestTower12", Json::parse(TowerJson(12, "12")));
    // All test assets are in by now; the towers are fetched after this because the lists used
    // below come from their asset references.
    db.FinishAssets();
    tower11 = db.Get<TowerDataSO>("TestTower11");
    tower12 = db.Get<TowerDataSO>("TestTower12");
    gListOf11 = tower11->_enemyListSO;
    gListOf12 = tower12->_enemyListSO;
    EventManager::OnRemoveFromListAction.Subscribe(&KeepLists);
    // The ground box is 2 high and centred at -1, so its top lies at height 0, and it reaches from
    // -60 to 60 both ways. The player starts in a corner, about 56 from the origin, out of the way
    // of enemies placed there.
    std::string objects = R"({"objects": [
      {"name": "Ground", "components": [{"type": "BoxCollider", "size": [120, 2, 120], "center": [0, -1, 0]},
                                        {"type": "NavSurface", "size": [120, 2, 120], "center": [0, -1, 0]}]},
      {"name": "SOShare", "components": [{"type": "SOShare",
        "generalUpgradeDataSO": {"asset": "GeneralUpgradeDataso"}, "mainDataSO": {"asset": "MainDataSO"},
        "mainInputSO": {"asset": "InputData"}, "mainStoneData": {"asset": "StoneData"},
        "mainCollectData": {"asset": "CollectData"}, "weaponDataSO": {"asset": "WeaponDataSO"},
        "mainbackPackDataSO": {"asset": "BackPackDataSO"}, "exchangeLevelDataSO": {"asset": "ExchangeLevelData"}}]},
      {"template": "Player", "name": "Player", "position": [-40, 0, -40]})";
    std::string extra = SceneObjects();
    if (!extra.empty()) objects += ",\n" + extra;
    objects += "]}";
    db.AddScene("DefenceTest", Json::parse(objects), "scenes/DefenceTest.json");
    db.LoadScene(world, "DefenceTest");
    player = world.Find("Player");
    // Lets the loaded objects run their first frames before the test body touches them.
    world.Advance(0.1);
  }
  void TearDown() override {
    // World and database are destroyed after TearDown, the database first. Enemies that go with
    // the world must find no handler and no pointer to a freed list.
    EventManager::OnRemoveFromListAction.Unsubscribe(&KeepLists);
    gListOf11 = gListOf12 = nullptr;
    Input::Reset();
  }

  // Counts from the reset in SetUp, so it includes what the scene raised while loading.
  int64_t Raised(const char* name) const { return EventStats::Get(name); }

  // One enemy of the shipped template, as a spawner makes it.
  NPCController* Spawn(TowerDataSO* tower, Vec3 at, Transform* target) {
    GameObject* g = Instantiate(db.TemplateNamed("Enemy"), at, Quat(1, 0, 0, 0));
    auto* c = g->GetComponent<NPCController>();
    // These fields are filled after Instantiate returns, so they are in place before the next
    // Advance but not while the object is being made.
    c->_npcDataSO = tower->_npcDataSO;
    c->targetTowerID = tower->towerID;
    c->_targetTower.reset(target);
    c->_player.reset(player ? player->transformPtr() : nullptr);
    return c;
  }
  // What the fire zone does when an enemy walks in.
  static void EnterZone(TowerDataSO* tower, NPCController* c) {
    // The record copies the id at this moment, and KeepLists later removes by id, so call this
    // only once the enemy has its final id.
    c->gameObject()->tag = "NPC";
    c->_towerZone = true;
    ListNPC rec;
    rec.npController.reset(c);
    rec.npcID = c->_npcID;
    tower->_enemyListSO->AddToList(rec);
  }
  int Enemies() const { return static_cast<int>(world.FindObjectsOfType<NPCController>().size()); }
};

}  // namespace tw::game::fixtures
