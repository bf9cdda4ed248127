// One frame of the navigation crowd: 200 agents walking back and forth across an island with rocks.
// Timed is what the frame's main thread pays (applying the last step, starting the next); the step
// itself runs on the crowd's worker beside the rest of the frame, which at 120 fps is far longer,
// so between timed frames the bench waits for it. Its own time is `worker_us`.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMesh.h"

using namespace tw;

// range(1): 1 = every path crosses the island's middle (a jam of 200), 0 = all walk the same way.
static void BM_CrowdStep(benchmark::State& state) {
  const int agents = static_cast<int>(state.range(0));
  const bool crossing = state.range(1) != 0;
  World world(7);
  auto* nav = world.AddSystem<NavMeshSystem>();
  GameObject* ground = world.CreateObject("Ground");
  ground->transform().SetPosition(Vec3(0, -0.5f, 0));
  ground->AddComponent<NavSurface>()->size = Vec3(80, 1, 80);
  for (int i = 0; i < 12; ++i) {
    GameObject* rock = world.CreateObject("Rock");
    rock->transform().SetPosition(Vec3(-25.0f + 10.0f * (i % 6), 1, i < 6 ? -8.0f : 8.0f));
    auto* o = rock->AddComponent<NavObstacle>();
    o->shape = i % 2 ? NavObstacleShape::cylinder : NavObstacleShape::box;
    o->size = Vec3(3, 2, 3);
    o->radius = 1.5f;
  }
  std::vector<NavAgent*> list;
  std::vector<Vec3> ends[2];
  // Spread over the west half in a loose grid (about 2 m apart), each heading east: to the mirrored
  // place (paths cross in the middle among the rocks) or straight across.
  for (int i = 0; i < agents; ++i) {
    float x = -34.0f + 2.0f * static_cast<float>(i % 10);
    float z = -34.0f + 68.0f * static_cast<float>(i / 10) / static_cast<float>((agents + 9) / 10);
    GameObject* g = world.CreateObject("Agent");
    g->transform().SetPosition(Vec3(x, 0, z));
    list.push_back(g->AddComponent<NavAgent>());
    ends[0].push_back(Vec3(x, 0, z));
    ends[1].push_back(crossing ? Vec3(-x, 0, -z) : Vec3(x + 40, 0, z));
  }
  std::vector<int> leg(agents, 1);
  for (int i = 0; i < agents; ++i) list[i]->SetDestination(ends[1][i]);
  world.Advance(1.0);  // under way, spread out

  const float dt = 1.0f / 120.0f;
  int64_t frames = 0;
  double worker = 0;
  for (auto _ : state) {
    Time::deltaTime = dt;
    Time::unscaledTime += dt;
    auto t0 = std::chrono::steady_clock::now();
    nav->Update(world, dt);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    nav->WaitForCrowd();
    worker += nav->lastCrowdStepSeconds();
    if (++frames % 60 == 0)
      for (int i = 0; i < agents; ++i)
        if (list[i]->remainingDistance() < 1.0f) {
          leg[i] ^= 1;
          list[i]->SetDestination(ends[leg[i]][i]);
        }
  }
  state.counters["agents"] = static_cast<double>(nav->crowdAgentCount());
  state.counters["worker_us"] = worker * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdStep)->Args({200, 0})->Args({200, 1})->UseManualTime()->Unit(benchmark::kMicrosecond);
