// The game under scripts/crash: plays MainScene headless on a save and keeps saving (every frame a
// resource is added, a probe key takes the frame number and a text of up to 150 KB changes with
// it). After every flush it prints "committed N", so whoever kills it knows what must survive.
//   tw_crash_game play DIR     until killed
//   tw_crash_game check DIR N  exit 0 when the save holds frame N or later, whole and consistent
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/App.h"
#include "app/Session.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"

using namespace tw;

namespace {

// A text only frame `f` writes: its length and letters follow the frame.
std::string ProbeText(int f) {
  size_t len = 100 + static_cast<size_t>(f * 7919 % 150000);
  return std::to_string(f) + ":" + std::string(len, static_cast<char>('a' + f % 26));
}

int Play(const std::string& dir) {
  app::Options o;
  o.headless = true;
  o.saveDir = dir;
  o.dataDir = app::FindDataDir("");
  app::Session s(o);
  s.Start("MainScene");
  const std::string wood = game::SaveKeys::Coin(game::StoneType::wood);
  int frame = Prefs::GetInt("crashProbe", 0);
  // Wood and the probe move together, so any committed frame keeps their difference.
  if (!Prefs::HasKey("crashOffset")) Prefs::SetInt("crashOffset", Prefs::GetInt(wood, 0) - frame);
  for (;;) {
    ++frame;
    game::EventManager::AddCoinAction(game::StoneType::wood, 1);
    Prefs::SetInt("crashProbe", frame);
    Prefs::SetString("crashProbeText", ProbeText(frame));
    s.world().Frame(1.0f / 120);
    if (frame % 8 == 0) {
      Prefs::Save();
      std::printf("committed %d\n", frame);
      std::fflush(stdout);
    }
  }
}

int Check(const std::string& dir, int committed) {
  PrefStore store(dir);
  auto fail = [](const std::string& why) {
    std::cerr << "crash check: " << why << "\n";
    return 1;
  };
  if (!store.startupNotice().empty()) return fail("the save did not open cleanly: " + store.startupNotice());
  const int frame = store.GetInt("crashProbe", -1);
  if (frame < committed)
    return fail("frame " + std::to_string(committed) + " was committed, the save holds frame " + std::to_string(frame));
  if (store.GetString("crashProbeText") != ProbeText(frame)) return fail("the probe text is not frame " + std::to_string(frame) + "'s");
  const int wood = store.GetInt(game::SaveKeys::Coin(game::StoneType::wood), -1);
  if (wood - frame != store.GetInt("crashOffset", -1))
    return fail("wood " + std::to_string(wood) + " does not belong to frame " + std::to_string(frame));
  std::printf("frame %d\n", frame);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "play" && argc == 3) return Play(argv[2]);
  if (mode == "check" && argc == 4) return Check(argv[2], std::atoi(argv[3]));
  std::cerr << "usage: tw_crash_game play DIR | check DIR COMMITTED\n";
  return 2;
}
