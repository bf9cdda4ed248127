// The scenario runner itself, on a small fixture scene (tests/fixtures/ScenarioFixture.json): a
// player, a wood and a stone node, and a wall between the player and a point behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Scenario.h"
#include "app/ScenarioInternal.h"

namespace fs = std::filesystem;
using nlohmann::json;
using tw::app::Options;

namespace {

// Exit code and captured text of one run. RunSteps fills it with a braced list, so the members
// must keep the order code, out, err.
struct RunResult {
  int code;
  std::string out, err;
};

// Pastes steps, the text of a JSON array, unchanged into a scenario object that names the fixture
// scene by its full path, then runs it in this process through a temporary file. The process id in
// the file name keeps test processes running side by side apart. Calls within one process share
// the name, so they must follow one another.
RunResult RunSteps(const std::string& steps) {
  fs::path p = fs::temp_directory_path() / ("tw-runner-" + std::to_string(::getpid()) + ".json");
  std::string scene = (fs::path(TW_SOURCE_DIR) / "tests" / "fixtures" / "ScenarioFixture.json").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before RunScenarioFile opens it. A named stream would have to be closed first.
  std::ofstream(p) << R"({"scene": ")" << scene << R"(", "steps": )" << steps << "}";
  Options o;
  o.scenarioFile = p.string();
  o.logLevel = "off";
  std::ostringstream so, se;
  int code = tw::app::RunScenarioFile(o, so, se);
  fs::remove(p);
  return {code, so.str(), se.str()};
}

}  // namespace

