#include <benchmark/benchmark.h>

#include "engine/ui/UI.h"

using namespace tw;

// A busy HUD: rows of icon, counter text and a radial ring, laid out (and drawn) every frame.
// Arguments: rows, whether triangles are built.
static void BM_UIFrameBusyHud(benchmark::State& state) {
  World w;
  auto* ui = w.AddSystem<UISystem>(w);
  ui->readInput = false;
  ui->buildDrawLists = state.range(1) != 0;  // headless runs only lay out
  GameObject* canvas = w.CreateObject("HUD");
  canvas->AddComponent<Canvas>();
  for (int i = 0; i < state.range(0); ++i) {
    GameObject* row = w.CreateObject("Row" + std::to_string(i), canvas->transformPtr());
    auto* rt = row->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.1f, 1 - 0.004f * static_cast<float>(i)};
    rt->sizeDelta = {300, 60};
    row->AddComponent<Image>()->sprite = "wood";
    GameObject* label = w.CreateObject("Count", row->transformPtr());
    label->AddComponent<Text>()->text = std::to_string(1000 + i) + " / 2000";
    GameObject* ring = w.CreateObject("Ring", row->transformPtr());
    auto* img = ring->AddComponent<Image>();
    img->sprite = "ring";
    img->fillMethod = FillMethod::radial360;
    img->fillAmount = 0.37f;
  }
  for (auto _ : state) {
    ui->LateUpdate(w, 1 / 120.0f);
    benchmark::DoNotOptimize(UIFrame::Current().canvases.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_UIFrameBusyHud)->Args({20, 1})->Args({200, 1})->Args({200, 0});
