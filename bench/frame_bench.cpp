#include <benchmark/benchmark.h>

#include "app/Session.h"

// One headless frame of MainScene with every installed system: the floor under the game's budget.
static void BM_HeadlessFrameMainScene(benchmark::State& state) {
  tw::app::Options o;
  char dir[] = "/tmp/timberwatch-bench-XXXXXX";
  o.saveDir = mkdtemp(dir);
  o.headless = true;
  tw::app::Session s(o);
  s.Start("MainScene");
  s.world().Advance(1.0);
  for (auto _ : state) s.world().Frame(1.0f / 120.0f);
  s.Shutdown();
}
BENCHMARK(BM_HeadlessFrameMainScene)->Unit(benchmark::kMicrosecond);

// An empty world: the cost of the frame loop itself.
static void BM_EmptyFrame(benchmark::State& state) {
  tw::World w;
  for (auto _ : state) w.Frame(1.0f / 120.0f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kNanosecond);
