/*
 * Runs scenarios both inside the test process and through the built program, and checks exit
 * codes, messages and repeatability. The in-process tests go through RunFile, which hands a file
 * to RunScenarioFile and captures both output streams; those with steps of their own write them
 * with WriteTemp first. The shipped scenarios become one parameterized test per file, listed from
 * the source folder when the tests are registered. The command-line tests start the program
 * through a shell and read its output from a pipe. Temporary names carry the process id, so that
 * tests running in parallel processes do not touch each other's files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Scenario.h"

namespace fs = std::filesystem;
using tw::app::Options;

namespace {

// The file is closed when this returns, as the unnamed stream ends with its statement. Removing it
// is left to the caller.
fs::path WriteTemp(const std::string& name, const std::string& text) {
  fs::path p = fs::temp_directory_path() / ("tw-scenario-" + std::to_string(::getpid()) + "-" + name);
  std::ofstream(p) << text;
  return p;
}

// Replaces out and err rather than appending, so the two runs of a comparison need a string each
// for their output.
int RunFile(const fs::path& file, std::string& out, std::string& err) {
  Options o;
  o.scenarioFile = file.string();
  o.logLevel = "warn";
  std::ostringstream so, se;
  int code = tw::app::RunScenarioFile(o, so, se);
  out = so.str();
  err = se.str();
  return code;
}

}  // namespace

// Every shipped scenario passes (one test each, so they run in parallel and fail by name).
class ShippedScenario : public ::testing::TestWithParam<std::string> {};

// Returns file names without their extension. They are sorted because a directory iterator gives
// no fixed order.
std::vector<std::string> ShippedScenarioFiles() {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(fs::path(TW_SOURCE_DIR) / "tests" / "scenarios"))
    if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_P(ShippedScenario, Passes) {
  fs::path file = fs::path(TW_SOURCE_DIR) / "tests" / "scenarios" / (GetParam() + ".json");
  std::string out, err;
  EXPECT_EQ(RunFile(file, out, err), 0) << file << "\n" << err;
}

// The file name becomes part of the test name, and GoogleTest accepts only letters, digits and
// underscores there, so a scenario file called my-case.json would not do.
INSTANTIATE_TEST_SUITE_P(Files, ShippedScenario, ::testing::ValuesIn(ShippedScenarioFiles()),
                         [](const ::testing::TestParamInfo<std::string>& i) { return i.param; });

// An empty folder would produce no Passes test at all, and so none that could fail.
TEST(Scenarios, TheShippedScenarioFolderIsNotEmpty) { EXPECT_FALSE(ShippedScenarioFiles().empty()); }

TEST(Scenarios, FailuresNameStepPathExpectedAndActual) {
  struct Case {
    const char* steps;
    int code;
    const char* message;
  };
  // Steps count from 0: in the first case prefs is step 0, wait step 1 and the failing expect step
  // 2.
  const Case cases[] = {
      {R"([{"prefs": {"woodCoin": 4}}, {"wait": 0.1}, {"expect": {"prefs:woodCoin": 5}}])", 1,
       "step 2: expect prefs:woodCoin: expected 5, actual 4"},
      {R"([{"wait": 0.1}, {"jump": 1}])", 1, "step 1: unknown step 'jump'"},
      {R"([{"expect": {"field:Nowhere:Transform.position": 1}}])", 1, "step 0: expect: no object at 'Nowhere'"},
      {R"([{"expect": {"bogus:thing": 1}}])", 1, "step 0: expect: unknown path kind 'bogus'"},
      {R"([{"call": "Island:Nothing.Do"}])", 1, "step 0: call: object 'Island' has no component Nothing"},
  };
  for (const Case& c : cases) {
    fs::path f = WriteTemp("case.json", std::string(R"({"scene": "MainScene", "steps": )") + c.steps + "}");
    std::string out, err;
    EXPECT_EQ(RunFile(f, out, err), c.code) << c.steps;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    fs::remove(f);
  }
}

// The pref is read back twice: after a restart, and after a quit when the game no longer runs. A
// key that was never written reads as null. The dump is step 4, which its output line repeats.
TEST(Scenarios, PrefsSurviveRestartAndDumpWritesOneJsonLine) {
  fs::path f = WriteTemp("restart.json", R"({"steps": [
      {"prefs": {"woodCoin": 7, "name": "x"}},
      {"wait": 0.05}, {"restart": true},
      {"expect": {"prefs:woodCoin": 7, "prefs:name": "x", "prefs:missing": null,
                  "field:Island:GameObject.active": true}},
      {"dump": ["prefs:woodCoin"]}, {"quit": true},
      {"expect": {"prefs:woodCoin": 7}}]})");
  std::string out, err;
  EXPECT_EQ(RunFile(f, out, err), 0) << err;
  EXPECT_NE(out.find(R"({"prefs:woodCoin":7,"step":4})"), std::string::npos) << out;
  fs::remove(f);
}

// A headless run is a pure function of its inputs, with the saving writer thread and the crowd
// worker running beside the frames: the same scenario dumps the same values twice. The farm's
// bots walk the crowd the whole time.
TEST(Scenarios, AHeadlessRunRepeatsExactly) {
  // The first run covers input, walking and the events they cause. The second sets its prefs up
  // front and then only waits 15 s, so that the bots do the moving.
  const char* runs[] = {
      R"({"steps": [
      {"prefs": {"start": 1}}, {"wait": 1.5},
      {"walkTo": "Forest/Tree1", "radius": 1.7, "timeout": 10}, {"wait": 3},
      {"joystick": [1, 0.4], "seconds": 0.7}, {"wait": 0.5},
      {"dump": ["field:Player:Transform.position", "field:Player:Transform.rotation", "count:woodPiece",
                "prefs:woodCoin", "events:AddCoinAction", "events:DestroyStoneAction"]}]})",
      R"({"steps": [
      {"prefs": {"start": 1, "BuildTypestorage": 1, "BuildDonestorage0": 1, "StorageStatue": 1,
                 "BuildTypefarmerWood": 1, "BuildDonefarmerWood0": 1}},
      {"wait": 15},
      {"dump": ["field:#FarmerBotController:Transform.position", "field:#FarmerBotController:Transform.rotation",
                "prefs:Storage0wood", "events:DestroyStoneAction"]}]})",
  };
  for (const char* run : runs) {
    fs::path f = WriteTemp("repeat.json", run);
    std::string first, second, err;
    // ASSERT, because comparing the output of a failed run would say nothing about repeatability.
    ASSERT_EQ(RunFile(f, first, err), 0) << err;
    ASSERT_EQ(RunFile(f, second, err), 0) << err;
    // Two empty outputs would also be equal, so make sure that the dump was written.
    EXPECT_NE(first.find("Transform.position"), std::string::npos) << first;
    EXPECT_EQ(first, second);
    fs::remove(f);
  }
}

// The command line itself: a failed expect exits 1 with the message on standard error.
TEST(Scenarios, CommandLineExitCodes) {
  fs::path f = WriteTemp("cli.json", R"({"steps": [{"expect": {"prefs:woodCoin": 3}}]})");
  // popen reads standard output only, so standard error is merged into it.
  std::string cmd = std::string(TW_BINARY) + " scenario " + f.string() + " --log-level off 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) text += buf;
  // pclose waits for the program and returns a wait status, from which WEXITSTATUS takes the exit
  // code. The pipe has been read to its end by then.
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(text.find("step 0: expect prefs:woodCoin: expected 3, actual null"), std::string::npos) << text;
  fs::remove(f);

  std::string bad = std::string(TW_BINARY) + " --no-such-flag >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(system(bad.c_str())), 2);
  // A save directory of its own keeps this run away from any existing save.
  std::string headless = std::string(TW_BINARY) + " --headless --seconds 5 --save-dir " +
                         (fs::temp_directory_path() / ("tw-cli-save-" + std::to_string(::getpid()))).string() + " --log-level off";
  p = popen(headless.c_str(), "r");
  text.clear();
  while (fgets(buf, sizeof buf, p)) text += buf;
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0);
  // 600 frames in 5 simulated seconds means 120 frames per second when --fps is not given.
  EXPECT_NE(text.find("headless: 600 frames, 5.00 simulated seconds"), std::string::npos) << text;
}

// A wrong command line gets one plain line that names what is wrong.
TEST(Scenarios, CommandLineMistakesAreNamedInOneLine) {
  struct Case {
    const char* args;
    std::vector<std::string> mustContain;
  };
  // The arguments pass through a shell, so '' arrives as an empty argument. 1e18 is a valid number
  // but above the limit of 1000000, so it needs a different message from abc or nan.
  const Case cases[] = {
      {"--headless --seconds abc", {"--seconds", "'abc' is not a number"}},
      {"--headless --seconds -3", {"--seconds", "0 or more"}},
      {"--no-such-flag", {"--no-such-flag", "--help"}},
      {"--headless --seconds 0 --scene Nope", {"no scene named 'Nope'", "MainScene", "Starter"}},
      {"--headless --seconds nan", {"--seconds", "'nan' is not a number of seconds of 0 or more"}},
      {"--headless --seconds inf", {"--seconds", "'inf' is not a number of seconds"}},
      {"--headless --seconds 1e18", {"--seconds", "'1e18'", "at most 1000000"}},
      {"--headless --seconds 1e308", {"--seconds", "'1e308'"}},
      {"--headless --fps 100000000", {"--fps", "100000000"}},
      {"--headless --seconds 0 --save-dir ''", {"--save-dir", "the save directory is empty"}},
      {"autoplay --until 99999999999", {"--until", "'99999999999' is not a number of tasks"}},
  };
  const std::string save = (fs::temp_directory_path() / ("tw-cli-msg-" + std::to_string(::getpid()))).string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    std::string args = c.args;
    // The case that tests --save-dir keeps its own value.
    if (args.find("--save-dir") == std::string::npos) args += " --save-dir " + save;
    // The order of the redirections matters: standard error goes to the pipe first, and only then
    // is standard output discarded. The other way round both would be lost.
    std::string cmd = std::string(TW_BINARY) + " " + args + " --log-level off 2>&1 >/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) text += buf;
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
    // Exactly one line break, so neither a usage text nor a second message may follow.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    for (const std::string& part : c.mustContain) EXPECT_NE(text.find(part), std::string::npos) << text;
  }
  fs::remove_all(save);
}
