#pragma once
// The program: command line, start-up and the play loops (window or headless).
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tw {
class World;
}

namespace tw::app {

struct Options {
  bool headless = false;
  double seconds = -1;  // < 0: until quit
  int fps = 120;
  uint64_t seed = 1;
  std::string saveDir;
  bool newGame = false;
  bool dev = false;
  std::string logLevel = "info";
  std::string scene;          // empty: the starter scene with a window, MainScene headless
  std::string scenarioFile;   // `scenario FILE.json`
  bool checkChain = false;    // `check-chain`
  bool autoplay = false;      // `autoplay`
  double autoplayMinutes = 90;
  double deadEndMinutes = 5;  // no progress for this long ends the run as a dead end
  std::string autoplayUntil;  // a number of claimed tasks, or a task type
  std::string reportDir;
  std::string screenshot;     // write the last frame to this PNG
  std::string dataDir;
  // Settings of the advertising facility; empty: taken from the environment. Never logged.
  std::string adsSdkKey;
  std::string adsBannerUnit;
};

// Parses argv. On a wrong flag prints the usage and returns the exit code (2) in `exitCode`.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode);

// Where data/ is: $TIMBERWATCH_DATA, beside or above the executable, else the source tree.
std::string FindDataDir(const char* argv0);

int Run(const Options& o);

// Loads the scene on a throw-away save and checks its task chain; 0 when sound, 1 with the
// problems on `err`.
int RunCheckChain(const Options& o, std::ostream& out, std::ostream& err);

// Plays in a window until it closes (or `seconds` pass). False, with the reason on stderr, when
// no window can be opened; otherwise the exit code is in `exitCode`.
bool RunWindow(const Options& o, int& exitCode);

// Draws the world's current frame into a PNG: with the open window if the game plays in one,
// else with an offscreen GL context (no display needed). False with a message on stderr.
bool WriteScreenshot(World& world, const std::string& path);

}  // namespace tw::app
