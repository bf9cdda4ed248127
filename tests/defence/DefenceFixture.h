/*
 * Runs tests against a World that is rebuilt for each launch, while the content database is loaded
 * once per suite and shared by its tests, so a test that edits a shipped asset must put it back.
 * Saved values link one launch to the next: a test writes Prefs, calls Launch, builds its objects
 * and then advances the world. Objects with settings are built inactive, filled in and switched
 * on. Tower and enemy stats belong to the fixture, not the world, so the components' raw pointers
 * to them stay valid until the world is gone.
 */
#pragma once
// A small world for the arrow and tower tests: the shipped content, a registry, the wallet, a
// stand-in player body, a stand-in carrier helper and enemies that only take arrows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/core/EventStats.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/Game.h"
#include "game/defence/NPCController.h"
#include "game/defence/NPCHealthManager.h"
#include "game/frame/ArcherDataSO.h"
#include "game/frame/BackPackDataSO.h"
#include "game/frame/CollectData.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/IHelperActions.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/NPCData.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/StorageUpgradeDataSO.h"
#include "game/frame/Subscriptions.h"
#include "game/frame/TowerDataSO.h"
#include "game/gathering/CoinAddManager.h"

namespace tw::game::testing_defence {

// A carrier helper as the stations see it: a pack and the calls they make.
class StandInHelper : public Behaviour, public IHelperActions {
  // Holds its pack by value, so each helper has its own load and a test can refill it in mid-run
  // through `pack`.
  TW_COMPONENT(StandInHelper)
 public:
  StorageUpgradeDataSO pack;
  int dropped = 0;
  int sentAway = 0;
  // The interface method is const but hands out a mutable pointer, hence the cast; callers work on
  // this very pack, not on a copy.
  StorageUpgradeDataSO* storageUpgradeDataSO() const override { return const_cast<StorageUpgradeDataSO*>(&pack); }
  void DropMoneyAction() override { ++dropped; }
  // Takes from the first entry of the type and stops there. A type the pack lacks is ignored, and
  // nothing holds the count at zero: dropping 3 from 2 leaves -1.
  void MoneyDropAction(StoneType type, int value) override {
    for (auto& s : pack.towerStorageDataList)
      if (s.coinType == type) {
        s.currentPackCount -= value;
        return;
      }
  }
  void MoveToTakeCoin() override { ++sentAway; }
  // Returns 0 both for an entry that has run out and for a type the pack has no entry for.
  int Holds(StoneType type) const {
    for (auto& s : pack.towerStorageDataList)
      if (s.coinType == type) return s.currentPackCount;
    return 0;
  }
};

// Counts the arrow hits an enemy takes (its health manager takes the damage).
class TestTarget : public Behaviour {
  // Needs an NPCController on the same object, because the hit filter reads its id without a null
  // check.
  TW_COMPONENT(TestTarget)
 public:
  int hits = 0;
  void OnEnable() override { subs_.Add<&TestTarget::TakeDamageNPCAction>(EventManager::OnTakeDamageNPCAction, this); }
  void OnDisable() override { subs_.Clear(); }
  // The event is shared by all enemies, so each target hears every hit and counts just those that
  // carry its own id.
  void TakeDamageNPCAction(int npcID, float) {
    if (npcID == GetComponent<NPCController>()->_npcID) ++hits;
  }

