#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"

namespace {

struct BenchSave {
  std::filesystem::path dir;
  BenchSave() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-prefs-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  ~BenchSave() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A store about the size of a late game's: a few thousand keys.
void Fill(tw::PrefStore& s) {
  for (int i = 0; i < 3000; ++i) s.SetInt("CoinDropCountwood" + std::to_string(i), i);
  s.Commit();
}

// One counter write as game code does it in a frame (through the facade, key already saved).
void BM_PrefSetInt(benchmark::State& state) {
  BenchSave save;
  tw::PrefStore store(save.dir.string());
  Fill(store);
  tw::Prefs::SetStore(&store);
  int v = 0;
  for (auto _ : state) tw::Prefs::SetInt("Storage0wood", ++v);
  tw::Prefs::SetStore(nullptr);
}
BENCHMARK(BM_PrefSetInt);

// The end-of-frame commit with N keys changed in the frame.
void BM_PrefFrameCommit(benchmark::State& state) {
  BenchSave save;
  tw::PrefStore store(save.dir.string());
  Fill(store);
  std::vector<std::string> keys;
  for (int i = 0; i < state.range(0); ++i) keys.push_back("CoinDropCountwood" + std::to_string(i * 7));
  int v = 0;
  for (auto _ : state) {
    ++v;
    for (auto& k : keys) store.SetInt(k, v);
    store.Commit();
  }
}
BENCHMARK(BM_PrefFrameCommit)->Arg(1)->Arg(100);

void BM_PrefFrameCommitNothingDirty(benchmark::State& state) {
  BenchSave save;
  tw::PrefStore store(save.dir.string());
  Fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.Commit());
}
BENCHMARK(BM_PrefFrameCommitNothingDirty);

}  // namespace