// Each of these runs to the end: selectors, set, raise with every kind of argument, event
// arguments, spawn and walking around the wall.
TEST(ScenarioRunner, StepsAndPathsThatHold) {
  // Each string is a complete run of its own, so nothing set in one reaches the next. In the
  // fixture Tree (wood) is match 0 of #StoneArea and Rock (stone) is match 1; without an index a
  // selector takes the first match left after its filters. An events path with [n] collects
  // argument n of every raise: the two DestroyStoneAction raises (5, 2, player) and (6, 3, bot)
  // give [2, 3] for [1]. The expect that follows sees a count of 0 and an empty list, since the
  // one before it closed the interval.
  const char* cases[] = {
      // selectors: first match, by field, by index, through a referenced data asset, count
      R"([{"expect": {"field:#StoneArea:GameObject.path": "Nodes/Tree",
                      "field:#StoneArea[stoneType=stone]:GameObject.name": "Rock",
                      "field:#StoneArea#1:GameObject.name": "Rock",
                      "field:#StoneArea[_stoneAreaData.stoneAreaData.addCoinValue=4, stoneType=wood]:GameObject.name": "Tree",
                      "field:#StoneArea[_stoneAreaData=StoneAreaData]:StoneArea.stoneType": "stone",
                      "field:#StoneArea:StoneArea._stoneAreaData.stoneAreaData.spawnTimer": 6,
                      "count:#StoneArea": 2, "count:#StoneArea[stoneType=wood]": 1, "count:#StoneArea[stoneType=gold]": 0}}])",
      // set: a data asset's field (seen through a component's reference too), a collider's real
      // enabled state, a transform, a nested component field
      R"([{"set": {"asset:WoodAreaData.stoneAreaData.addCoinValue": 9, "field:Wall:BoxCollider.enabled": false,
                   "field:#StoneArea#1:Transform.position": [-12, 0.2, -11], "field:#StoneArea:StoneArea.objectScale[1]": 2}},
          {"wait": 0.05},
          {"expect": {"asset:WoodAreaData.stoneAreaData.addCoinValue": 9,
                      "field:#StoneArea[_stoneAreaData.stoneAreaData.addCoinValue=9]:GameObject.name": "Tree",
                      "field:Wall:BoxCollider.enabled": false, "field:Wall:BoxCollider.isTrigger": false,
                      "field:Nodes/Rock:Transform.position": {"near": [-12, 0.2, -11], "within": 0.01},
                      "field:Nodes/Tree:StoneArea.objectScale": [1, 2, 1]}},
          {"set": {"field:Wall:BoxCollider.enabled": true}},
          {"expect": {"field:Wall:BoxCollider.enabled": true}}])",
      // raise: enum names, numbers, transforms by selector, records, data assets; then the
      // arguments of every raise since the last expect
      R"([{"raise": "CantDiggingUIAction", "args": ["amatis"]},
          {"raise": "DestroyStoneAction", "args": [5, 2, "player"]},
          {"raise": "DestroyStoneAction", "args": [6, 3, "bot"]},
          {"raise": "SetThePlayerStartPosAction", "args": ["#StoneArea[stoneType=stone]"]},
          {"raise": "QueryRequestAction", "args": [{"stoneType": "wood", "exchangeValue": 3}]},
          {"raise": "InteractionPlayAction", "args": [{"effectType": "not", "particleSpawnPosition": {"object": "#StoneArea"}}]},
          {"raise": "SOShareAction", "args": [{"asset": "MainDataSO"}, null]},
          {"raise": "CustomeViewAction", "args": [true]},
          {"raise": "NextTaskSpawnAction", "args": [{"taskString": "chop", "taskCamPosition": {"object": "#StoneArea"}}]},
          {"expect": {"events:CantDiggingUIAction": 1, "events:CantDiggingUIAction[0]": ["amatis"],
                      "events:DestroyStoneAction": 2, "events:DestroyStoneAction[1]": {"all": {"min": 2}, "len": 2},
                      "events:DestroyStoneAction[2]": ["player", "bot"],
                      "events:SetThePlayerStartPosAction[0]": ["Nodes/Rock"],
                      "events:QueryRequestAction[0]": {"any": {"stoneType": "wood", "exchangeValue": 3, "taskType": "Not",
                          "queryType": "Not", "areaType": "not", "areaID": 0, "weaponType": "not", "upgradeType": "not"}},
                      "events:InteractionPlayAction[0]": {"len": 1},
                      "events:SOShareAction[1]": [null], "events:CustomeViewAction[0]": [true],
                      "events:NextTaskSpawnAction[0]": {"len": 1}}},
          {"expect": {"events:DestroyStoneAction": 0, "events:DestroyStoneAction[0]": []}}])",
      // spawn, and walking around the wall along the navigation mesh
      R"([{"spawn": "woodPiece", "at": [3, 0.2, 3], "name": "Extra"},
          {"expect": {"count:woodPiece": 1, "field:Extra:Transform.position": {"near": [3, 0.2, 3], "within": 0.01}}},
          {"walkTo": "BehindTheWall", "radius": 1, "timeout": 10},
          {"expect": {"field:Player:Transform.position.x": {"min": 6}}}])",
  };
  for (const char* steps : cases) {
    RunResult r = RunSteps(steps);
    // The steps are printed with the error because all the cases share this one assertion.
    EXPECT_EQ(r.code, 0) << steps << "\n" << r.err;
  }
}

