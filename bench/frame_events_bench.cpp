#include <benchmark/benchmark.h>

#include <vector>

#include "game/frame/EventManager.h"

using namespace tw::game;

namespace {
struct Counter {
  int64_t total = 0;
  void AddCoinAction(StoneType, int v) { total += v; }
};
}  // namespace

// Raising an event with 10 handlers.
static void BM_RaiseTenHandlers(benchmark::State& state) {
  std::vector<Counter> listeners(10);
  for (auto& l : listeners) EventManager::OnAddCoinAction.Subscribe(&l, &Counter::AddCoinAction);
  for (auto _ : state) EventManager::AddCoinAction(StoneType::wood, 1);
  for (auto& l : listeners) EventManager::OnAddCoinAction.Unsubscribe(&l, &Counter::AddCoinAction);
  benchmark::DoNotOptimize(listeners[0].total);
}
BENCHMARK(BM_RaiseTenHandlers);
