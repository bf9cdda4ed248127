#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/Autoplay.h"
#include "app/Session.h"
#include "app/autoplay/Bot.h"
#include "engine/input/Input.h"

namespace {

constexpr float kStep = 1.0f / 120.0f;

// The autoplayer on a fresh save of the shipped island: `warmup` simulated seconds played first,
// so the frames measured are those of a game in full swing (pieces lying, machines and enemies
// busy), the bot deciding and steering as in `timberwatch autoplay`.
struct AutoplayRun {
  char dir[64] = "/tmp/timberwatch-bench-XXXXXX";
  tw::autoplay::RunRecord record;
  std::unique_ptr<tw::app::Session> session;
  std::unique_ptr<tw::autoplay::Bot> bot;

  explicit AutoplayRun(double warmup) {
    tw::app::Options o;
    o.saveDir = mkdtemp(dir);
    o.headless = true;
    o.logLevel = "warn";
    session = std::make_unique<tw::app::Session>(o);
    session->Start("MainScene");
    tw::Input::Reset();
    tw::app::LightenForAutoplay(session->world());
    bot = std::make_unique<tw::autoplay::Bot>(session->world(), record);
    for (int i = 0; i < static_cast<int>(warmup * 120); ++i) Frame();
  }
  ~AutoplayRun() {
    bot.reset();
    session->Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Frame() {
    bot->BeforeFrame(kStep);
    session->world().Frame(kStep);
    bot->AfterFrame(kStep);
  }
};

}  // namespace

// One frame of autoplay, game and bot, at the island's busiest: after 40 minutes of play (the
// fixed seed's run has every building of the home island up, tower 11 near its top state and its
// enemies at their fastest). "sim_hour_s" is the wall time one simulated hour takes at this cost
// (the budget: 30 s on one core).
static void BM_AutoplayFrame(benchmark::State& state) {
  AutoplayRun run(40 * 60);
  for (auto _ : state) run.Frame();
  state.counters["sim_hour_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) / (120.0 * 3600.0),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// A fixed count of frames (100 simulated seconds): one warm-up, not one per trial run.
// Wall time: the crowd steps on a worker thread beside the frame, and the budget is the run's wall time.
BENCHMARK(BM_AutoplayFrame)->Unit(benchmark::kMicrosecond)->Iterations(12000)->UseRealTime();
