// Runs the benchmarks and then prints where the frame stands: each measure beside its peer (a
// library doing the same job) or its floor (a bare loop, the frame budget), all from this one run.
// Rows whose benchmarks were filtered out show "-".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using Opt = std::optional<double>;

struct Result {
  double ns = 0;  // time per iteration (real, or manual where the benchmark times itself)
  double cpuNs = 0;  // the benchmark thread's CPU time per iteration
  std::map<std::string, double> counters;
};

// The run's name without the timing suffixes benchmark adds ("/manual_time", "/real_time").
std::string Key(const benchmark::BenchmarkReporter::Run& r) {
  std::string name = r.benchmark_name();
  // Only the suffix itself is cut, so arguments stay in the key: "BM_CrowdStep/200/1/manual_time"
  // becomes "BM_CrowdStep/200/1", the form PrintTable looks up.
  for (std::string suffix : {"/manual_time", "/real_time", "/process_time"}) {
    size_t at = name.find(suffix);
    if (at != std::string::npos) name.erase(at, suffix.size());
  }
  // Repeated benchmarks carry their count ("/repeats:6").
  if (size_t at = name.find("/repeats:"); at != std::string::npos) name.erase(at);
  return name;
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, Result> results;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool aggregate = r.run_type == Run::RT_Aggregate;
      if (aggregate && r.aggregate_name != "median") continue;
      std::string key = Key(r);
      if (aggregate) {
        size_t at = key.rfind("_median");
        if (at != std::string::npos) key.erase(at);
      }
      Result res;
      res.ns = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      res.cpuNs = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e9;
      for (auto& [name, c] : r.counters) res.counters[name] = c.value;
      results[key] = res;  // with repetitions the median aggregate comes last and wins
    }
    ConsoleReporter::ReportRuns(runs);
  }

  Opt Ns(const std::string& key) const {
    auto it = results.find(key);
    if (it == results.end()) return std::nullopt;
    return it->second.ns;
  }
  Opt CpuNs(const std::string& key) const {
    auto it = results.find(key);
    if (it == results.end()) return std::nullopt;
    return it->second.cpuNs;
  }
  Opt Counter(const std::string& key, const std::string& name) const {
    auto it = results.find(key);
    if (it == results.end()) return std::nullopt;
    auto c = it->second.counters.find(name);
    if (c == it->second.counters.end()) return std::nullopt;
    return c->second;
  }
};

std::string Time(Opt ns) {
  if (!ns) return "-";
  char buf[48];
  // The unit is chosen by magnitude, because a difference of two noisy timings can be negative:
  // -2500 prints as "-2.50 µs".
  if (std::fabs(*ns) < 1e3)
    std::snprintf(buf, sizeof buf, "%.1f ns", *ns);
  else if (std::fabs(*ns) < 1e6)
    std::snprintf(buf, sizeof buf, "%.2f µs", *ns / 1e3);
  else
    std::snprintf(buf, sizeof buf, "%.2f ms", *ns / 1e6);
  return buf;
}

Opt Quot(Opt a, Opt b) {
  // A zero or negative divisor also counts as not measured. It can come from a subtraction, such
  // as a per-enemy cost lost in noise.
  if (!a || !b || *b <= 0) return std::nullopt;
  return *a / *b;
}
Opt Div(Opt a, double d) { return a ? Opt(*a / d) : std::nullopt; }
Opt Minus(Opt a, Opt b) { return a && b ? Opt(*a - *b) : std::nullopt; }

std::string Fmt(Opt v, const char* fmt) {
  if (!v) return "-";
  char buf[48];
  // The format must hold exactly one conversion for a double; a percent sign meant as text has to
  // be doubled. Output beyond 47 bytes is cut off.
  std::snprintf(buf, sizeof buf, fmt, *v);
  return buf;
}

// A goal met, missed, or not measured.
std::string Verdict(Opt value, double limit, bool atMost = true) {
  // The limit itself counts as met in both directions. With atMost false the value has to reach
  // the limit, as for "at least 20× cheaper".
  if (!value) return "-";
  return (atMost ? *value <= limit : *value >= limit) ? "met" : "MISSED";
}