 private:
  Subscriptions subs_;
};

inline int64_t Raises(const char* name) { return EventStats::Get(name); }

class DefenceTest : public testing::Test {
 protected:
  // Loading the shipped data once per suite saves time, but changes made to its assets outlive a
  // single test.
  static void SetUpTestSuite() {
    db_ = new ContentDB(std::string(TW_SOURCE_DIR) + "/data");
    db_->Load();
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override {
    // The save is cleared before the launch, since the wallet reads its counts from it on waking.
    Prefs::DeleteAll();
    Launch();
  }
  // The world must go first. Members are destroyed in reverse order of declaration, so without
  // this reset `enemyStats_` and `towers_` would die while components still point at them.
  void TearDown() override { world_.reset(); }

  // A fresh run on the same save: the wallet reads the carried counts back from it.
  void Launch() {
    // Destroys the old world before the new one is built; assigning alone would construct the
    // second while the first was still alive.
    world_.reset();
    world_ = std::make_unique<World>();
    InstallGameSystems(*world_);
    world_->AddSystem<PhysicsWorld>();
    world_->AddSystem<AnimatorSystem>();
    world_->AddSystem<TweenSystem>();
    auto* share = world_->CreateObject("SOShare")->AddComponent<SOShare>();
    share->generalUpgradeDataSO = upgrades();
    share->mainStoneData = stones();
    share->mainCollectData = carried();
    share->mainbackPackDataSO = pack();
    share->mainDataSO = db_->Get<MainDataSO>("MainDataSO");
    GameObject* wallet = world_->CreateObject("Wallet");
    // Switched off while the component is added, so that the pack data is set before the wallet
    // wakes.
    wallet->SetActive(false);
    wallet->AddComponent<CoinAddManager>()->_mainBackPackDataSO = pack();
    wallet->SetActive(true);
    // The old body died with its world; clearing the pointer makes Player() build a new one.
    // `towers_` is kept, so tower data from an earlier launch stays valid.
    player_ = nullptr;
  }

  static GeneralUpgradeDataso* upgrades() { return db_->Get<GeneralUpgradeDataso>("GeneralUpgradeDataso"); }
  static StoneData* stones() { return db_->Get<StoneData>("StoneData"); }
  static CollectData* carried() { return db_->Get<CollectData>("CollectData"); }
  static BackPackDataSO* pack() { return db_->Get<BackPackDataSO>("BackPackDataSO"); }
  static MainDataSO* mainData() { return db_->Get<MainDataSO>("MainDataSO"); }
  // Reads the live count in the shared asset, whereas Carry writes the save. A Carry therefore
  // shows up here after the next Launch.
  static int Holds(StoneType t) { return carried()->CoinCountReturner(t)->coinCount; }
  static void Carry(StoneType t, int n) { Prefs::SetInt(SaveKeys::Coin(t), n); }

  // An object built switched off, so its fields are set before it wakes; call Wake() after.
  GameObject* Dormant(const std::string& name, Vec3 at, Transform* parent = nullptr) {
    GameObject* g = world_->CreateObject(name, parent);
    g->SetActive(false);
    g->transform().SetPosition(at);
    return g;
  }
  // The collider is added and sized before T, so it is already in place when T arrives. The result
  // is T, not the collider.
  template <class T> T* Box(GameObject* g, Vec3 size, bool trigger = true) {
    auto* c = g->AddComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return g->AddComponent<T>();
  }

  // One body per launch: a second call moves the same player, which is how a test walks it from
  // one zone to another.
  GameObject* Player(Vec3 at) {
    if (!player_) {
      player_ = world_->CreateObject("Player");
      player_->tag = "Player";
      player_->AddComponent<CharacterMover>();
    }
    player_->transform().SetPosition(at);
    return player_;
  }

  // Makes a new helper on each call. Pack entries keep the order of `carries`, so tests may
  // address them by index; if a type is listed twice, the second entry is out of reach of Holds
  // and MoneyDropAction.
  StandInHelper* Helper(Vec3 at, std::vector<std::pair<StoneType, int>> carries) {
    GameObject* g = world_->CreateObject("Helper");
    g->tag = "Helper";
    g->AddComponent<CharacterMover>();
    auto* h = g->AddComponent<StandInHelper>();
    for (auto [t, n] : carries) {
      TowerStorageData s;
      s.coinType = t;
      s.currentPackCount = n;
      h->pack.towerStorageDataList.push_back(s);
    }
    g->transform().SetPosition(at);
    return h;
  }

  // An enemy with 100 health that stands where it is put (no navigation: it does not walk).
  GameObject* Enemy(Vec3 at) {
    GameObject* g = Dormant("Enemy", at);
    g->tag = "OutNPC";
    auto* body = g->AddComponent<RigidBody>();
    body->useGravity = false;
    auto* c = g->AddComponent<SphereCollider>();
    // With its centre 1 above the origin, the sphere covers heights 0.4 to 1.6.
    c->radius = 0.6f;
    c->center = Vec3(0, 1, 0);
    // All enemies of a test share this one stats object, so changing it changes it for each of
    // them.
    g->AddComponent<NPCController>()->_npcDataSO = &enemyStats_;
    g->AddComponent<NPCHealthManager>();
    g->AddComponent<TestTarget>();
    g->SetActive(true);
    return g;
  }

  // A tower's data with its own archer stats, enemy list and enemy stats.
  struct TowerAssets {
    // Kept in one block because the tower points at the other three; they must live and die
    // together.
    TowerDataSO tower;
    ArcherDataSO archers;
    EnemyListSO enemies;
    NPCData npcs;
  };
  // Each call makes a separate set, even for an id used before, so a relaunch starts with
  // untouched tower data. Stats grow with the state: state 0 has range 10, health 100 and damage
  // 20, state 1 has 11, 150 and 25.
  TowerDataSO* TowerData(int id, int states, int startArrows = 40, int places = 3) {
    auto a = std::make_unique<TowerAssets>();
    a->tower.towerID = id;
    a->tower.mainTowerStartArrowCount = startArrows;
    a->tower.mainTowerCurrentArrowCount = startArrows;
    a->tower.towerMember = places;
    a->tower._memberArcherDataSO = &a->archers;
    a->tower._enemyListSO = &a->enemies;
    a->tower._npcDataSO = &a->npcs;
    a->archers.arrow = db_->TemplateNamed("Arrow");
    for (int s = 0; s < states; ++s) {
      TowerStates row;
      row.towerRange = 10 + s;
      row.towerPosition = Vec3(0, s, 0);
      row.towerMaxHealth = 100 + 50 * s;
      row.archerAttackSpeed = 1 + 0.1f * s;
      row.archerDamageValue = 20 + 5 * s;
      row.upAddArrowValue = 10 * s;
      row.downAddArrowValue = 5 + s;
      row.npcStats.npcSpawnSpeed = 5;
      a->tower.towerStatesList.push_back(row);
    }
    // The vector holds pointers, so its growth does not move the assets and TowerData results
    // returned earlier stay valid.
    towers_.push_back(std::move(a));
    return &towers_.back()->tower;
  }

  static inline ContentDB* db_ = nullptr;
  std::unique_ptr<World> world_;
  GameObject* player_ = nullptr;
  std::vector<std::unique_ptr<TowerAssets>> towers_;
  NPCData enemyStats_ = [] {
    NPCData d;
    d.healthValue = 100;
    return d;
  }();
};

}  // namespace tw::game::testing_defence
