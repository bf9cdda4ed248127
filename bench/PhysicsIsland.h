#pragma once
// The island of the physics benches: colliders at constant density (an island that grows, not a
// pile that gets denser), shared by the step, its floor and the sketch of a compact step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace tw::bench {

// Behaviour that hears reports, so that dispatch is part of the cost.
class Counter : public Behaviour {
 public:
  int64_t n = 0;
  // When set, every report heard is written down (the floor replays one step's list).
  static inline std::vector<std::pair<Counter*, Collider*>>* heard = nullptr;
  void OnTriggerEnter(Collider& other) override { Hear(other); }
  void OnTriggerStay(Collider& other) override { Hear(other); }
  void OnTriggerExit(Collider&) override { ++n; }

 private:
  void Hear(Collider& other) {
    ++n;
    if (heard) heard->emplace_back(this, &other);
  }
};

struct Island {
  std::unique_ptr<World> w = std::make_unique<World>(3);
  PhysicsWorld* physics = w->AddSystem<PhysicsWorld>();
  std::vector<GameObject*> walkers, arrows;
  float side = 0;

  // n colliders: 80 % static solids, 15 % trigger zones, 5 % moving bodies (kinematic walkers
  // and ballistic arrows), one collider per 4 square units, plus one ground box.
  explicit Island(int n) {
    side = std::sqrt(static_cast<float>(n) * 4.0f);
    Random& rng = w->random();
    auto place = [&](const char* name) {
      GameObject* g = w->CreateObject(name);
      g->transform().SetPosition({rng.Range(0.0f, side), rng.Range(0.0f, 2.0f), rng.Range(0.0f, side)});
      return g;
    };
    GameObject* ground = w->CreateObject("ground");
    ground->transform().SetPosition({side / 2, -0.5f, side / 2});
    ground->AddComponent<BoxCollider>()->size = {side, 1, side};
    for (int i = 1; i < n; ++i) {
      int kind = i % 20;
      if (kind < 16) {
        GameObject* g = place("rock");
        g->AddComponent<BoxCollider>()->size = {1, 1, 1};
      } else if (kind < 19) {
        GameObject* g = place("zone");
        auto* s = g->AddComponent<SphereCollider>();
        s->radius = 1.5f;
        s->isTrigger = true;
        g->AddComponent<Counter>();
      } else if (i % 40 == 19) {
        GameObject* g = place("walker");
        g->AddComponent<CapsuleCollider>()->isTrigger = true;
        g->AddComponent<RigidBody>()->isKinematic = true;
        g->AddComponent<Counter>();
        walkers.push_back(g);
      } else {
        GameObject* g = place("arrow");
        g->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.6f};
        auto* rb = g->AddComponent<RigidBody>();
        rb->useGravity = false;
        rb->velocity = {rng.Range(-40.0f, 40.0f), 0, rng.Range(-40.0f, 40.0f)};
        g->AddComponent<Counter>();
        arrows.push_back(g);
      }
    }
  }
  void Step() {
    Move();
    physics->FixedStep(*w, 0.02f);
  }
  void Move() {
    // Walkers stroll; whatever leaves the island comes back on the other side.
    for (GameObject* g : walkers) g->transform().Translate({0.03f, 0, 0.02f});
    for (auto* list : {&walkers, &arrows})
      for (GameObject* g : *list) {
        Vec3 p = g->transform().position();
        if (p.x > side || p.x < 0 || p.z > side || p.z < 0)
          g->transform().SetPosition({std::fmod(p.x + side, side), p.y, std::fmod(p.z + side, side)});
      }
  }
};

// The two sizes whose ratio the table reports, repeated so that their runs take turns.
inline void TwoIslands(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Repetitions(6)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

}  // namespace tw::bench