void PrintTable(const TableReporter& t) {
  struct Row {
    std::string measure, now, peer, ratio, goal, verdict;
  };
  std::vector<Row> rows;

  for (int n : {1, 4, 16}) {
    std::string a = std::to_string(n);
    Opt raise = t.Ns("BM_Raise/" + a), fn = t.Ns("BM_StdFunctionLoop/" + a), sig = t.Ns("BM_Signals2/" + a);
    rows.push_back({"event raise, " + a + (n == 1 ? " handler" : " handlers"), Time(raise),
                    "std::function loop " + Time(fn) + "; Boost.Signals2 " + Time(sig),
                    Fmt(Quot(raise, fn), "%.2f×") + "; Signals2 " + Fmt(Quot(sig, raise), "%.1f× slower"),
                    "≤ 1.5× the loop", Verdict(Quot(raise, fn), 1.5)});
  }
  {
    Opt save = t.Ns("BM_PrefFrameSave/1"), autocommit = t.Ns("BM_SqliteAutocommitWrite");
    rows.push_back({"one saved key + its frame hand-off (main thread)", Time(save),
                    "SQLite autocommit write (WAL) " + Time(autocommit),
                    Fmt(Quot(autocommit, save), "%.0f× cheaper"), "≥ 20× cheaper",
                    Verdict(Quot(autocommit, save), 20, false)});
  }
  {
    Opt save = t.Ns("BM_PrefFrameSave/100");
    Opt writer = t.Counter("BM_PrefFrameSave/100", "writer_us");
    rows.push_back({"frame with 100 changed keys (main thread)", Time(save),
                    "frame budget 250 µs; the writer's commit " + Time(Div(writer, 1e-3)),
                    Fmt(Quot(save, 250e3), "%.2f× the budget"), "≤ 20 µs", Verdict(save, 20e3)});
  }
  {
    Opt frame = t.Ns("BM_FramePieces/10000"), empty = t.Ns("BM_FramePieces/0");
    Opt bare = Div(t.Ns("BM_BareVirtualLoop/10000"), 10000);
    // Idle pieces may cost less than the timer's noise: a frame a little under the empty one counts as 0.
    Opt per = frame && empty ? Opt(std::max(0.0, (*frame - *empty) / 10000)) : std::nullopt;
    rows.push_back({"frame with 10,000 live pieces", Time(frame) + " (" + Time(per) + " a piece over " + Time(empty) + ")",
                    "bare loop of virtual updates " + Time(bare) + " an object", Fmt(Quot(per, bare), "%.2f×"),
                    "≤ 4× the bare loop", Verdict(Quot(per, bare), 4)});
  }
  {
    Opt small = t.Ns("BM_PhysicsStep/1000"), big = t.Ns("BM_PhysicsStep/10000");
    Opt pairs = Quot(t.Counter("BM_PhysicsStep/10000", "pairs"), t.Counter("BM_PhysicsStep/1000", "pairs"));
    rows.push_back({"physics step, 1k → 10k colliders, same density", Time(small) + " → " + Time(big),
                    "linear would be " + Time(Div(small, 0.1)) + "; trigger pairs " + Fmt(pairs, "%.2f×"),
                    Fmt(Quot(big, small), "%.1f× for 10×"), "≤ 11×", Verdict(Quot(big, small), 11)});
    // Rows without a goal that tell the step's own growth from its data's, each 1k against 10k.
    auto growth = [&](const std::string& what, const std::string& bench) {
      Opt at1k = t.Ns(bench + "/1000"), at10k = t.Ns(bench + "/10000");
      rows.push_back({what, Time(at1k) + " → " + Time(at10k), "linear would be " + Time(Div(at1k, 0.1)),
                      Fmt(Quot(at10k, at1k), "%.1f× for 10×"), "-", "-"});
    };
    growth("the same, each step from an emptied core cache", "BM_PhysicsStepColdCache");
    // The step with all of its own state in compact arrays of its own.
    growth("a sketch of the step with its state in arrays of its own, same pairs", "BM_PhysicsSketch");
    // What the memory behind the reports costs on its own, with no physics.
    growth("the floor: bodies moved, their shapes, each report's behaviour called", "BM_PhysicsFloor");
  }
  {
    Opt main = t.Ns("BM_CrowdStep/200/1"), worker = t.Counter("BM_CrowdStep/200/1", "worker_us");
    rows.push_back({"Detour crowd, 200 agents (enemies and workers), crossing paths (main thread)", Time(main),
                    "frame budget 250 µs; the crowd update itself " + Time(Div(worker, 1e-3)),
                    Fmt(Quot(main, 250e3), "%.2f× the budget"), "< 100 µs", Verdict(main, 100e3)});
  }

  // The frame budget of whole scenes at their busiest.
  const double budget = 250e3;
  {
    Opt frame = t.Ns("BM_HeadlessFrameYardProducing");
    Opt machines = t.Counter("BM_HeadlessFrameYardProducing", "machines");
    rows.push_back({"frame, every machine of the yard producing (" + Fmt(machines, "%.0f") + " machines)", Time(frame),
                    "frame budget 250 µs", Fmt(Quot(frame, budget), "%.2f× the budget"), "≤ 250 µs",
                    Verdict(frame, budget)});
  }
  {
    Opt frame = t.Ns("BM_TowersShooting/60");
    rows.push_back({"frame, 3 towers of archers shooting at 60 enemies", Time(frame), "frame budget 250 µs",
                    Fmt(Quot(frame, budget), "%.2f× the budget"), "≤ 250 µs", Verdict(frame, budget)});
    Opt few = t.Ns("BM_ArcherShot/15"), many = t.Ns("BM_ArcherShot/240");
    rows.push_back({"one shot, target choice included, 15 → 240 enemies listed", Time(few) + " → " + Time(many),
                    "linear would be " + Time(Div(few, 1.0 / 16)), Fmt(Quot(many, few), "%.1f× for 16×"), "≤ 16×",
                    Verdict(Quot(many, few), 16)});
  }
  {
    Opt none = t.Ns("BM_FrameWithEnemies/0"), sixty = t.Ns("BM_FrameWithEnemies/60"), many = t.Ns("BM_FrameWithEnemies/200");
    Opt each60 = Div(Minus(sixty, none), 60), each200 = Div(Minus(many, none), 200);
    // A busy machine shows in the wall time: the main thread's own CPU time and the crowd's step
    // (on its worker, beside the frame) say which side grew.
    rows.push_back({"frame, 60 enemies walking, fighting and shot", Time(sixty),
                    "the frame without enemies " + Time(none) + "; " + Time(each60) + " an enemy; main thread " +
                        Time(t.CpuNs("BM_FrameWithEnemies/60")) + " CPU, crowd step " +
                        Time(Div(t.Counter("BM_FrameWithEnemies/60", "crowd_us"), 1e-3)),
                    Fmt(Quot(sixty, budget), "%.2f× the budget"), "≤ 250 µs", Verdict(sixty, budget)});
    rows.push_back({"frame, 200 enemies", Time(many), Time(each200) + " an enemy (" + Time(each60) + " at 60)",
                    Fmt(Quot(each200, each60), "%.2f× the cost an enemy at 60"), "linear (≈ 1×)", "-"});
  }
  {
    Opt without = t.Ns("BM_FrameWithWorkers/0"), with = t.Ns("BM_FrameWithWorkers/1");
    Opt share = Minus(with, without);
    rows.push_back({"frame, 12 bots and 6 carriers working beside 60 enemies", Time(with),
                    "the 60 enemies alone " + Time(without) + "; the workers' share " + Time(share) + "; main thread " +
                        Time(t.CpuNs("BM_FrameWithWorkers/1")) + " CPU, crowd step " +
                        Time(Div(t.Counter("BM_FrameWithWorkers/1", "crowd_us"), 1e-3)),
                    Fmt(Quot(with, budget), "%.2f× the budget"), "≤ 250 µs", Verdict(with, budget)});
  }

  std::printf("\n| measure | now | peer or floor in the same run | ratio | goal | |\n|---|---|---|---|---|---|\n");
  for (auto& r : rows)
    std::printf("| %s | %s | %s | %s | %s | %s |\n", r.measure.c_str(), r.now.c_str(), r.peer.c_str(),
                r.ratio.c_str(), r.goal.c_str(), r.verdict.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // Benchmarks that repeat (the ratios of two sizes) take turns with each other, so that a change
  // of load on the machine during the run falls on both sides of a ratio alike.
  std::vector<char*> args(argv, argv + argc);
  // Must live until the benchmarks are done, because args holds a pointer into its buffer and not
  // a copy.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  // A prefix test, so the flag counts as given with any value and the caller's choice stands.
  for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_enable_random_interleaving", 0) == 0;
  // Goes in behind the program name, which Initialize expects at index 0.
  if (!given) args.insert(args.begin() + 1, interleave.data());
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Has to follow the run, since the reporter fills its results only while benchmarks are
  // reported.
  PrintTable(reporter);
  return 0;
}
