/*
 * Turns parsed options into one run of the program and its exit code: a scenario, a chain check,
 * an autoplay run, the windowed game or a plain headless loop. The log level is set before any of
 * them starts. The headless loop takes a Session through start, equal frames and shutdown, and it
 * also steps in when no window can be opened.
 */
#include "app/App.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "app/Autoplay.h"
#include "app/Session.h"
#include "engine/core/Log.h"
#include <spdlog/sinks/stdout_color_sinks.h>

namespace tw::app {

int RunScenario(const Options& o);

// spdlog refuses a second logger under a registered name, so a repeated call keeps the existing
// one and sets only pattern and level.
static void SetLogLevel(const std::string& level) {
  // Logs go to standard error: standard output carries the summary line and scenario dumps.
  if (!spdlog::get("timberwatch")) spdlog::set_default_logger(spdlog::stderr_color_mt("timberwatch"));
  spdlog::set_pattern("[%l] %v");
  spdlog::set_level(spdlog::level::from_str(level));
}

static int RunHeadless(const Options& o) {
  Session s(o);
  try {
    s.Start(o.scene.empty() ? "MainScene" : o.scene);
  } catch (const UnknownSceneError& e) {
    std::cerr << "timberwatch: " << e.what() << "\n";
    return 2;
  } catch (const ContentError& e) {
    std::cerr << "timberwatch: the game's content has errors:\n" << e.what() << "\n";
    return 1;
  } catch (const SaveRefusedError& e) {
    std::cerr << "timberwatch: " << e.what() << "\n";
    return 1;
  }
  auto t0 = std::chrono::steady_clock::now();
  double seconds = o.seconds < 0 ? 10.0 : o.seconds;
  float dt = 1.0f / static_cast<float>(o.fps);
  int64_t frames = 0;
  double simulated = 0;
  // Whole frames until the simulated time is reached, on the virtual clock.
  int64_t target = static_cast<int64_t>(seconds * o.fps + 0.5);
  // The half added to the target rounds it: 0.29 s at 100 fps multiplies to just under 29, which
  // truncation alone would turn into 28 frames.
  while (frames < target && !s.world().quitRequested()) {
    s.world().Frame(dt);
    ++frames;
  }
  simulated = static_cast<double>(frames) / o.fps;
  int code = 0;
  // The picture needs the live world, so it comes before Shutdown; a failure changes only the exit
  // code.
  if (!o.screenshot.empty() && !WriteScreenshot(s.world(), o.screenshot)) code = 1;
  s.Shutdown();
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("headless: %lld frames, %.2f simulated seconds, %.3f wall seconds\n", static_cast<long long>(frames),
              simulated, wall);
  return code;
}

int Run(const Options& o) {
  SetLogLevel(o.logLevel);
  if (!o.scenarioFile.empty()) return RunScenario(o);
  if (o.checkChain) return RunCheckChain(o, std::cout, std::cerr);
  if (o.autoplay) return RunAutoplay(o, std::cout, std::cerr);
  if (o.headless) return RunHeadless(o);
  int code = 0;
  if (RunWindow(o, code)) return code;
  std::cerr << "timberwatch: running headless instead\n";
  return RunHeadless(o);
}

}  // namespace tw::app
