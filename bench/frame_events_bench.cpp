// Raising a hub event beside its peers: a plain loop of std::function calls over the same
// handlers (the floor) and Boost.Signals2 (a library doing the same job).
#include <benchmark/benchmark.h>

#include <boost/signals2/signal.hpp>
#include <functional>
#include <vector>

#include "game/frame/EventManager.h"

using namespace tw::game;

namespace {
// All three benchmarks call this same small handler, so their rows compare the cost of dispatch.
struct Counter {
  int64_t total = 0;
  void AddCoinAction(StoneType, int v) { total += v; }
};
}  // namespace

static void BM_Raise(benchmark::State& state) {
  // Sized once and never grown, because the addresses of its elements are handed to the hub; a
  // reallocation would leave them dangling.
  std::vector<Counter> listeners(static_cast<size_t>(state.range(0)));
  for (auto& l : listeners) EventManager::OnAddCoinAction.Subscribe<&Counter::AddCoinAction>(&l);
  for (auto _ : state) EventManager::AddCoinAction(StoneType::wood, 1);
  // The hub's event is static and outlives this function, so the listeners must leave before the
  // vector is destroyed.
  for (auto& l : listeners) EventManager::OnAddCoinAction.Unsubscribe<&Counter::AddCoinAction>(&l);
  benchmark::DoNotOptimize(listeners[0].total);
}
BENCHMARK(BM_Raise)->Arg(1)->Arg(4)->Arg(16);

static void BM_StdFunctionLoop(benchmark::State& state) {
  std::vector<Counter> listeners(static_cast<size_t>(state.range(0)));
  std::vector<std::function<void(StoneType, int)>> fns;
  for (auto& l : listeners) fns.emplace_back([&l](StoneType t, int v) { l.AddCoinAction(t, v); });
  for (auto _ : state) {
    // Makes the compiler treat the stored functions as visible elsewhere, so it cannot settle the
    // calls ahead of time.
    benchmark::DoNotOptimize(fns.data());
    for (auto& f : fns) f(StoneType::wood, 1);
  }
  benchmark::DoNotOptimize(listeners[0].total);
}
BENCHMARK(BM_StdFunctionLoop)->Arg(1)->Arg(4)->Arg(16);

static void BM_Signals2(benchmark::State& state) {
  std::vector<Counter> listeners(static_cast<size_t>(state.range(0)));
  boost::signals2::signal<void(StoneType, int)> signal;
  // No disconnect is needed: the signal is declared after the listeners, so it is destroyed first,
  // with its connections.
  for (auto& l : listeners) signal.connect([&l](StoneType t, int v) { l.AddCoinAction(t, v); });
  for (auto _ : state) signal(StoneType::wood, 1);
  benchmark::DoNotOptimize(listeners[0].total);
}
BENCHMARK(BM_Signals2)->Arg(1)->Arg(4)->Arg(16);
