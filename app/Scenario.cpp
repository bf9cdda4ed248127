/*
 * Runs a scenario file: reads and checks its header, settles scene, seed, frame rate and save
 * directory, then plays the steps in one or more lives of the game. Without kill steps there is
 * one life in this process. With them, each life runs in a forked child that sends its output and
 * result through a pipe, and the parent kills it and starts the next life after the kill step. All
 * lives share one save directory, which is how later steps see what survived.
 */
#include "app/Scenario.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/ScenarioRunner.h"
#include "engine/core/EventStats.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/PrefsSystem.h"
#include "engine/render/components/Camera.h"
#include "engine/ui/UI.h"

namespace tw::app {

namespace fs = std::filesystem;

namespace {

// Looks at the top-level steps only; the answer decides whether the run needs child processes.
bool HasKillStep(const json& steps) {
  for (auto& s : steps)
    if (s.is_object() && s.contains("kill")) return true;
  return false;
}

// A pipe may take fewer bytes than offered, so it goes on from where the last write stopped. A
// call interrupted by a signal is repeated.
bool WriteAll(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

// False also when the other end closes before n bytes have come, so a message cut short is never
// taken as whole.
bool ReadAll(int fd, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

int Runner::Run() {
  json file;
  try {
    file = ReadJsonFile(opts_.scenarioFile);
  } catch (const ContentError& e) {
    *err_ << "scenario: " << e.what() << "\n";
    return 2;
  }
  ScenarioHeader header;
  std::string problem;
  if (!ReadScenarioHeader(file, opts_.scenarioFile, header, problem)) {
    *err_ << "scenario: " << problem << "\n";
    return 2;
  }
  // A scene from the options beats the one in the file.
  scene_ = !opts_.scene.empty() ? opts_.scene : header.scene;
  // A scene file (tests' fixtures): read beside the scenario, added under its stem.
  if (fs::path(scene_).extension() == ".json") {
    // Tried beside the scenario first, then relative to the working directory.
    fs::path p = fs::path(opts_.scenarioFile).parent_path() / scene_;
    if (!fs::exists(p)) p = scene_;
    if (!fs::exists(p)) {
      *err_ << "scenario: " << opts_.scenarioFile << ": no scene file '" << scene_ << "'\n";
      return 2;
    }
    sceneFile_ = p.string();
    // "fixtures/yard.json" becomes the scene name "yard", while sceneFile_ keeps the path for Life
    // to load.
    scene_ = p.stem().string();
  }
  Options o = opts_;
  // The file's seed counts only while the option holds its default of 1: file seed 7 with option 5
  // runs with 5. The file's fps replaces the option's, and its dev can only switch the mode on.
  if (header.seed && opts_.seed == 1) o.seed = *header.seed;
  if (header.fps) o.fps = *header.fps;
  if (header.dev) o.dev = true;
  fps_ = o.fps > 0 ? o.fps : 120;
  std::string tempDir;
  if (o.saveDir.empty()) {
    char tmpl[] = "/tmp/timberwatch-scenario-XXXXXX";
    if (char* d = mkdtemp(tmpl)) tempDir = o.saveDir = d;
  }
  const json& steps = file["steps"];
  int code = HasKillStep(steps) ? RunInChildren(o, steps) : RunHere(o, steps);
  if (code == 0)
    *out_ << "scenario " << fs::path(opts_.scenarioFile).filename().string() << ": " << steps.size()
          << " steps passed\n";
  // Set only for a directory made here, so a save directory given by the caller stays.
  if (!tempDir.empty()) {
    std::error_code ec;
    fs::remove_all(tempDir, ec);
  }
  return code;
}

// A ContentError raised while reading becomes the text in problem. Absent keys leave h at its
// defaults, and fields read before a failure stay changed.
bool ReadScenarioHeader(const json& file, const std::string& fileName, ScenarioHeader& h, std::string& problem) {
  ReadContext ctx;
  ctx.file = fileName;
  try {
    if (!file.is_object() || !file.contains("steps") || !file["steps"].is_array())
      throw ContentError(fileName + ": (top): expected an object with a \"steps\" list, got " + DescribeJson(file));
    if (auto it = file.find("scene"); it != file.end()) {
      // Each Scope adds a segment to the JSON path while it lives, so a failure names the place it
      // happened.
      ReadContext::Scope sc(ctx, "scene");
      Codec<std::string>::Read(*it, h.scene, ctx);
      if (h.scene.empty()) ctx.FailText("expected a scene name or a scene file, got an empty text");
    }
    if (auto it = file.find("seed"); it != file.end()) {
      ReadContext::Scope sc(ctx, "seed");
      uint64_t seed = 0;
      Codec<uint64_t>::Read(*it, seed, ctx);
      h.seed = seed;
    }
    if (auto it = file.find("fps"); it != file.end()) {
      ReadContext::Scope sc(ctx, "fps");
      int fps = 0;
      // The type and fit are tested before the range, so 60 passes while 0 and 1001 are refused.
      if (!WholeNumberFits(*it, fps) || fps < kMinFps || fps > kMaxFps)
        ctx.Fail("a whole number of frames per second from " + std::to_string(kMinFps) + " to " + std::to_string(kMaxFps), *it);
      h.fps = fps;
    }
    if (auto it = file.find("dev"); it != file.end()) {
      ReadContext::Scope sc(ctx, "dev");
      Codec<bool>::Read(*it, h.dev, ctx);
    }
    const json& steps = file["steps"];
    ReadContext::Scope sc(ctx, "steps");
    for (size_t i = 0; i < steps.size(); ++i) {
      ReadContext::Scope si(ctx, IndexSegment(i));
      if (!steps[i].is_object() || steps[i].empty()) ctx.Fail("a step object like {\"wait\": 1}", steps[i]);
    }
  } catch (const ContentError& e) {
    problem = e.what();
    return false;
  }
  return true;
}

int Runner::RunHere(const Options& o, const json& steps) {
  int code = 0;
  try {
    // Life returns -1 when it ran to the end and a step index when it met a kill, which cannot be
    // carried out in the process that runs the scenario itself.
    if (Life(o, steps, 0) >= 0) throw StepError{"kill: only runs in a game process of its own"};
  } catch (const StepError& e) {
    *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": " << e.message << "\n";
    code = 1;
  } catch (const ContentError& e) {
    *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": content error: " << e.what() << "\n";
    code = 1;
  } catch (const json::exception& e) {
    *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": a value of the wrong kind (" << e.what() << ")\n";
    // Both json::exception and ContentError handlers come before the std::exception one, which
    // would otherwise swallow them. A value of the wrong kind counts as a bad file, hence 2.
    code = 2;
  } catch (const std::exception& e) {
    *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": " << e.what() << "\n";
    code = 1;
  }
  // Reached after failures too, so the session of a broken run is also taken down.
  EndLife();
  return code;
}

// Plays one life of the game from step `from` and returns the index of the kill step that ended
// it, or -1 when the steps ran out.
int Runner::Life(const Options& o, const json& steps, size_t from) {
  Options lo = o;
  if (from > 0) lo.newGame = false;  // a relaunch keeps playing the save it finds
  // These counters and the input state are static and would otherwise carry over from an earlier
  // run in this process.
  EventStats::Reset();
  Input::Reset();
  session_ = std::make_unique<Session>(lo);
  logs_ = std::make_unique<LogCapture>();
  StartEventRecording();
  StartCounting();  // what the scene's start raises and logs counts for the first expect
  // The content must be there before a scene file can be added to it, and the scene must be added
  // before Start asks for it by name.
  session_->Prepare();
  if (!sceneFile_.empty() && !session_->content().HasScene(scene_))
    session_->content().AddScene(scene_, ReadJsonFile(sceneFile_), sceneFile_);
  size_t i = from;
  // Leading prefs steps are written into the store before the scene loads.
  for (; from == 0 && i < steps.size() && steps[i].is_object() && steps[i].contains("prefs"); ++i) {
    // i is shared with the main loop, so the steps done here are not repeated. Only the first life
    // does this; a relaunch finds its values in the save.
    index_ = i;
    Step(steps[i]);
  }
  session_->Start(scene_);
  running_ = true;
  for (; i < steps.size(); ++i) {
    index_ = i;
    if (steps[i].is_object() && steps[i].contains("kill")) {
      if (!running_) throw StepError{"kill: the game is not running (after quit: use restart)"};
      // Everything a finished frame wrote is on disk before the process dies.
      if (auto* p = W().GetSystem<PrefsSystem>()) p->WaitCommitted();
      // Leaves without Shutdown and with the session still alive, as a killed game would be.
      return static_cast<int>(i);
    }
    Step(steps[i]);
    // Sent after every step, so output already produced survives if a later step brings the
    // process down.
    FlushToParent();
  }
  if (running_ && !opts_.screenshot.empty() && !WriteScreenshot(session_->world(), opts_.screenshot))
    throw StepError{"could not write the screenshot " + opts_.screenshot};
  // After a quit step running_ is false, and there is neither a picture to take nor a session to
  // shut down here.
  if (running_) session_->Shutdown();
  return -1;
}

// Works from any state, since a life may have failed before its session existed; resetting an
// empty pointer does nothing.
void Runner::EndLife() {
  StopEventRecording();
  session_.reset();
  running_ = false;
  if (closedSave_) {
    // The global store pointer is cleared before the object goes, so Prefs is not left pointing at
    // freed memory.
    Prefs::SetStore(nullptr);
    closedSave_.reset();
  }
  logs_.reset();
  paths_ = PathContext{};
}

// A message is one kind byte, a four-byte length and the text: 'K' with "4" takes 6 bytes. The
// length is in native byte order, which both ends share after a fork. If the parent cannot be
// reached, there is nobody to report to and the child ends.
void Runner::SendToParent(char kind, const std::string& payload) {
  uint32_t n = static_cast<uint32_t>(payload.size());
  if (!WriteAll(parentFd_, &kind, 1) || !WriteAll(parentFd_, &n, sizeof n) || !WriteAll(parentFd_, payload.data(), n))
    _exit(3);
}

void Runner::FlushToParent() {
  // Negative in a process that writes straight to the caller's streams.
  if (parentFd_ < 0) return;
  if (!childOut_.str().empty()) SendToParent('O', childOut_.str());
  if (!childErr_.str().empty()) SendToParent('E', childErr_.str());
  childOut_.str("");
  childErr_.str("");
}

// A file with kill steps runs each life of the game in a child process, so that a kill is a
// real SIGKILL of the process holding the game: no quit hook, no destructor, no final save.
// The next life starts a new child on whatever the store holds on disk.
int Runner::RunInChildren(const Options& o, const json& steps) {
  std::ostream& out = *out_;
  std::ostream& err = *err_;
  size_t from = 0;
  for (;;) {
    // fork copies unwritten buffers, so text still waiting here could be printed by both
    // processes.
    out.flush();
    err.flush();
    std::cout.flush();
    std::cerr.flush();
    // report carries messages from child to parent. Nothing is ever written to hold: the child
    // waits on it, and its closing shows that the parent is gone.
    int report[2], hold[2];
    if (pipe(report) != 0 || pipe(hold) != 0) {
      err << "scenario " << opts_.scenarioFile << ": cannot start the game process: " << std::strerror(errno) << "\n";
      return 1;
    }
    pid_t pid = fork();
    if (pid < 0) {
      err << "scenario " << opts_.scenarioFile << ": cannot start the game process: " << std::strerror(errno) << "\n";
      return 1;
    }
    if (pid == 0) {
      ::close(report[0]);
      ::close(hold[1]);
      // These changes touch only the child's copy of the Runner; the parent keeps its own streams.
      parentFd_ = report[1];
      out_ = &childOut_;
      err_ = &childErr_;
      int code = 0, killAt = -1;
      try {
        killAt = Life(o, steps, from);
      } catch (const StepError& e) {
        *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": " << e.message << "\n";
        code = 1;
      } catch (const ContentError& e) {
        *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": content error: " << e.what() << "\n";
        code = 1;
      } catch (const json::exception& e) {
        *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": a value of the wrong kind (" << e.what()
              << ")\n";
        code = 2;
      } catch (const std::exception& e) {
        *err_ << "scenario " << opts_.scenarioFile << ": step " << index_ << ": " << e.what() << "\n";
        code = 1;
      }
      FlushToParent();
      if (killAt >= 0) {
        SendToParent('K', std::to_string(killAt));
        char c;
        // Blocks until SIGKILL arrives. If the parent dies first, its end of hold closes, read
        // returns 0 and the child exits instead of staying behind. That needs the child's own copy
        // of the write end closed, as done above.
        while (::read(hold[0], &c, 1) != 0) {
        }  // the parent ends this process here
        _exit(4);
      }
      // Torn down before the result is sent, so a crash in a destructor is seen as an unexpected
      // end and not as a pass.
      EndLife();
      SendToParent('X', std::to_string(code));
      // _exit skips the exit handlers and stream buffers inherited from the parent.
      _exit(0);
    }
    ::close(report[1]);
    ::close(hold[0]);
    std::string result;
    char kind = 0;
    for (;;) {
      uint32_t n = 0;
      // End of file here means the child died without a final message. It is noticed only because
      // the parent closed its own copy of the write end.
      if (!ReadAll(report[0], &kind, 1) || !ReadAll(report[0], &n, sizeof n)) {
        kind = 0;
        break;
      }
      std::string text(n, '\0');
      if (n && !ReadAll(report[0], text.data(), n)) {
        // Cleared because a 'K' or 'X' with its text missing must not be acted on.
        kind = 0;
        break;
      }
      if (kind == 'O') out << text;
      else if (kind == 'E') err << text;
      else {
        // Kinds 'K' and 'X' are final, while 'O' and 'E' are passed on as they arrive and reading
        // continues.
        result = text;
        break;
      }
    }
    // Must come before waitpid: the child is waiting for this signal and the parent would wait for
    // the child forever.
    if (kind == 'K') ::kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    ::close(hold[1]);
    if (kind == 'K') {
      // A kill at step 4 resumes at 5. When the kill is the last step, one more life still starts
      // the scene, runs no steps and shuts down, so the save is shown to load again.
      from = std::stoul(result) + 1;
      continue;
    }
    // A failed life ends the whole run here with its code, and later lives are not started.
    if (kind == 'X') return std::stoi(result);
    err << "scenario " << opts_.scenarioFile << ": the game process ended unexpectedly ("
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)))
        << ")\n";
    return 1;
  }
}

// Fills only the hooks that are empty, so one set earlier by a caller stays in force.
static void InstallHooks() {
  if (!ScenarioHooks::screenshot) ScenarioHooks::screenshot = [](World& w, const std::string& p) { return WriteScreenshot(w, p); };
  if (!ScenarioHooks::uiElementCenter)
    ScenarioHooks::uiElementCenter = [](World&, GameObject& g, Vec2& out) {
      auto* rt = g.GetComponent<RectTransform>();
      // Before its first layout an element has no usable rectangle, and an inactive one cannot be
      // tapped.
      if (!rt || !rt->laidOut || !g.activeInHierarchy()) return false;
      out = rt->screenRect.center();
      return true;
    };
  if (!ScenarioHooks::worldToScreen)
    ScenarioHooks::worldToScreen = [](World& w, const Vec3& p, Vec2& out) {
      Camera* cam = Camera::Main(w);
      if (!cam) return false;
      Vec2 screen = Input::ScreenSize();
      Vec3 s = cam->WorldToScreenPoint(p, screen);
      out = Vec2(s.x, s.y);
      // The point must be in front of the camera and on the screen, edges included. out is set
      // even when the answer is false, so callers have to check the result.
      return s.z > 0 && s.x >= 0 && s.y >= 0 && s.x <= screen.x && s.y <= screen.y;
    };
}

int RunScenarioFile(const Options& o, std::ostream& out, std::ostream& err) {
  InstallHooks();
  Runner r(o, out, err);
  return r.Run();
}

int RunScenario(const Options& o) { return RunScenarioFile(o, std::cout, std::cerr); }

}  // namespace tw::app
