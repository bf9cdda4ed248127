#pragma once
// The program: command line, start-up and the play loops (window or headless).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  std::string screenshot;     // write the last frame to this PNG
  std::string dataDir;
};

// Parses argv. On a wrong flag prints the usage and returns the exit code (2) in `exitCode`.
std::optional<Options> ParseCommandLine(int argc, char** argv, int& exitCode);

// Where data/ is: $TIMBERWATCH_DATA, beside or above the executable, else the source tree.
std::string FindDataDir(const char* argv0);

int Run(const Options& o);

}  // namespace tw::app
