#include "app/Session.h"

#include <cstdlib>
#include <filesystem>

#include "engine/core/Log.h"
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
  game::InstallGameSystems(*world_);
  content_->InstallSceneLoader(*world_);
}

void Session::Prepare() {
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
