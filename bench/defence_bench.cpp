/*
 * Times the towers' archers in two ways: as whole frames of a staged battle, and as single shots
 * driven by hand. Both build a Battle first, outside the timed loop, which sets up a fresh world
 * with three manned towers. The content database and the enemies' data are shared by all battles
 * in the process, so a Battle resets the prefs and the tower data it relies on. The frame
 * benchmark lets the world run by itself; the shot benchmark fills one tower's enemy list and
 * calls the archer directly, without advancing the world.
 */
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/Game.h"
#include "game/defence/ArcherController.h"
#include "game/defence/Arrow.h"
#include "game/defence/NPCController.h"
#include "game/defence/NPCHealthManager.h"
#include "game/defence/TowerController.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/NPCData.h"
#include "game/frame/TowerDataSO.h"

using namespace tw;
using namespace tw::game;

namespace {

ContentDB& Content() {
  // Loaded on first use and deliberately not deleted, so the data objects handed out stay valid
  // for every later battle.
  static ContentDB* db = [] {
    auto* d = new ContentDB(std::string(TW_SOURCE_DIR) + "/data");
    d->Load();
    return d;
  }();
  return *db;
}

// Enemies that never die.
NPCData& Sturdy() {
  // Static because the enemies' controllers keep its address; one object serves them all.
  static NPCData d = [] {
    NPCData n;
    n.healthValue = 1e9f;
    return n;
  }();
  return d;
}

// The three towers of the home island with every archer on duty, their stocks never running
// out, and `enemies` enemies that never die standing in their fire zones.
struct Battle {
  std::unique_ptr<World> world;
  std::vector<TowerDataSO*> towers;
  explicit Battle(int enemies) {
    ContentDB& db = Content();
    // Saved values from an earlier battle would otherwise carry over into this one.
    Prefs::DeleteAll();
    world = std::make_unique<World>();
    InstallGameSystems(*world);
    world->AddSystem<PhysicsWorld>();
    world->AddSystem<AnimatorSystem>();
    world->AddSystem<TweenSystem>();
    const Vec3 at[3] = {{26, 0.2f, 0}, {30, 0.2f, 15}, {30, 0.2f, -15}};
    for (int t = 0; t < 3; ++t) {
      // The names run from TowerDataSO11 to TowerDataSO13. These objects belong to the shared
      // database, so what is written to them here outlasts this battle.
      TowerDataSO* d = db.Get<TowerDataSO>("TowerDataSO" + std::to_string(11 + t));
      d->towerMember = 3;
      Prefs::SetInt("TowerMemeber" + std::to_string(d->towerID), 3);
      Prefs::SetInt("TowerArrowCount" + std::to_string(d->towerID), 1000000000);
      d->mainTowerCurrentArrowCount = 1000000000;
      // The list also lives in the shared data and may still hold enemies of an earlier battle
      // whose world is gone.
      d->_enemyListSO->enemyClassList.clear();
      towers.push_back(d);
      GameObject* g = world->CreateObject("Tower");
      // Stays inactive until the controller has its data, indicator and archers, and is then
      // switched on as a whole.
      g->SetActive(false);
      g->transform().SetPosition(at[t]);
      auto* tc = g->AddComponent<TowerController>();
      tc->_mainTowerDataSO = d;
      tc->_indicator = db.TemplateNamed("TowerFireZone");
      for (int a = 0; a < 3; ++a) {
        // The three archers stand 4.4 above the tower's position, in a row at z offsets -1, 0 and
        // 1.
        GameObject* archer = Instantiate(db.TemplateNamed("Archer"), at[t] + Vec3(0, 4.4f, a - 1.0f), Quat(1, 0, 0, 0),
                                         g->transformPtr());
        archer->SetActive(false);
        tc->_towerMember.emplace_back(archer->GetComponent<ArcherController>());
      }
      g->SetActive(true);
    }
    for (int e = 0; e < enemies; ++e) {
      // Enemies are dealt to the towers in turn: 60 of them give 20 to each.
      int t = e % 3;
      float ang = 0.37f * e;
      // A ring of radius 6 around the tower; the -0.2 brings the enemies from the tower's height
      // down to y = 0.
      Vec3 p = at[t] + Vec3(6 * std::cos(ang), -0.2f, 6 * std::sin(ang));
      GameObject* g = world->CreateObject("Enemy");
      g->SetActive(false);
      g->tag = "OutNPC";
      g->transform().SetPosition(p);
      // There is no ground collider in this world, so gravity would let the enemies drop out of
      // the zones.
      g->AddComponent<RigidBody>()->useGravity = false;
      auto* c = g->AddComponent<SphereCollider>();
      c->radius = 0.6f;
      c->center = Vec3(0, 1, 0);
      g->AddComponent<NPCController>()->_npcDataSO = &Sturdy();
      g->AddComponent<NPCHealthManager>();
      g->SetActive(true);
    }
    world->Advance(2.0);  // zones grown, enemies listed, archers shooting
  }
};

}  // namespace

