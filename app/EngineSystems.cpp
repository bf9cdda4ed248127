#include "app/Session.h"
#include "engine/prefs/PrefsSystem.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string& saveDir) {
  // The store's end-of-frame commit writes whatever any system or behaviour set in the frame.
  w.AddSystem<PrefsSystem>(saveDir);
}

}  // namespace tw::app
