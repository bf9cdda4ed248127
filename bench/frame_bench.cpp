#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "app/Session.h"
#include "engine/content/Content.h"

namespace {

tw::app::Options BenchOptions(char* dir) {
  tw::app::Options o;
  o.saveDir = mkdtemp(dir);
  o.headless = true;
  return o;
}

}  // namespace

// One headless frame of MainScene with every installed system: the floor under the game's budget.
static void BM_HeadlessFrameMainScene(benchmark::State& state) {
  char dir[] = "/tmp/timberwatch-bench-XXXXXX";
  tw::app::Session s(BenchOptions(dir));
  s.Start("MainScene");
  s.world().Advance(1.0);
  for (auto _ : state) s.world().Frame(1.0f / 120.0f);
  s.Shutdown();
}
BENCHMARK(BM_HeadlessFrameMainScene)->Unit(benchmark::kMicrosecond);

// MainScene with N resource pieces lying idle (each two meshes, a trigger and its behaviour), out of
// everyone's reach: what an idle object costs the frame.
static void BM_FramePieces(benchmark::State& state) {
  char dir[] = "/tmp/timberwatch-bench-XXXXXX";
  tw::app::Session s(BenchOptions(dir));
  s.Start("MainScene");
  s.world().Advance(0.5);
  tw::TemplateRef piece = s.content().TemplateNamed("woodPiece");
  for (int i = 0; i < state.range(0); ++i) {
    tw::Vec3 at(-50.0f + static_cast<float>(i % 100), 30.0f, -50.0f + static_cast<float>(i / 100));
    tw::Instantiate(piece, at, tw::Quat(1, 0, 0, 0));
  }
  s.world().Advance(0.5);
  for (auto _ : state) s.world().Frame(1.0f / 120.0f);
  state.counters["objects"] = static_cast<double>(state.range(0));
  s.Shutdown();
}
BENCHMARK(BM_FramePieces)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

namespace {
struct Thing {
  virtual ~Thing() = default;
  virtual void Update() = 0;
};
struct Idle final : Thing {
  int64_t n = 0;
  void Update() override { ++n; }
};
}  // namespace

// The floor: a loop of virtual Update calls over N heap objects.
static void BM_BareVirtualLoop(benchmark::State& state) {
  std::vector<std::unique_ptr<Thing>> things;
  for (int i = 0; i < state.range(0); ++i) things.push_back(std::make_unique<Idle>());
  for (auto _ : state) {
    benchmark::DoNotOptimize(things.data());
    for (auto& t : things) t->Update();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareVirtualLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

// An empty world: the cost of the frame loop itself.
static void BM_EmptyFrame(benchmark::State& state) {
  tw::World w;
  for (auto _ : state) w.Frame(1.0f / 120.0f);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kNanosecond);
