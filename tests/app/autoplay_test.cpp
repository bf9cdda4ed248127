#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Autoplay.h"
#include "app/Session.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"
#include "game/progression/TaskManagerNew.h"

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

// The shipped chain as a fresh start reads it: each task's kind, its target's object, and whether
// that target is revealed by a task (so it is hidden while that task is not done).
struct ShippedTask {
  tw::game::QueryType kind;
  std::string target;
  bool revealedByATask = false;
};
std::vector<ShippedTask> ShippedChain() {
  std::vector<ShippedTask> out;
  fs::path save = TempDir("chain");
  Options o;
  o.saveDir = save.string();
  o.logLevel = "warn";
  {
    tw::app::Session s(o);
    s.Start("MainScene");
    if (auto* m = tw::game::TaskManagerNew::instance.get()) {
      for (const auto& t : m->TaskDataList)
        out.push_back({t.queryType, t.openObjectTaskValue.openObject ? t.openObjectTaskValue.openObject->name : ""});
      for (size_t i = 0; i < out.size(); ++i)
        for (const auto& t : m->TaskDataList)
          if (t.areaIndicator.statue && t.areaIndicator.connectedArea &&
              t.areaIndicator.connectedArea.get() == m->TaskDataList[i].openObjectTaskValue.openObject.get())
            out[i].revealedByATask = true;
    }
  }
  fs::remove_all(save);
  return out;
}

}  // namespace

// From a fresh save the bot plays the first ten tasks of the shipped chain (all of them while
// the chain is shorter), claiming each, without a dead end.
TEST(Autoplay, PlaysTheFirstTenTasksFromAFreshSave) {
  Options o;
  o.seed = 7;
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
  std::vector<ShippedTask> chain = ShippedChain();
  int index = -1;
  for (size_t i = 0; i < chain.size() && index < 0; ++i)
    if (chain[i].kind == tw::game::QueryType::OpenObj && chain[i].revealedByATask) index = static_cast<int>(i);
  if (index < 0) GTEST_SKIP() << "the shipped chain has no build task whose area a task reveals yet";
  fs::path save = TempDir("hidden");
  {
    // The chain stands at the build task while no task before it is done: its area stays hidden.
    tw::PrefStore store(save.string());
    tw::Prefs::SetStore(&store);
    tw::Prefs::SetInt("start", 1);
    tw::Prefs::SetInt("TaskLevel", index);
    tw::Prefs::Save();
    tw::Prefs::SetStore(nullptr);
  }
  Options o;
  o.saveDir = save.string();
  o.autoplayMinutes = 5;
  o.deadEndMinutes = 0.5;
  Played r = Autoplay(o);
  EXPECT_EQ(r.code, 1) << r.out << r.err;
  EXPECT_TRUE(r.record.deadEnd);
  EXPECT_NE(r.err.find("dead end: no progress for 30 simulated seconds"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("building " + chain[static_cast<size_t>(index)].target), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("is hidden"), std::string::npos) << r.err;
  fs::remove_all(save);
}

// Two runs with the same seed write the same report, wall times aside.
TEST(Autoplay, TheSameSeedGivesTheSameReport) {
  std::string files[2][3];
  for (int k = 0; k < 2; ++k) {
    fs::path dir = TempDir("same" + std::to_string(k));
    Options o;
    o.seed = 3;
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
