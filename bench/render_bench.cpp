// Render submission of MainScene: CPU time per frame and draw calls, with extra primitives to
// show how the cost grows. Runs on an offscreen GL context (Mesa), so GPU time is CPU time too.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/components/MeshRenderer.h"
#include "engine/render/components/OcclusionFader.h"

namespace {

struct RenderFixture {
  std::unique_ptr<tw::Window> window;
  tw::Renderer renderer;
  std::string error;
  bool ok = false;
  RenderFixture() {
    tw::WindowOptions wo;
    wo.hidden = true;
    const char* env = std::getenv("SDL_VIDEODRIVER");
    wo.videoDriver = env && *env ? env : "offscreen";
    window = tw::Window::Open(wo, error);
    ok = window && renderer.Init(&tw::Window::GetProcAddress, error);
  }
};

RenderFixture& Fixture() {
  static RenderFixture f;
  return f;
}

void BM_RenderMainScene(benchmark::State& state) {
  RenderFixture& f = Fixture();
  if (!f.ok) {
    state.SkipWithError(("no GL context: " + f.error).c_str());
    return;
  }
  tw::ContentDB db(std::string(TW_SOURCE_DIR) + "/data");
  db.Load();
  tw::World world;
  db.LoadScene(world, "MainScene");
  // Extra primitives scattered over the island, cycling through the shapes.
  for (int i = 0; i < state.range(0); ++i) {
    auto* g = world.CreateObject("Extra");
    g->transform().SetPosition({static_cast<float>(i % 60) - 30, 0.5f, static_cast<float>(i / 60 % 50) - 25});
    auto* mr = g->AddComponent<tw::MeshRenderer>();
    mr->shape = static_cast<tw::PrimitiveShape>(i % 7);
    mr->color = tw::Color(0.2f + 0.1f * (i % 8), 0.5f, 0.3f, 1);
  }
  world.Advance(0.1);
  double gather = 0;
  for (auto _ : state) {
    f.renderer.Render(world, 540, 960, tw::Vec2(540, 960));
    gather += f.renderer.stats().gatherMs;
  }
  state.counters["gather_ms"] = gather / static_cast<double>(state.iterations());
  state.counters["draw_calls"] = f.renderer.stats().drawCalls;
  state.counters["instances"] = f.renderer.stats().instances;
}
BENCHMARK(BM_RenderMainScene)->Arg(0)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The camera's line-of-sight test over every renderer of the island, once per frame (no GL).
void BM_OcclusionFaderMainScene(benchmark::State& state) {
  tw::ContentDB db(std::string(TW_SOURCE_DIR) + "/data");
  db.Load();
  tw::World world;
  db.LoadScene(world, "MainScene");
  world.Advance(0.1);
  std::vector<tw::OcclusionFader*> faders = world.FindObjectsOfType<tw::OcclusionFader>();
  if (faders.empty()) {
    state.SkipWithError("the island has no occlusion fader");
    return;
  }
  for (auto _ : state) faders[0]->LateUpdate();
  state.counters["renderers"] = static_cast<double>(tw::MeshRenderer::All().size());
}
BENCHMARK(BM_OcclusionFaderMainScene)->Unit(benchmark::kMicrosecond);

}  // namespace
