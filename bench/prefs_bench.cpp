#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"

namespace {

using Clock = std::chrono::steady_clock;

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
  s.Flush();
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

// What saving a frame with N changed keys costs the main thread: the writes and the end-of-frame
// hand-off. Between frames the writer commits (the rest of a 120 fps frame is far longer than a
// commit), which is timed apart as `writer_us`.
void BM_PrefFrameSave(benchmark::State& state) {
  BenchSave save;
  tw::PrefStore store(save.dir.string());
  Fill(store);
  std::vector<std::string> keys;
  for (int i = 0; i < state.range(0); ++i) keys.push_back("CoinDropCountwood" + std::to_string(i * 7));
  int v = 0;
  double writer = 0;
  for (auto _ : state) {
    ++v;
    auto t0 = Clock::now();
    for (auto& k : keys) store.SetInt(k, v);
    store.Submit();
    auto t1 = Clock::now();
    store.Flush();
    writer += std::chrono::duration<double>(Clock::now() - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["writer_us"] = writer * 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PrefFrameSave)->Arg(1)->Arg(100)->UseManualTime();

void BM_PrefFrameSaveNothingDirty(benchmark::State& state) {
  BenchSave save;
  tw::PrefStore store(save.dir.string());
  Fill(store);
  for (auto _ : state) store.Submit();
}
BENCHMARK(BM_PrefFrameSaveNothingDirty);

// The peer: one key written straight to SQLite in autocommit mode, WAL journal, as a store without
// a writer thread would pay on the main thread for every change.
void BM_SqliteAutocommitWrite(benchmark::State& state) {
  BenchSave save;
  sqlite3* db = nullptr;
  std::string file = (save.dir / "peer.sqlite").string();
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("cannot open sqlite");
    return;
  }
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO prefs(key, type, value) VALUES(?1, 0, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                     -1, &st, nullptr);
  int v = 0;
  for (auto _ : state) {
    sqlite3_bind_text(st, 1, "Storage0wood", -1, SQLITE_STATIC);
    sqlite3_bind_int(st, 2, ++v);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
}
BENCHMARK(BM_SqliteAutocommitWrite);

}  // namespace
