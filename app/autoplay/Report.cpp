/*
 * Turns the record of one autoplay run into three texts and writes them to a directory. The
 * Markdown, CSV and SVG builders each read the same constant record and return a string, so they
 * can be called alone and in any order; the writer calls them in turn and puts each result in its
 * own file. Small helpers shared by the builders format numbers and names and pick the resource
 * kinds worth showing. The tower columns and curves are laid out from the first sample, and later
 * samples are matched to them by position.
 */
#include "app/autoplay/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/frame/Enums.h"

namespace tw::autoplay {

namespace {

std::string Fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

std::string StoneName(int i) { return game::Name(static_cast<StoneType>(i)); }

// Resource kinds that showed up in the run (held, earned or spent at some point).
std::vector<int> UsedKinds(const RunRecord& r) {
  // Index 0 is left out here and in the CSV columns, so at most twelve kinds come back, in
  // ascending order.
  std::vector<int> out;
  for (int k = 1; k < kStoneTypes; ++k) {
    bool used = r.earned[static_cast<size_t>(k)] || r.spent[static_cast<size_t>(k)];
    // The samples are searched too, so a kind that was held but neither earned nor spent still
    // gets its row and curve.
    for (const Sample& s : r.samples) used = used || s.counts[static_cast<size_t>(k)] != 0;
    if (used) out.push_back(k);
  }
  return out;
}

// Makes text fit one cell of a Markdown table: a bare pipe would end the cell and a line break
// would end the row.
std::string Escape(std::string s) {
  std::string o;
  for (char c : s) {
    if (c == '|') o += "\\|";
    else if (c == '\n') o += ' ';
    else o += c;
  }
  return o;
}

}  // namespace

std::string Clock(double seconds) {
  // Task times start at -1 and stay there until the event happens, so an event that never came
  // shows as a dash.
  if (seconds < 0) return "-";
  // The small addition keeps a time summed from frame steps from falling a second short:
  // 59.9999999 gives 1:00, not 0:59. Minutes are not folded into hours, so 3725 seconds gives
  // 62:05.
  long long s = static_cast<long long>(std::floor(seconds + 1e-6));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  return buf;
}

std::string ReportMarkdown(const RunRecord& r) {
  std::ostringstream o;
  o << "# Autoplay report\n\n";
  o << "- Outcome: " << r.outcome << "\n";
  o << "- Scene: " << r.scene << ", seed " << r.seed << ", " << r.fps << " frames per simulated second\n";
  o << "- Simulated time: " << Clock(r.simulated) << " (" << Fixed(r.simulated, 1) << " s, " << r.frames << " frames)\n";
  // Scales the wall time to one simulated hour: 10 s for 1200 simulated seconds gives 30.0. A run
  // with no simulated time prints 0 instead of dividing by zero.
  o << "- Wall time: " << Fixed(r.wall, 2) << " s (" << Fixed(r.simulated > 0 ? r.wall / r.simulated * 3600 : 0, 1)
    << " s per simulated hour)\n";
  o << "- Tasks claimed: ";
  int claimed = 0;
  // The comparison adds 1 or 0; a claim at time 0 counts, because only a negative time means
  // unclaimed.
  for (const TaskRecord& t : r.tasks) claimed += t.claimedAt >= 0;
  o << claimed << " of " << r.chainLength << "\n";
  o << "- Walked: " << Fixed(r.walked, 0) << " units\n";
  if (r.deadEnd) o << "\n## Dead end\n\n```\n" << r.deadEndMessage << "\n```\n";

  o << "\n## Tasks\n\n| # | task | kind | text | shown | done | claimed | took |\n|---|---|---|---|---|---|---|---|\n";
  for (const TaskRecord& t : r.tasks) {
    // An unclaimed task is measured up to the end of the run: shown at 100 in a run of 160.5
    // seconds, it reads 60.5 s (open).
    double end = t.claimedAt >= 0 ? t.claimedAt : r.simulated;
    o << "| " << t.index + 1 << " | " << t.type << " | " << t.kind << " | " << Escape(t.text) << " | " << Clock(t.shownAt)
      << " | " << Clock(t.doneAt) << " | " << Clock(t.claimedAt) << " | " << Fixed(end - t.shownAt, 1) << " s"
      << (t.claimedAt < 0 ? " (open)" : "") << " |\n";
  }

  o << "\n## Longest waits\n\n";
  // Sorted as a copy, since the record is constant. The stable sort leaves waits of equal length
  // in the order they were recorded.
  std::vector<WaitRecord> waits = r.waits;
  std::stable_sort(waits.begin(), waits.end(), [](const WaitRecord& a, const WaitRecord& b) { return a.length() > b.length(); });
  if (waits.size() > 10) waits.resize(10);
  if (waits.empty()) {
    o << "No wait of a second or more.\n";
  } else {
    o << "| from | length | waiting for |\n|---|---|---|\n";
    for (const WaitRecord& w : waits) o << "| " << Clock(w.from) << " | " << Fixed(w.length(), 1) << " s | " << Escape(w.what) << " |\n";
  }

  o << "\n## Resources\n\n| resource | earned | spent | held at the end |\n|---|---|---|---|\n";
  for (int k : UsedKinds(r)) {
    // This is the count in the last sample, or 0 when nothing was sampled.
    int held = r.samples.empty() ? 0 : r.samples.back().counts[static_cast<size_t>(k)];
    o << "| " << StoneName(k) << " | " << r.earned[static_cast<size_t>(k)] << " | " << r.spent[static_cast<size_t>(k)] << " | "
      << held << " |\n";
  }

  o << "\n## Fights\n\n- Enemies killed: " << r.enemiesKilled << "\n- Player deaths: " << r.playerDeaths << "\n";
  o << "- Deaths and restarts:" << (r.restarts.empty() ? " none" : "") << "\n";
  for (const std::string& s : r.restarts) o << "  - " << s << "\n";

  o << "\n## Towers over time\n\n";
  if (r.samples.empty() || r.samples.front().towers.empty()) {
    o << "No tower on the island.\n";
  } else {
    o << "| time |";
    for (const TowerView& t : r.samples.front().towers) o << " tower " << t.id << " state | health | arrows |";
    o << "\n|---|";
    // Three columns for each tower, matching the header cells above; the two must change together.
    for (size_t i = 0; i < r.samples.front().towers.size(); ++i) o << "---|---|---|";
    o << "\n";
    // One row a minute, and the last sample.
    for (size_t i = 0; i < r.samples.size(); ++i) {
      const Sample& s = r.samples[i];
      // With samples 10 seconds apart, 120 leaves almost 0 and gets a row, while 130 leaves 10 and
      // does not. Samples less than a second apart would give several rows a minute.
      bool minute = std::fmod(s.time + 1e-6, 60.0) < 1.0;
      if (!minute && i + 1 != r.samples.size()) continue;
      o << "| " << Clock(s.time) << " |";
      for (const TowerView& t : s.towers) o << " " << t.state << "/" << t.states - 1 << " | " << Fixed(t.health, 0) << " | " << t.arrows << " |";
      o << "\n";
    }
  }
  return o.str();
}

std::string TimelineCsv(const RunRecord& r) {
  std::ostringstream o;
  o << "time";
  for (int k = 1; k < kStoneTypes; ++k) o << "," << StoneName(k);
  o << ",backpack,backpack_max,enemies,task_level,player_health";
  // The first sample fixes the tower columns for the whole file.
  std::vector<int> towerIds;
  if (!r.samples.empty())
    for (const TowerView& t : r.samples.front().towers) towerIds.push_back(t.id);
  for (int id : towerIds) o << ",tower" << id << "_state,tower" << id << "_health,tower" << id << "_arrows";
  o << "\n";
  for (const Sample& s : r.samples) {
    o << Fixed(s.time, 0);
    for (int k = 1; k < kStoneTypes; ++k) o << "," << s.counts[static_cast<size_t>(k)];
    o << "," << s.fill << "," << s.capacity << "," << s.enemies << "," << s.taskLevel << "," << Fixed(s.playerHealth, 0);
    for (size_t i = 0; i < towerIds.size(); ++i) {
      // A sample with fewer towers than the header still writes three empty cells for each one
      // lacking, so every row keeps the same number of columns.
      if (i < s.towers.size())
        o << "," << s.towers[i].state << "," << Fixed(s.towers[i].health, 0) << "," << s.towers[i].arrows;
      else
        o << ",,,";
    }
    o << "\n";
  }
  return o.str();
}

std::string CurvesSvg(const RunRecord& r) {
  // Two panels sharing the time axis: resource counters and tower arrows (left scale), the task
  // level (right scale).
  const double W = 960, H = 540, L = 70, R = 70, T = 40, B = 60;
  const double pw = W - L - R, ph = H - T - B;
  // The floors on the three maxima (60 seconds, 10 units, 1 level) keep the scales below from
  // dividing by zero when the run is empty.
  double tmax = 60;
  for (const Sample& s : r.samples) tmax = std::max(tmax, s.time);
  double vmax = 10;
  std::vector<int> kinds = UsedKinds(r);
  for (const Sample& s : r.samples) {
    for (int k : kinds) vmax = std::max(vmax, static_cast<double>(s.counts[static_cast<size_t>(k)]));
    for (const TowerView& t : s.towers) vmax = std::max(vmax, static_cast<double>(t.arrows));
  }
  double lmax = std::max(1, r.chainLength);
  auto X = [&](double t) { return L + pw * t / tmax; };
  // SVG y grows downwards, so values are subtracted from the bottom edge: 0 lands at 480 and the
  // maximum at 40.
  auto Y = [&](double v) { return T + ph - ph * v / vmax; };
  auto YL = [&](double v) { return T + ph - ph * v / lmax; };
  static const char* kColours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b",
                                   "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939"};
  std::ostringstream o;
  o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W << " " << H
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  o << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  o << "<text x=\"" << W / 2 << "\" y=\"22\" text-anchor=\"middle\" font-size=\"15\">Autoplay, seed " << r.seed
    << ": counters, tower arrows and task level</text>\n";
  // Axes with ticks.
  o << "<g stroke=\"black\" fill=\"none\"><rect x=\"" << L << "\" y=\"" << T << "\" width=\"" << pw << "\" height=\"" << ph
    << "\"/></g>\n";
  // Keeps the time labels from crowding: a run of 1800 seconds gets a tick every 300, seven in
  // all.
  double step = tmax <= 600 ? 60 : tmax <= 3600 ? 300 : 600;
  for (double t = 0; t <= tmax + 1e-6; t += step)
    o << "<line x1=\"" << X(t) << "\" y1=\"" << T + ph << "\" x2=\"" << X(t) << "\" y2=\"" << T + ph + 5
      << "\" stroke=\"black\"/><text x=\"" << X(t) << "\" y=\"" << T + ph + 18 << "\" text-anchor=\"middle\">" << Clock(t)
      << "</text>\n";
  o << "<text x=\"" << L + pw / 2 << "\" y=\"" << H - 22 << "\" text-anchor=\"middle\">simulated time (min:s)</text>\n";
  for (int i = 0; i <= 5; ++i) {
    double v = vmax * i / 5;
    o << "<text x=\"" << L - 8 << "\" y=\"" << Y(v) + 4 << "\" text-anchor=\"end\">" << Fixed(v, 0) << "</text>\n";
    o << "<line x1=\"" << L << "\" y1=\"" << Y(v) << "\" x2=\"" << L + pw << "\" y2=\"" << Y(v)
      << "\" stroke=\"#ddd\"/>\n";
  }
  o << "<text transform=\"translate(18," << T + ph / 2 << ") rotate(-90)\" text-anchor=\"middle\">units held / arrows</text>\n";
  // A chain of 23 steps by 4 and labels 0 to 20. The minimum step of 1 matters for chains shorter
  // than 5, where the integer division gives 0 and the loop would never end.
  for (int i = 0; i <= static_cast<int>(lmax); i += std::max(1, static_cast<int>(lmax) / 5))
    o << "<text x=\"" << L + pw + 8 << "\" y=\"" << YL(i) + 4 << "\">" << i << "</text>\n";
  o << "<text transform=\"translate(" << W - 18 << "," << T + ph / 2
    << ") rotate(90)\" text-anchor=\"middle\">task level</text>\n";
  struct Series {
    std::string name, colour, dash;
    std::vector<std::pair<double, double>> pts;
    bool level = false;
  };
  std::vector<Series> series;
  // One colour counter runs through kinds and then towers, so towers carry on where the kinds
  // stopped; after twelve curves the colours repeat.
  size_t c = 0;
  for (int k : kinds) {
    Series s{StoneName(k), kColours[c++ % 12], "", {}, false};
    for (const Sample& p : r.samples) s.pts.emplace_back(p.time, p.counts[static_cast<size_t>(k)]);
    series.push_back(std::move(s));
  }
  if (!r.samples.empty())
    for (size_t i = 0; i < r.samples.front().towers.size(); ++i) {
      Series s{"tower " + std::to_string(r.samples.front().towers[i].id) + " arrows", kColours[c++ % 12], "6,3", {}, false};
      // A sample without this tower adds no point, and the line runs straight on to the next one
      // that has it.
      for (const Sample& p : r.samples)
        if (i < p.towers.size()) s.pts.emplace_back(p.time, p.towers[i].arrows);
      series.push_back(std::move(s));
    }
  // Added last, so it is painted over the other curves; its flag selects the right-hand scale.
  Series lv{"task level", "black", "2,2", {}, true};
  for (const Sample& p : r.samples) lv.pts.emplace_back(p.time, p.taskLevel);
  series.push_back(std::move(lv));
  for (const Series& s : series) {
    // Without samples no curve is drawn, though the legend below still names each series.
    if (s.pts.empty()) continue;
    o << "<polyline fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"" << (s.level ? 2 : 1.5) << "\"";
    if (!s.dash.empty()) o << " stroke-dasharray=\"" << s.dash << "\"";
    o << " points=\"";
    for (auto [t, v] : s.pts) o << Fixed(X(t), 1) << "," << Fixed(s.level ? YL(v) : Y(v), 1) << " ";
    o << "\"/>\n";
  }
  // Legend.
  double lx = L + 10, ly = T + 14;
  for (const Series& s : series) {
    o << "<line x1=\"" << lx << "\" y1=\"" << ly - 4 << "\" x2=\"" << lx + 22 << "\" y2=\"" << ly - 4 << "\" stroke=\""
      << s.colour << "\" stroke-width=\"2\"" << (s.dash.empty() ? "" : " stroke-dasharray=\"" + s.dash + "\"") << "/>";
    o << "<text x=\"" << lx + 28 << "\" y=\"" << ly << "\">" << s.name << "</text>\n";
    ly += 16;
  }
  o << "</svg>\n";
  return o.str();
}

bool WriteReport(const RunRecord& r, const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  // Passing an error code makes a failure come back as a value rather than an exception; a
  // directory that already exists is no error.
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create the report directory " + dir + ": " + ec.message();
    return false;
  }
  // Replaces an earlier report of the same name. A file that could not be opened leaves the stream
  // failed, so the one test after writing covers that case too.
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream f(fs::path(dir) / name, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) error = "cannot write " + (fs::path(dir) / name).string();
    return static_cast<bool>(f);
  };
  // Stops at the first failure: later files are neither built nor written, those already written
  // stay, and the error names the file that failed.
  return write("report.md", ReportMarkdown(r)) && write("timeline.csv", TimelineCsv(r)) && write("curves.svg", CurvesSvg(r));
}

}  // namespace tw::autoplay