// A failure while steps are running gives exit code 1, unlike the refused files of
// BadSettingsAreRefusedWithTheFileNamed, which give 2. Steps are numbered from 0, so a wait
// followed by a failing expect reports step 1.
TEST(ScenarioRunner, FailuresNameTheStepAndWhatWasWrong) {
  struct Case {
    const char* steps;
    // A fragment that standard error must contain, not the whole text.
    const char* message;
  };
  // Several numbers sit just beyond what a narrower type can hold. 4294967301 is 2^32 + 5 and
  // would turn into 5 if it were cut to 32 bits, so the range has to be checked before the
  // conversion. 1e300 is a finite double but far above the largest float, about 3.4e38.
  // 99999999999 has 11 digits where an index may have 9. The walkTo with "straight" fails on the
  // same target that the mesh walk in StepsAndPathsThatHold reaches, because the wall stands in
  // the way.
  const Case cases[] = {
      {R"([{"wait": 0.1}, {"expect": {"field:#StoneArea:StoneArea.stoneType": "stone"}}])",
       R"(step 1: expect field:#StoneArea:StoneArea.stoneType: expected "stone", actual "wood")"},
      {R"([{"walkTo": "#StoneArea[stoneType=gold]"}])", "step 0: walkTo: selector '#StoneArea[stoneType=gold]' matches nothing"},
      {R"([{"expect": {"field:#StoneArea#5:GameObject.name": "x"}}])", "selector '#StoneArea#5' matches nothing (2 match)"},
      {R"([{"expect": {"field:#StoneArea[bogus=1]:GameObject.name": "x"}}])", "matches nothing (no StoneArea has 'bogus')"},
      {R"([{"expect": {"count:#Nothing": 1}}])", "selector '#Nothing': no component type 'Nothing'"},
      {R"([{"raise": "NoSuchAction"}])", "step 0: raise: no event named 'NoSuchAction'"},
      {R"([{"raise": "AddCoinAction", "args": ["wood"]}])",
       "raise AddCoinAction: expected 2 argument(s) (enum member name, whole number), got [\"wood\"]"},
      {R"([{"raise": "AddCoinAction", "args": ["plank", 1]}])", "raise AddCoinAction: argument 0: expected one of not, wood"},
      {R"([{"raise": "SetThePlayerStartPosAction", "args": ["#StoneArea[stoneType=gold]"]}])",
       "raise: selector '#StoneArea[stoneType=gold]' matches nothing"},
      {R"([{"expect": {"events:AddCoinAction[2]": []}}])", "AddCoinAction has 2 argument(s), no [2]"},
      {R"([{"expect": {"events:AddCoinActon": 0}}])", "no event named 'AddCoinActon'"},
      {R"([{"set": {"field:Wall:BoxCollider.nothing": 1}}])", "set: BoxCollider has no field 'nothing'"},
      {R"([{"set": {"asset:WoodAreaData.stoneAreaData.spawnTimer": "soon"}}])", "set: stoneAreaData.spawnTimer: expected a number"},
      {R"([{"spawn": "NoTemplate"}])", "spawn: no template named 'NoTemplate'"},
      {R"([{"walkTo": "BehindTheWall", "timeout": 3, "straight": true}])", "walkTo: did not reach 'BehindTheWall' within 3 s"},
      {R"([{"quit": true}, {"kill": true}])", "step 1: kill: the game is not running"},
      {R"([{"wait": 1e300}])", "step 0: wait: expected a number from 0 to 1000000, got 1e+300"},
      {R"([{"wait": "soon"}])", "step 0: wait: expected a number from 0 to 1000000, got \"soon\""},
      {R"([{"walkTo": "BehindTheWall", "timeout": -1}])", "step 0: timeout: expected a number from 0 to 1000000"},
      {R"([{"key": "a", "seconds": 1e9}])", "step 0: seconds: expected a number from 0 to 1000000"},
      {R"([{"prefs": {"woodCoin": 4294967301}}])", "step 0: prefs: woodCoin: expected a whole number from -2147483648"},
      {R"([{"prefs": {"speed": 1e300}}])", "step 0: prefs: speed: expected a finite number within the range of a float"},
      {R"([{"expect": {"field:#StoneArea#99999999999:GameObject.name": "x"}}])", "expected a number (of at most 9 digits)"},
      {R"([{"expect": {"field:Nodes/Tree:StoneArea.objectScale[abc]": 1}}])", "expected an index of 0 to 999999999 in '[abc]'"},
      {R"([{"expect": {"asset:WoodAreaData.stoneAreaData[99999999999]": 1}}])", "in '[99999999999]'"},
      {R"([{"set": {"field:Nodes/Tree:StoneArea.objectScale[-1]": 1}}])", "set objectScale[-1]: expected an index of 0 to 999999999"},
      {R"([{"expect": {"events:AddCoinAction[abc]": []}}])", "expected events:Name[index] in 'events:AddCoinAction[abc]'"},
      {R"([{"raise": "DestroyStoneAction", "args": [1, 1, "player"]},
           {"expect": {"events:DestroyStoneAction[0]": {"all": {"finite": "yes"}}}}])", "cannot use {\"all\":{\"finite\":\"yes\"}} as an expected value"},
  };
  // One failing case does not stop the others, as the checks are EXPECT and not ASSERT.
  for (const Case& c : cases) {
    RunResult r = RunSteps(c.steps);
    EXPECT_EQ(r.code, 1) << c.steps;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.steps << "\n" << r.err;
  }
}

// A file whose settings are of the wrong kind or out of range is refused before anything runs
// (exit 2), naming the file and the setting; a step value of the wrong kind ends the run the same way.
TEST(ScenarioRunner, BadSettingsAreRefusedWithTheFileNamed) {
  // The texts are std::string rather than const char* because the nesting case is put together at
  // run time.
  struct Case {
    std::string file;
    std::string message;
  };
  // The brackets balance, so the depth of 100000 is the only thing wrong with this text, and the
  // message has to be the one about the limit of 64.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // A seed may use the full unsigned 64-bit range, up to 2^64 - 1, so -1 is just below it. 1e999
  // is valid JSON text but exceeds the largest double, about 1.8e308, and is caught while reading.
  // The last case does start running: it names step 0 and still ends with 2, whereas a wait of
  // "soon" in the test above ends with 1.
  const Case cases[] = {
      {R"({"seed": "abc", "steps": []})", R"(: seed: expected a whole number, got a string "abc")"},
      {R"({"seed": -1, "steps": []})", ": seed: expected a whole number from 0 to 18446744073709551615"},
      {R"({"fps": "fast", "steps": []})", ": fps: expected a whole number of frames per second from 1 to 1000"},
      {R"({"fps": 100000000, "steps": []})", ": fps: expected a whole number of frames per second from 1 to 1000"},
      {R"({"scene": 5, "steps": []})", ": scene: expected a string, got a whole number 5"},
      {R"({"dev": "yes", "steps": []})", ": dev: expected true or false"},
      {R"({"steps": [{"wait": 1}, 7]})", ": steps[1]: expected a step object"},
      {R"({"steps": [{"wait": 1e999}]})", "expected a number within the range of a double, got 1e999"},
      {R"({"steps": [{"expect": )" + deep + "}]}", "lists and objects nest more than 64 deep"},
      {R"({"steps": [{"walkTo": "BehindTheWall", "straight": 5}]})", "step 0: a value of the wrong kind"},
  };
  const std::string scene = (fs::path(TW_SOURCE_DIR) / "tests" / "fixtures" / "ScenarioFixture.json").string();
  for (const Case& c : cases) {
    // Cut to 80 characters because the nesting case is more than 200000 characters long.
    SCOPED_TRACE(c.file.substr(0, 80));
    fs::path p = fs::temp_directory_path() / ("tw-runner-bad-" + std::to_string(::getpid()) + ".json");
    std::string text = c.file;
    // Puts the fixture scene right after the opening brace, with a comma behind it: {"seed": -1,
    // ...} becomes {"scene": "...", "seed": -1, ...}. The case that sets scene to 5 is left alone,
    // as a second scene key would compete with the bad value under test.
    if (text.find("\"scene\"") == std::string::npos) text.insert(1, R"("scene": ")" + scene + R"(", )");
    std::ofstream(p) << text;
    Options o;
    o.scenarioFile = p.string();
    o.logLevel = "off";
    std::ostringstream so, se;
    EXPECT_EQ(tw::app::RunScenarioFile(o, so, se), 2);
    // The path is looked for separately because the expected messages begin after it.
    EXPECT_NE(se.str().find(p.string()), std::string::npos) << se.str();
    EXPECT_NE(se.str().find(c.message), std::string::npos) << se.str();
    fs::remove(p);
  }
}

// A kill is a SIGKILL of the game's process: what the last finished frame committed survives,
// what was written after it is gone; the relaunch plays on.
TEST(ScenarioRunner, KillKeepsCommittedFramesAndLosesTheRest) {
  // Counted from 0, the wait at step 3 lets frames finish, so framed = 2 is committed. Step 4
  // writes late = 3 and early = 7 with no wait before the kill at step 6, so early falls back to 1
  // and late to null. Adding a wait between steps 4 and 6 would break the test. The data asset's
  // value returns to 4 because the relaunch loads the content again; only prefs carry over.
  RunResult r = RunSteps(R"([
      {"prefs": {"early": 1}},
      {"wait": 0.1},
      {"set": {"prefs:framed": 2, "asset:WoodAreaData.stoneAreaData.addCoinValue": 8}},
      {"wait": 0.05},
      {"set": {"prefs:late": 3, "prefs:early": 7}},
      {"dump": ["prefs:late"]},
      {"kill": true},
      {"expect": {"prefs:early": 1, "prefs:framed": 2, "prefs:late": null,
                  "asset:WoodAreaData.stoneAreaData.addCoinValue": 4, "count:#StoneArea": 2}},
      {"set": {"prefs:second": 5}}, {"wait": 0.05}, {"kill": true},
      {"expect": {"prefs:second": 5, "prefs:early": 1}}])");
  EXPECT_EQ(r.code, 0) << r.err;
  // Shows that late really held 3 just before the kill, so its null afterwards comes from the kill
  // and not from a set that did nothing.
  EXPECT_NE(r.out.find(R"({"prefs:late":3,"step":5})"), std::string::npos) << r.out;
  // The count covers the steps on both sides of the two kills: 12 in all, numbered 0 to 11.
  EXPECT_NE(r.out.find("12 steps passed"), std::string::npos) << r.out;

  // Prefs do not leak from one scenario run into the next: early was committed by the run above,
  // yet it is null here. The case also shows that a failure after a relaunch still reaches the
  // exit code and error text, with the step numbering carried on.
  RunResult failed = RunSteps(R"([{"kill": true}, {"expect": {"prefs:early": 1}}])");
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.err.find("step 1: expect prefs:early: expected 1, actual null"), std::string::npos) << failed.err;
}

// dump prints event counts since the previous expect.
TEST(ScenarioRunner, DumpCountsEventsSinceThePreviousExpect) {
  // The expect at step 2 uses up the first two raises, so the dump at step 4 reports a count of 1
  // and [3] as the list of first arguments. The dump line also carries the number of its own step.
  RunResult r = RunSteps(R"([
      {"raise": "ShootArrowAction", "args": [1]}, {"raise": "ShootArrowAction", "args": [2]},
      {"expect": {"events:ShootArrowAction": 2}},
      {"raise": "ShootArrowAction", "args": [3]},
      {"dump": ["events:ShootArrowAction", "events:ShootArrowAction[0]"]}])");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find(R"({"events:ShootArrowAction":1,"events:ShootArrowAction[0]":[3],"step":4})"), std::string::npos)
      << r.out;
}

// Calls Matches and Show directly, without a scene or a scenario file, so values that JSON text
// cannot express, such as NaN, can be tried too.
TEST(ScenarioRunner, Matchers) {
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    json expected, actual;
    bool matches;
  };
  // A plain number matches within a small tolerance: 5.00001 passes for 5 and 5.01 does not. NaN
  // must fail min, max and near, which a test written as "fail if value < min" would let through,
  // since every ordered comparison with NaN is false. Bounds include their ends, so 10 meets a max
  // of 10. "all" holds for an empty list, which is why it is often paired with "len". An object
  // without matcher words must have the same keys as the actual one: an extra n makes it fail.
  const Case cases[] = {
      {5, 5.00001, true},
      {5, 5.01, false},
      {5, nan, false},
      {json{{"min", 0}}, nan, false},
      {json{{"max", 10}}, nan, false},
      {json{{"min", 0}, {"max", 10}}, 10, true},
      {json{{"min", 0}, {"max", 10}}, 10.5, false},
      {json{{"near", 1}, {"within", 0.5}}, nan, false},
      {json{{"near", {1, 2}}, {"within", 0.1}}, json{1.05, 2}, true},
      {json{{"not", 3}}, 4, true},
      {json{{"finite", true}}, 1e30, true},
      {json{{"finite", true}}, nan, false},
      {json{{"finite", true}}, inf, false},
      {json{{"finite", false}}, nan, true},
      {json{{"contains", "counter"}}, "the wallet has no counter", true},
      {json{{"contains", "counter"}}, json{"a", "no counter here"}, true},
      {json{{"contains", "counter"}}, json::array(), false},
      {json{{"len", 2}}, json{1, 2}, true},
      {json{{"len", {{"min", 3}}}}, "ab", false},
      {json{{"all", {{"min", 1}}}}, json{1, 2, 3}, true},
      {json{{"all", {{"min", 1}}}}, json{1, nan}, false},
      {json{{"all", {{"min", 1}}}}, json::array(), true},
      {json{{"any", "amatis"}}, json{"wood", "amatis"}, true},
      {json{{"any", "amatis"}}, json{"wood"}, false},
      {json{{"all", {{"finite", true}}}, {"len", 2}}, json{1, 2}, true},
      {json{{"stoneType", "wood"}, {"n", 1}}, json{{"n", 1.00001}, {"stoneType", "wood"}}, true},
      {json{{"stoneType", "wood"}}, json{{"stoneType", "wood"}, {"n", 1}}, false},
  };
  // Show prints the actual value because dump() would write NaN and infinity as null and hide what
  // was compared.
  for (const Case& c : cases)
    EXPECT_EQ(tw::app::Matches(c.expected, c.actual), c.matches) << c.expected.dump() << " vs " << tw::app::Show(c.actual);
  EXPECT_EQ(tw::app::Show(json{nan, inf}), R"(["NaN","inf"])");
}

