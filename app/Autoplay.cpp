// `timberwatch autoplay`: the game played headless by the autoplayer, from a fresh save (or the
// given one), at the fixed frame rate, with a report of the run.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "app/Autoplay.h"
#include "app/Session.h"
#include "app/autoplay/Bot.h"
#include "engine/input/Input.h"
#include "engine/render/components/OcclusionFader.h"
#include "engine/ui/UI.h"

namespace tw::app {

namespace {

// --until: a number of claimed tasks, or the type of the task whose claim ends the run.
bool UntilReached(const std::string& until, const autoplay::Bot& bot, const autoplay::RunRecord& r) {
  // With no --until the run ends by time, by a dead end or by the end of the chain.
  if (until.empty()) return false;
  // Digits only is a count: "12" ends the run once the bot has claimed 12 tasks or more. kUntil in
  // CommandLine.cpp lets at most nine digits through, so stoi cannot overflow.
  if (until.find_first_not_of("0123456789") == std::string::npos) return bot.claimed() >= std::stoi(until);
  for (const autoplay::TaskRecord& t : r.tasks)
    if (t.type == until && t.claimedAt >= 0) return true;
  return false;
}

}  // namespace

void LightenForAutoplay(World& w) {
  // The system may be missing from a world, so the pointer is tested before use.
  if (auto* ui = w.GetSystem<UISystem>()) ui->layoutEachFrame = false;
  for (OcclusionFader* f : w.FindObjectsOfType<OcclusionFader>()) f->SetEnabled(false);
}

int RunAutoplay(const Options& opts, std::ostream& out, std::ostream& err, autoplay::RunRecord* result) {
  namespace fs = std::filesystem;
  Options o = opts;
  // Forced on the copy, so InstallEngineSystems builds no draw lists unless a screenshot was asked
  // for.
  o.headless = true;
  // A fresh save unless one is given; the fresh one is thrown away afterwards.
  struct TempSave {
    std::string dir;
    // temp is declared outside the session's block, so the directory goes only after the session
    // is destroyed, on the early returns too. dir stays empty when the caller named a save, which
    // is therefore never deleted. The error_code form keeps a failed removal from throwing out of
    // a destructor.
    ~TempSave() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  } temp;
  if (o.saveDir.empty()) {
    char tmpl[] = "/tmp/timberwatch-autoplay-XXXXXX";
    if (char* d = mkdtemp(tmpl)) temp.dir = o.saveDir = d;
  }
  autoplay::RunRecord record;
  record.seed = o.seed;
  record.fps = o.fps;
  record.scene = o.scene.empty() ? "MainScene" : o.scene;
  int code = 0;
  auto wall0 = std::chrono::steady_clock::now();
  {
    Session s(o);
    try {
      s.Start(record.scene);
    } catch (const UnknownSceneError& e) {
      err << "autoplay: " << e.what() << "\n";
      return 2;
    } catch (const ContentError& e) {
      err << "autoplay: the game's content has errors:\n" << e.what() << "\n";
      return 1;
    }
    // Input is static state shared by the process, so it is cleared before the bot's first frame
    // and again after its last.
    Input::Reset();
    LightenForAutoplay(s.world());
    float dt = 1.0f / static_cast<float>(o.fps);
    // 90 minutes at 120 fps give 90 * 60 * 120 = 648000 frames.
    long long limit = std::llround(o.autoplayMinutes * 60.0 * o.fps);
    autoplay::BotSettings settings;
    settings.deadEndSeconds = o.deadEndMinutes * 60.0;
    autoplay::Bot bot(s.world(), record, settings);
    long long frames = 0;
    std::string why = "the time is up";
    for (; frames < limit && !s.world().quitRequested(); ++frames) {
      bot.BeforeFrame(dt);
      s.world().Frame(dt);
      bot.AfterFrame(dt);
      if (bot.deadEnd()) {
        why = "a dead end";
        break;
      }
      if (bot.finished()) {
        why = "the chain is finished";
        // The break skips the loop's own increment, so the frame just played is counted here.
        ++frames;
        break;
      }
      if (UntilReached(o.autoplayUntil, bot, record)) {
        why = "reached --until " + o.autoplayUntil;
        ++frames;
        break;
      }
    }
    bot.Finish();
    Input::Reset();
    // Everything wanted from the bot is copied into the record before Shutdown ends the game it
    // plays.
    record.frames = frames;
    record.simulated = static_cast<double>(frames) / o.fps;
    record.deadEnd = bot.deadEnd();
    record.deadEndMessage = bot.deadEndMessage();
    record.outcome = "stopped at " + autoplay::Clock(record.simulated) + " (" + why + "): " + bot.Where();
    s.Shutdown();
  }
  record.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  out << "autoplay: " << record.outcome << "\n";
  out << "autoplay: " << record.frames << " frames, " << autoplay::Clock(record.simulated) << " simulated in " << record.wall
      << " s wall" << std::endl;
  if (record.deadEnd) {
    err << "autoplay: " << record.deadEndMessage << "\n";
    code = 1;
  }
  if (!o.reportDir.empty()) {
    std::string error;
    if (!autoplay::WriteReport(record, o.reportDir, error)) {
      err << "autoplay: " << error << "\n";
      // A report that cannot be written fails the run as well, but only after its outcome has been
      // printed.
      if (code == 0) code = 1;
    } else {
      out << "autoplay: report in " << o.reportDir << "\n";
    }
  }
  // Moved out last, because the messages and the report above still read the record.
  if (result) *result = std::move(record);
  return code;
}

}  // namespace tw::app
