#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/App.h"
#include "app/Autoplay.h"
#include "app/Session.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"

namespace fs = std::filesystem;
using tw::app::Options;
using tw::autoplay::RunRecord;

namespace {

struct Played {
  int code = 0;
  std::string out, err;
  RunRecord record;
};

Played Autoplay(Options o) {
  o.logLevel = "warn";
  std::ostringstream so, se;
  Played r;
  r.code = tw::app::RunAutoplay(o, so, se, &r.record);
  r.out = so.str();
  r.err = se.str();
  return r;
}

fs::path TempDir(const std::string& name) {
  fs::path p = fs::temp_directory_path() / ("tw-autoplay-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

int Claimed(const RunRecord& r) {
  int n = 0;
  for (const auto& t : r.tasks) n += t.claimedAt >= 0;
  return n;
}

std::string Slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A copy of the shipped content in which the build area of the first build task that an earlier
// task reveals is revealed only by the last task: its index, the area's name, the copy's directory.
struct HiddenArea {
  int task = -1;
  std::string area;
  fs::path data;
};
HiddenArea ContentWithAHiddenArea() {
  HiddenArea h;
  fs::path from = tw::app::FindDataDir("");
  fs::path progression = fs::path("scenes") / "MainScene" / "progression.json";
  std::ifstream in(from / progression);
  if (!in) return h;
  nlohmann::json scene = nlohmann::json::parse(in);
  nlohmann::json* tasks = nullptr;
  for (auto& o : scene["objects"])
    if (o.contains("components"))
      for (auto& c : o["components"])
        if (c.value("type", "") == "TaskManagerNew" && c.contains("TaskDataList")) tasks = &c["TaskDataList"];
  if (!tasks) return h;
  auto ref = [](const nlohmann::json& j) { return j.is_object() && j.contains("object") ? j["object"].get<std::string>() : std::string(); };
  for (size_t i = 0; i < tasks->size() && h.task < 0; ++i) {
    const auto& t = (*tasks)[i];
    if (t.value("queryType", "") != "OpenObj") continue;
    std::string area = ref(t["openObjectTaskValue"].value("openObject", nlohmann::json()));
    // The reveal moves to the last task: the area stays hidden (as areas that a task reveals are)
    // while the chain stands at its build task.
    bool revealed = false;
    for (size_t j = 0; j < i; ++j) {
      auto& r = (*tasks)[j];
      if (r.contains("areaIndicator") && ref(r["areaIndicator"].value("connectedArea", nlohmann::json())) == area &&
          r["areaIndicator"].value("statue", false)) {
        tasks->back()["areaIndicator"] = r["areaIndicator"];
        r.erase("areaIndicator");
        revealed = true;
      }
    }
    if (revealed && i + 1 < tasks->size()) {
      h.task = static_cast<int>(i);
      h.area = area.substr(area.find_last_of('/') + 1);
    }
  }
  if (h.task < 0) return h;
  h.data = TempDir("data");
  fs::copy(from, h.data, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream(h.data / progression) << scene.dump(1);
  return h;
}
}  // namespace

// From a fresh save the bot plays the first ten tasks of the shipped chain (all of them while
// the chain is shorter), claiming each, without a dead end.
TEST(Autoplay, PlaysTheFirstTenTasksFromAFreshSave) {
  Options o;
  o.seed = 7;
  // The game at 30 frames a second (the same fixed physics step): a quarter of the frames to run.
  o.fps = 30;
  o.autoplayUntil = "10";
  o.autoplayMinutes = 20;
  Played r = Autoplay(o);
  if (r.record.chainLength == 0) GTEST_SKIP() << "the shipped scene has no task chain yet";
  int want = std::min(10, r.record.chainLength);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_EQ(Claimed(r.record), want) << r.out << r.err;
  for (const auto& t : r.record.tasks)
    if (t.index < want) {
      EXPECT_GE(t.claimedAt, t.shownAt) << "task " << t.index + 1 << " " << t.type;
    }
}

// A save whose current task is to build an area that is still hidden: the bot cannot pay, and
// says so once nothing has moved for the dead-end time.
TEST(Autoplay, AHiddenBuildAreaIsADeadEndThatSaysWhy) {
  HiddenArea hidden = ContentWithAHiddenArea();
  if (hidden.task < 0) GTEST_SKIP() << "the shipped chain has no build task whose area a task reveals yet";
  fs::path save = TempDir("hidden");
  {
    tw::PrefStore store(save.string());
    tw::Prefs::SetStore(&store);
    tw::Prefs::SetInt("start", 1);
    tw::Prefs::SetInt("TaskLevel", hidden.task);
    tw::Prefs::Save();
    tw::Prefs::SetStore(nullptr);
  }
  Options o;
  o.saveDir = save.string();
  o.dataDir = hidden.data.string();
  o.autoplayMinutes = 5;
  o.deadEndMinutes = 0.5;
  Played r = Autoplay(o);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(r.record.deadEnd);
  EXPECT_NE(r.err.find("dead end: no progress for 30 simulated seconds"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("building " + hidden.area), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is hidden"), std::string::npos) << r.err;
  fs::remove_all(save);
  fs::remove_all(hidden.data);
}

// Two runs with the same seed write the same report, wall times aside.
TEST(Autoplay, TheSameSeedGivesTheSameReport) {
  std::string files[2][3];
  for (int k = 0; k < 2; ++k) {
    fs::path dir = TempDir("same" + std::to_string(k));
    Options o;
    o.seed = 3;
    o.fps = 60;
    o.autoplayMinutes = 0.75;
    o.reportDir = dir.string();
    Played r = Autoplay(o);
    ASSERT_NE(r.code, 2) << r.out << r.err;
    std::string md = Slurp(dir / "report.md"), kept;
    std::istringstream lines(md);
    for (std::string line; std::getline(lines, line);)
      if (line.find("Wall time") == std::string::npos) kept += line + "\n";
    files[k][0] = kept;
    files[k][1] = Slurp(dir / "timeline.csv");
    files[k][2] = Slurp(dir / "curves.svg");
    fs::remove_all(dir);
  }
  EXPECT_EQ(files[0][0], files[1][0]);
  EXPECT_EQ(files[0][1], files[1][1]);
  EXPECT_EQ(files[0][2], files[1][2]);
  // The report has what a designer reads, and the timeline a header and a row per 10 s.
  EXPECT_NE(files[0][0].find("## Tasks"), std::string::npos);
  EXPECT_NE(files[0][0].find("## Longest waits"), std::string::npos);
  EXPECT_NE(files[0][0].find("## Resources"), std::string::npos);
  EXPECT_GE(std::count(files[0][1].begin(), files[0][1].end(), '\n'), 2);
  EXPECT_NE(files[0][2].find("<polyline"), std::string::npos);
}

// From the start of the second island (a save the bot left there, in tests/fixtures), the bot
// plays the rest of the chain and tower 22 never falls: the island makes its own arrows, and a
// load carried to the tower is handed over whole.
TEST(Autoplay, PlaysTheSecondIslandThroughWithoutAFall) {
  std::ifstream in(fs::path(TW_SOURCE_DIR) / "tests" / "fixtures" / "LevelOneStart.json");
  ASSERT_TRUE(in);
  nlohmann::json fixture = nlohmann::json::parse(in);
  fs::path save = TempDir("levelone");
  {
    tw::PrefStore store(save.string());
    tw::Prefs::SetStore(&store);
    for (const auto& [key, value] : fixture["prefs"].items()) {
      if (value.is_string()) tw::Prefs::SetString(key, value.get<std::string>());
      else tw::Prefs::SetInt(key, value.get<int>());
    }
    tw::Prefs::Save();
    tw::Prefs::SetStore(nullptr);
  }
  Options o;
  o.saveDir = save.string();
  o.seed = 2;
  o.fps = 30;
  o.autoplayMinutes = 40;
  Played r = Autoplay(o);
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("the chain is finished"), std::string::npos) << r.out << r.err;
  for (const std::string& restart : r.record.restarts) EXPECT_EQ(restart.find("fell"), std::string::npos) << restart;
  fs::remove_all(save);
}
