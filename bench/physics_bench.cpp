// Physics step and query cost against the number of colliders, at constant density (an island
// that grows, not a pile that gets denser): the step should grow linearly.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "bench/PhysicsIsland.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace {

using namespace tw;
using bench::Counter;
using bench::Island;
using bench::TwoIslands;

void BM_PhysicsStep(benchmark::State& state) {
  Island island(static_cast<int>(state.range(0)));
  island.Step();
  // Pairs as a mean over the run (one step's count swings), and per moving collider: the work
  // the step has to do at each size (a small island's coast leaves its movers fewer neighbours).
  double pairs = 0, steps = 0;
  for (auto _ : state) {
    island.Step();
    pairs += static_cast<double>(island.physics->pairCount());
    ++steps;
  }
  state.counters["pairs"] = pairs / steps;
  state.counters["pairsPerMover"] = pairs / steps / static_cast<double>(island.walkers.size() + island.arrows.size());
}
BENCHMARK(BM_PhysicsStep)->Apply(TwoIslands);

// The same step with the core's own cache emptied before each one, outside the timing: both
// sizes then start from the same state. In the tight loop above the 1k island's working set stays
// in that cache between steps and the 10k island's (a few MB) does not, so the two rows together
// tell the step's own growth from the cost of its data outgrowing the cache.
void BM_PhysicsStepColdCache(benchmark::State& state) {
  Island island(static_cast<int>(state.range(0)));
  island.Step();
  std::vector<char> elsewhere(size_t{4} << 20, 1);  // several times a core's cache of 512 KB
  unsigned sum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < elsewhere.size(); i += 64) sum += static_cast<unsigned char>(++elsewhere[i]);
    state.ResumeTiming();
    island.Step();
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_PhysicsStepColdCache)->Apply(TwoIslands);

// The floor under the step: only the reads that any step reporting these pairs has to make. The
// island moves as in a step, each body is moved by its velocity, each moving collider's shape is
// brought up to date, and each behaviour that heard a report in one real step hears it again
// (checked enabled, then called). No broad phase, no pair bookkeeping: what this costs at each size
// is what the memory behind the reports costs.
void BM_PhysicsFloor(benchmark::State& state) {
  Island island(static_cast<int>(state.range(0)));
  island.Step();
  std::vector<std::pair<Counter*, Collider*>> reports;
  Counter::heard = &reports;
  island.Step();
  Counter::heard = nullptr;
  std::vector<std::pair<Transform*, RigidBody*>> bodies;
  std::vector<Collider*> shapes;
  for (auto* list : {&island.walkers, &island.arrows})
    for (GameObject* g : *list) {
      bodies.emplace_back(&g->transform(), g->GetComponent<RigidBody>());
      shapes.push_back(g->GetComponent<Collider>());
    }
  const float dt = 0.02f;
  float sum = 0;
  for (auto _ : state) {
    island.Move();
    for (auto [t, rb] : bodies)
      if (!rb->isKinematic) t->SetPosition(t->position() + rb->velocity * dt);
    for (Collider* c : shapes) sum += c->bounds().min.x;
    for (auto [listener, other] : reports)
      if (listener->isActiveAndEnabled()) listener->OnTriggerStay(*other);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["reports"] = static_cast<double>(reports.size());
}
BENCHMARK(BM_PhysicsFloor)->Apply(TwoIslands);

void BM_OverlapSphere(benchmark::State& state) {
  Island island(static_cast<int>(state.range(0)));
  // Created anew with the same seed, so each run asks for the same sequence of points. Drawing
  // them is part of the timed loop.
  Random rng(5);
  for (auto _ : state) {
    Vec3 at{rng.Range(0.0f, island.side), 1, rng.Range(0.0f, island.side)};
    // The island is not stepped in between, so this is the cost of queries against an unchanging
    // scene.
    benchmark::DoNotOptimize(island.physics->OverlapSphere(at, 2.0f, kAllLayers, QueryTriggers::Ignore));
  }
}
BENCHMARK(BM_OverlapSphere)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_MoverMove(benchmark::State& state) {
  Island island(static_cast<int>(state.range(0)));
  GameObject* p = island.w->CreateObject("player");
  p->transform().SetPosition({island.side / 2, 0, island.side / 2});
  auto* mover = p->AddComponent<CharacterMover>();
  float t = 0;
  for (auto _ : state) {
    t += 0.01f;
    // Moves 0.04 in a direction that turns by 0.01 rad each time. Unhindered, that is a circle of
    // radius 4 closed after about 628 moves, so the mover stays near the middle for any number of
    // iterations.
    mover->Move({0.04f * std::cos(t), -0.001f, 0.04f * std::sin(t)});
  }
}
BENCHMARK(BM_MoverMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
