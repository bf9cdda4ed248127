#pragma once
// One run of the game: the world, its content and systems, the save. Used by the play loops,
// the scenario runner and tests, so all of them start the game the same way.
#include <memory>
#include <stdexcept>
#include <string>

#include "app/App.h"
#include "engine/content/Content.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"

namespace tw::app {

// The save cannot be used by this run (another running game has it, it is a symbolic link, its
// folder is open to other users): the program says so and stops, touching nothing.
class SaveRefusedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Session {
 public:
  explicit Session(const Options& o);
  ~Session();

  // Loads content (throws ContentError) and opens the world and its save, with no scene yet;
  // throws SaveRefusedError before touching a save it cannot use.
  void Prepare();
  // Prepare() if needed, then loads the given scene.
  void Start(const std::string& scene);
  // Ends the run as the app would on quit (quit hooks, final save) and frees the world.
  void Shutdown();
  // Quit, then start the same scene again on the same save: a relaunch of the app.
  void Restart();

  World& world() { return *world_; }
  ContentDB& content() { return *content_; }
  const Options& options() const { return options_; }
  const std::string& sceneName() const { return scene_; }
  // The save directory in use.
  const std::string& saveDir() const { return saveDir_; }

 private:
  void CreateWorld();

  Options options_;
  std::string scene_;
  std::string saveDir_;
  std::unique_ptr<ContentDB> content_;
  std::unique_ptr<World> world_;
  std::shared_ptr<SaveLock> lock_;  // held for the whole run, across restarts
};

// Engine systems every world gets (tweens, physics, store, ...), in frame order.
void InstallEngineSystems(World& w, const Options& o, const std::string& saveDir);

// The default save directory: $XDG_DATA_HOME/timberwatch or ~/.local/share/timberwatch.
std::string DefaultSaveDir();

}  // namespace tw::app