// One frame of three towers of archers shooting at 60 enemies: targets, turns, shots, arrows in
// flight and their hits.
static void BM_TowersShooting(benchmark::State& state) {
  Battle b(static_cast<int>(state.range(0)));
  for (auto _ : state) b.world->Frame(1.0f / 120.0f);
  // Taken after the loop to show that the battle was still going on: how many enemies were listed
  // and how many arrows existed at the end.
  size_t listed = 0;
  for (auto* d : b.towers) listed += d->_enemyListSO->enemyClassList.size();
  state.counters["listed"] = static_cast<double>(listed);
  state.counters["arrows"] = static_cast<double>(b.world->FindObjectsOfType<Arrow>().size());
}
BENCHMARK(BM_TowersShooting)->Arg(60)->Unit(benchmark::kMicrosecond);

// One shot, the choice of its target included, with N enemies on the tower's list.
static void BM_ArcherShot(benchmark::State& state) {
  // No enemies of its own, so the list holds exactly the N added below.
  Battle b(0);
  TowerDataSO* d = b.towers[0];
  ArcherController* archer = nullptr;
  // Every archer with this tower's list matches and the last one found is kept; any of them would
  // do.
  for (ArcherController* a : b.world->FindObjectsOfType<ArcherController>())
    if (a->_enemyListSO == d->_enemyListSO) archer = a;
  const int n = static_cast<int>(state.range(0));
  std::vector<GameObject*> enemies;
  for (int e = 0; e < n; ++e) {
    GameObject* g = b.world->CreateObject("Enemy");
    // A ring of radius 8 around the first tower at x = 26. Steps of 0.1 rad take 240 enemies
    // almost four times round it.
    g->transform().SetPosition(Vec3(26 + 8 * std::cos(0.1f * e), 0, 8 * std::sin(0.1f * e)));
    auto* npc = g->AddComponent<NPCController>();
    npc->_npcDataSO = &Sturdy();
    g->AddComponent<NPCHealthManager>();
    d->_enemyListSO->AddToList(ListNPC{ObjectRef<NPCController>(npc), npc->_npcID, false});
  }
  int shots = 0;
  for (auto _ : state) {
    // Without dropping the target and clearing the marks, later iterations could skip the choice
    // that is to be measured. Clearing walks the whole list and is part of the timed work.
    archer->_currentTarget.reset();
    for (ListNPC& r : d->_enemyListSO->enemyClassList) r.isMarked = false;
    archer->Update();
    archer->ShootTheTarget();
    // No frames run here, so arrows would pile up without end. They are removed every 256 shots
    // with the clock stopped.
    if (++shots % 256 == 0) {
      state.PauseTiming();
      for (Arrow* a : b.world->FindObjectsOfType<Arrow>()) b.world->DestroyImmediate(a->gameObject());
      state.ResumeTiming();
    }
  }
  state.SetComplexityN(n);
}
// The range yields 15, 16, 32, 64, 128 and 240: both ends and the powers of two between them. The
// summary table uses only the two ends.
BENCHMARK(BM_ArcherShot)->RangeMultiplier(2)->Range(15, 240)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
