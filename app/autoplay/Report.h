#pragma once
// What one autoplay run did, sampled as it plays, and its three report files: report.md for the
// designer, timeline.csv (one row per 10 simulated seconds) and curves.svg.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay/Perception.h"

namespace tw::autoplay {

struct TaskRecord {
  int index = 0;
  std::string type;   // the task's own type name
  std::string kind;   // its query kind
  std::string text;
  double shownAt = 0;
  double doneAt = -1;
  double claimedAt = -1;
};

struct WaitRecord {
  std::string what;
  double from = 0, to = 0;
  double length() const { return to - from; }
};

struct Sample {
  double time = 0;
  std::array<int, kStoneTypes> counts{};
  int fill = 0, capacity = 0;
  std::vector<TowerView> towers;
  int enemies = 0;
  int taskLevel = 0;
  float playerHealth = 0;
};

struct RunRecord {
  uint64_t seed = 0;
  int fps = 120;
  std::string scene;
  std::string outcome;  // one line: where it stands
  bool deadEnd = false;
  std::string deadEndMessage;
  double simulated = 0;
  double wall = 0;
  long long frames = 0;
  double walked = 0;
  int chainLength = 0;
  std::vector<TaskRecord> tasks;
  std::vector<WaitRecord> waits;
  std::array<long long, kStoneTypes> earned{}, spent{};
  int enemiesKilled = 0;
  int playerDeaths = 0;
  std::vector<std::string> restarts;  // "12:30 tower 11 fell at state 0", ...
  std::vector<Sample> samples;        // every 10 simulated seconds
};

// "12:05" for 725 seconds.
std::string Clock(double seconds);
// Writes report.md, timeline.csv and curves.svg into `dir` (created). False with `error` set.
bool WriteReport(const RunRecord& r, const std::string& dir, std::string& error);
std::string ReportMarkdown(const RunRecord& r);
std::string TimelineCsv(const RunRecord& r);
std::string CurvesSvg(const RunRecord& r);

}  // namespace tw::autoplay
