#include <benchmark/benchmark.h>

#include <vector>

#include "app/Session.h"
#include "bench/BenchIsland.h"
#include "engine/content/Content.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavMesh.h"
#include "game/defence/NPCController.h"
#include "game/frame/EventManager.h"
#include "game/frame/NPCData.h"

// One headless frame of the shipped island with N enemies on it: most walk north across the
// island, a handful fight the player, and one arrow a frame strikes one of them (their health is
// high, so nobody dies and the count holds). The cost per enemy is the difference to the frame
// without enemies, divided by N.
static void BM_FrameWithEnemies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  tw::app::Session s(tw::bench::FreshHeadlessOptions());
  s.Start("MainScene");
  tw::World& w = s.world();
  w.Advance(0.5);
  tw::GameObject* player = w.FindWithTag("Player");
  tw::GameObject* target = w.CreateObject("BenchTarget");
  target->transform().SetPosition(tw::Vec3(38, 0.2f, 0));
  std::vector<tw::game::NPCController*> npcs;
  for (int i = 0; i < n; ++i) {
    // Eight near the player (they chase and fight), the rest in rows across the south half.
    tw::Vec3 at = i < 8 ? player->transform().position() + tw::Vec3(2 + (i % 4), 0, -3 + 2 * (i / 4))
                        : tw::Vec3(-38 + 3.0f * ((i - 8) % 10), 0.2f, -25 + 5.0f * ((i - 8) / 10));
    npcs.push_back(tw::bench::SpawnBenchEnemy(at, target->transform()));
  }
  w.Advance(1.0);
  auto* nav = w.GetSystem<tw::NavMeshSystem>();
  size_t k = 0;
  double crowd = 0;
  for (auto _ : state) {
    if (!npcs.empty()) tw::game::EventManager::TakeDamageNPCAction(npcs[k++ % npcs.size()]->_npcID, 1);
    w.Frame(1.0f / 120.0f);
    crowd += nav->lastCrowdStepSeconds();
  }
  state.counters["enemies"] = n;
  // The crowd's step on its worker, beside the frame.
  state.counters["crowd_us"] = crowd * 1e6 / static_cast<double>(state.iterations());
  s.Shutdown();
}
BENCHMARK(BM_FrameWithEnemies)->Arg(0)->Arg(60)->Arg(200)->Unit(benchmark::kMicrosecond);