// Every example of the scenario docs and the README runs with the tests: a whole-file example is
// one of tests/scenarios/*.json, a single-step example is a step of one of them, and every file
// named there exists.
TEST(ScenarioRunner, DocumentedExamplesAreShippedScenarios) {
  // The comparison is between parsed values, so spacing and key order in the docs may differ from
  // the shipped file, but every value has to be equal.
  fs::path root(TW_SOURCE_DIR), dir = root / "tests" / "scenarios";
  // The pools to search: whole scenario files, and the steps of all of them in one flat list.
  std::vector<json> files, steps;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".json") {
      // Scenario files may contain comments, which are dropped here. Exceptions are on, so a
      // malformed file fails the test.
      json f = json::parse(std::ifstream(e.path()), nullptr, true, /*ignore_comments=*/true);
      files.push_back(f);
      for (auto& s : f["steps"]) steps.push_back(s);
    }
  int examples = 0;
  for (const char* doc : {"docs/scenarios.md", "README.md"}) {
    std::ifstream in(root / doc);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // The loop header does not advance; the end of the body moves past the closing fence. The 8
    // added to at is the length of the opening fence with its line break.
    for (size_t at = text.find("```json\n"); at != std::string::npos; at = text.find("```json\n", at)) {
      size_t begin = at + 8, end = text.find("```", begin);
      ASSERT_NE(end, std::string::npos) << doc;
      // Comments are not accepted here, unlike in the scenario files, and a parse error yields a
      // discarded value instead of an exception, so that the message can quote the example.
      json example = json::parse(text.substr(begin, end - begin), nullptr, false);
      ASSERT_FALSE(example.is_discarded()) << doc << ": not JSON:\n" << text.substr(begin, end - begin);
      // An example with a "steps" key counts as a whole file, anything else as a single step.
      const std::vector<json>& pool = example.contains("steps") ? files : steps;
      EXPECT_NE(std::find(pool.begin(), pool.end(), example), pool.end())
          << doc << ": this example is not in tests/scenarios/:\n" << example.dump();
      ++examples;
      at = end + 3;
    }
    for (size_t at = text.find("tests/scenarios/"); at != std::string::npos; at = text.find("tests/scenarios/", at + 1)) {
      size_t end = text.find(".json", at);
      // A .json more than 80 characters on belongs to some later text, so this mention is a bare
      // folder name.
      if (end == std::string::npos || end - at > 80) continue;
      // The 5 takes in the length of ".json".
      std::string name = text.substr(at, end + 5 - at);
      if (name.find_first_of(" *`") != std::string::npos) continue;  // a pattern, not a file
      EXPECT_TRUE(fs::exists(root / name)) << doc << " names " << name;
    }
  }
  // Without this the test would pass with nothing checked if the docs lost their examples or
  // marked them with another fence.
  EXPECT_GT(examples, 0);
}
