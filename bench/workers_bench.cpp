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
#include "game/workers/FarmerBotController.h"
#include "game/workers/HelperControler.h"

// One headless frame of the shipped island with 60 enemies walking it, with and without 12 farmer
// bots and 6 carriers at work: the wood and stone farms and the helper post are built, and copies
// of them make up the numbers. The workers' share is the difference of the two.
static void BM_FrameWithWorkers(benchmark::State& state) {
  const bool workers = state.range(0) != 0;
  tw::app::Session s(tw::bench::FreshHeadlessOptions());
  s.Start("MainScene");
  tw::World& w = s.world();
  w.Advance(0.5);
  tw::GameObject* target = w.CreateObject("BenchTarget");
  target->transform().SetPosition(tw::Vec3(38, 0.2f, 0));
  for (int i = 0; i < 60; ++i) {
    tw::Vec3 at(-38 + 3.0f * (i % 10), 0.2f, -25 + 5.0f * (i / 10));
    tw::bench::SpawnBenchEnemy(at, target->transform());
  }
  if (workers) {
    using tw::game::ObjectOpenCloseType;
    for (auto type : {ObjectOpenCloseType::storage, ObjectOpenCloseType::farmerWood, ObjectOpenCloseType::farmerStone,
                      ObjectOpenCloseType::helper})
      tw::game::EventManager::OpenAreaAction(type);
    w.Advance(0.2);
    // Each farm has 3 bots and the post 2 carriers: one more farm of each kind and two more posts.
    for (const char* copy : {"Workers/WoodFarm", "Workers/StoneFarm", "Workers/HelperPost", "Workers/HelperPost"})
      if (tw::GameObject* original = w.Find(copy))
        tw::Instantiate(original, original->transform().position() + tw::Vec3(3, 0, 0), tw::Quat(1, 0, 0, 0));
  }
  w.Advance(3.0);
  auto* nav = w.GetSystem<tw::NavMeshSystem>();
  double crowd = 0;
  for (auto _ : state) {
    w.Frame(1.0f / 120.0f);
    crowd += nav->lastCrowdStepSeconds();
  }
  // The crowd's step on its worker, beside the frame.
  state.counters["crowd_us"] = crowd * 1e6 / static_cast<double>(state.iterations());
  state.counters["bots"] = static_cast<double>(w.FindObjectsOfType<tw::game::FarmerBotController>().size());
  state.counters["carriers"] = static_cast<double>(w.FindObjectsOfType<tw::game::HelperControler>().size());
  s.Shutdown();
}
BENCHMARK(BM_FrameWithWorkers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
