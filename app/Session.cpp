#include "app/Session.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "engine/prefs/PrefsSystem.h"
#include "game/Game.h"

namespace tw::app {

std::string DefaultSaveDir() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/timberwatch";
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share/timberwatch";
  return ".timberwatch";
}

Session::Session(const Options& o) : options_(o) {
  saveDir_ = o.saveDir.empty() ? DefaultSaveDir() : o.saveDir;
  if (options_.dataDir.empty()) options_.dataDir = FindDataDir("");
}

Session::~Session() { Shutdown(); }

void Session::CreateWorld() {
  world_ = std::make_unique<World>(options_.seed);
  world_->developerMode = options_.dev;
  InstallEngineSystems(*world_, options_, saveDir_);
  if (auto* prefs = world_->GetSystem<PrefsSystem>(); prefs && !prefs->store().refusal().empty()) {
    std::string why = prefs->store().refusal();
    world_.reset();
    throw SaveRefusedError(why);
  }
  game::InstallGameSystems(*world_);
  content_->InstallSceneLoader(*world_);
}

// --new-game starts one fresh save per run of the program: a restart inside the run (or a
// second session on the same directory) must keep playing the new save, not drop it again.
static void StartNewGameOnce(const std::string& saveDir) {
  static std::mutex m;
  static std::set<std::string> done;
  std::lock_guard lock(m);
  std::error_code ec;
  std::string key = std::filesystem::weakly_canonical(saveDir, ec).string();
  if (ec) key = saveDir;
  if (!done.insert(key).second) return;
  PrefStore::MoveAsideForNewGame(saveDir);
}

void Session::Prepare() {
  if (!lock_) {
    // First of all: nothing (not even --new-game) touches a save another running game has.
    std::string why;
    bool inUse = false;
    lock_ = SaveLock::Take(saveDir_, why, inUse);
    if (!lock_) throw SaveRefusedError(why);
  }
  if (options_.newGame && !world_) StartNewGameOnce(saveDir_);
  if (!content_) {
    content_ = std::make_unique<ContentDB>(options_.dataDir);
    content_->Load();
  }
  if (!world_) CreateWorld();
}

void Session::Start(const std::string& scene) {
  scene_ = scene;
  Prepare();
  content_->LoadScene(*world_, scene_);
}

void Session::Shutdown() {
  if (!world_) return;
  world_->Quit();
  world_.reset();
}

void Session::Restart() {
  Shutdown();
  CreateWorld();
  content_->LoadScene(*world_, scene_);
}

}  // namespace tw::app
