/*
 * Turns argv into an Options and finds the directory of the game's content. ParseCommandLine binds
 * each flag and option straight to a field of one Options, so parsing fills the fields in place
 * and whatever is not given keeps the default from the struct. The validators look at the raw text
 * before it is converted, and their messages end up in the one-line error. The caller gets either
 * the filled Options or nullopt with the exit code set. FindDataDir is independent of the parse
 * and needs only the environment, the executable's path and a path fixed at build time.
 */
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/App.h"

namespace tw::app {

namespace {
// About eleven days: long soaks fit, and frames times seconds stays far from overflowing.
constexpr double kMaxSeconds = 1'000'000;

// Checked before conversion, so "--seconds abc" reads "'abc' is not a number".
const CLI::Validator kSeconds(
    [](std::string& text) -> std::string {
      // strtod leaves `end` at the first character it could not use: "12abc" stops after "12",
      // short of the end of the text, and is refused.
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      if (text.empty() || end != text.c_str() + text.size()) return "'" + text + "' is not a number";
      // strtod also accepts "inf" and "nan", and turns "1e999" into infinity, hence the finite
      // test.
      if (!std::isfinite(v) || v < 0 || v > kMaxSeconds)
        return "'" + text + "' is not a number of seconds of 0 or more (at most " +
               std::to_string(static_cast<long>(kMaxSeconds)) + ")";
      // An empty result tells CLI11 that the value is accepted.
      return {};
    },
    "SECONDS");

// An empty --save-dir would silently mean the player's real save.
const CLI::Validator kSaveDir(
    [](std::string& text) -> std::string { return text.empty() ? "the save directory is empty" : ""; }, "DIR");
// A count of claimed tasks is digits that fit an int; anything else names a task type.
const CLI::Validator kUntil(
    [](std::string& text) -> std::string {
      // Tested first, because an empty text would also pass for digits only below, and
      // UntilReached takes it as no limit at all.
      if (text.empty()) return "expected a number of tasks or a task type, got an empty text";
      // Nine digits reach 999999999, which fits a 32-bit int (at most 2147483647); ten might not.
      if (text.find_first_not_of("0123456789") == std::string::npos && text.size() > 9)
        return "'" + text + "' is not a number of tasks from 0 to 999999999";
      return {};
    },
    "TASKS|TYPE");
}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App cli{"Timberwatch: chop, mine, build and hold the towers.", "timberwatch"};
  cli.set_version_flag("--version", "Timberwatch 0.1");
  cli.add_flag("--headless", o.headless, "Run without a window, on the virtual clock");
  // kSeconds refuses negative numbers, so the default of -1 can only mean that the option was not
  // given.
  cli.add_option("--seconds", o.seconds,
                 "Stop after this many seconds: simulated ones headless (default 10), seconds of play in a window "
                 "(default: play until the window is closed)")
      ->check(kSeconds);
  // The lower bound also keeps the frame length, 1 / fps, from dividing by zero.
  cli.add_option("--fps", o.fps, "Frames per simulated second when headless (default 120)")->check(CLI::Range(1, 1000));
  cli.add_option("--seed", o.seed, "Seed of the game's random numbers (default 1)");
  cli.add_option("--save-dir", o.saveDir, "Directory of the save (default $XDG_DATA_HOME/timberwatch)")->check(kSaveDir);
  cli.add_flag("--new-game", o.newGame, "Move the current save aside as a dated backup and start fresh");
  cli.add_flag("--dev", o.dev, "Enable the developer keys");
  cli.add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  cli.add_option("--scene", o.scene, "Start in this scene instead of the title screen");
  cli.add_option("--screenshot", o.screenshot,
                 "Write the last frame to this PNG file (in a window: what the player sees when --seconds ends, "
                 "the title screen unless --scene says otherwise)");
  cli.add_option("--data", o.dataDir, "Directory of the game's content (default: found beside the program)");
  cli.add_option("--ads-sdk-key", o.adsSdkKey, "Advertising account key (default: $TIMBERWATCH_ADS_SDK_KEY)");
  cli.add_option("--ads-banner-unit", o.adsBannerUnit, "Banner ad unit id (default: $TIMBERWATCH_ADS_BANNER_UNIT)");
  // The subcommands bind their options to the same fields as the top level, so a seed given before
  // or after the word "scenario" lands in the same o.seed.
  auto* scenario = cli.add_subcommand("scenario", "Run a scenario file headless and check its expectations");
  scenario->add_option("file", o.scenarioFile, "The scenario file (JSON)")->required()->check(CLI::ExistingFile);
  scenario->add_option("--scene", o.scene, "Scene to run it in (default: the file's, else MainScene)");
  scenario->add_option("--screenshot", o.screenshot, "Write the last frame to this PNG file");
  scenario->add_option("--seed", o.seed, "Seed of the game's random numbers");
  scenario->add_option("--save-dir", o.saveDir, "Directory of the save (default: a fresh temporary one)")
      ->check(kSaveDir);
  scenario->add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  scenario->add_flag("--dev", o.dev, "Enable the developer keys");
  auto* chain = cli.add_subcommand("check-chain", "Check the task chain of the shipped scene (targets, reveals, keys, order)");
  chain->add_option("--scene", o.scene, "Scene to check (default MainScene)");
  chain->add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  auto* play = cli.add_subcommand("autoplay", "Play the game headless with the autoplayer and report the run");
  // The largest run, 100000 minutes at 1000 fps, is 6000000000 frames, which is why RunAutoplay
  // counts them in a long long.
  play->add_option("--minutes", o.autoplayMinutes, "Simulated minutes at most (default 90)")->check(CLI::Range(0.0, 100000.0));
  play->add_option("--seed", o.seed, "Seed of the game's random numbers (default 1)");
  play->add_option("--report", o.reportDir, "Write report.md, timeline.csv and curves.svg into this directory");
  // kSaveDir is not applied here: RunAutoplay takes an empty directory as the request for a
  // temporary save.
  play->add_option("--save-dir", o.saveDir, "Play on this save (default: a fresh temporary one)");
  play->add_option("--until", o.autoplayUntil, "Stop once this many tasks are claimed, or once the task of this type is")
      ->check(kUntil);
  play->add_option("--dead-end-minutes", o.deadEndMinutes,
                   "Simulated minutes without progress that end the run as a dead end (default 5)")
      ->check(CLI::Range(0.01, 100000.0));
  play->add_option("--scene", o.scene, "Scene to play (default MainScene)");
  play->add_option("--fps", o.fps, "Frames per simulated second (default 120)")->check(CLI::Range(1, 1000));
  play->add_option("--log-level", o.logLevel, "trace, debug, info, warn, error or off")
      ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "off"}));
  try {
    cli.parse(argc, argv);
    // parsed() is meaningful only once parse has returned. The scenario subcommand needs no flag,
    // since its required file leaves scenarioFile filled.
    o.checkChain = chain->parsed();
    o.autoplay = play->parsed();
  } catch (const CLI::CallForHelp& e) {
    // Help and version arrive as exceptions derived from ParseError, so their handlers must stand
    // before the general one, or they would be reported as errors with code 2. exit prints the
    // text and returns 0.
    exitCode = cli.exit(e);
    return std::nullopt;
  } catch (const CLI::CallForVersion& e) {
    exitCode = cli.exit(e);
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    // One line and where to look, not the whole usage.
    std::cerr << "timberwatch: " << e.what() << " (see timberwatch --help)\n";
    exitCode = 2;
    return std::nullopt;
  }
  return o;
}

std::string FindDataDir(const char* argv0) {
  namespace fs = std::filesystem;
  // A variable that is set but empty counts as unset. A filled one is returned as it is, without a
  // look at the disk.
  if (const char* env = std::getenv("TIMBERWATCH_DATA"); env && *env) return env;
  std::error_code ec;
  // The link names the running program itself, even when it was started through PATH or a symbolic
  // link; argv0 serves only when it cannot be resolved.
  fs::path exe = fs::canonical("/proc/self/exe", ec);
  if (ec) exe = fs::absolute(argv0, ec);
  // For /opt/game/bin/timberwatch this tries /opt/game/bin, then /opt/game, /opt and /.
  for (fs::path p = exe.parent_path(); !p.empty(); p = p.parent_path()) {
    // Asking for data/scenes rather than just data avoids stopping at an unrelated directory
    // called data.
    if (fs::is_directory(p / "data" / "scenes")) return (p / "data").string();
    // The root's parent path is the root itself, so without this the climb would never end.
    if (p == p.root_path()) break;
  }
  return std::string(TW_SOURCE_DIR) + "/data";
}

}  // namespace tw::app
