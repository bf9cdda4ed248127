/*
 * Times TweenSystem::Update called directly, without the rest of a world frame.
 */
#include <benchmark/benchmark.h>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

using namespace tw;

// One tween-system tick with 1,000 move tweens running (looping so they never run out).
static void BM_TweenUpdate1000Moves(benchmark::State& state) {
  World w(1);
  auto* sys = w.AddSystem<TweenSystem>();
  for (int i = 0; i < 1000; ++i) {
    Transform* t = w.CreateObject("piece")->transformPtr();
    // Durations run from 0.5 s at i = 0 to 1.499 s at i = 999, so the tweens do not all turn round
    // on the same tick.
    Tweens::Move(t, Vec3(static_cast<float>(i), 2, -static_cast<float>(i)), 0.5f + 0.001f * static_cast<float>(i))
        .SetEase(Ease::OutQuad)
        .SetLoops(-1, LoopType::Yoyo);
  }
  // Set by hand because no World::Frame runs here.
  Time::unscaledDeltaTime = 1 / 120.0f;
  for (auto _ : state) sys->Update(w, 1 / 120.0f);
  state.counters["tweens"] = static_cast<double>(sys->activeCount());
}
BENCHMARK(BM_TweenUpdate1000Moves);
