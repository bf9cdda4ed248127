#include "app/Session.h"
#include "engine/prefs/PrefsSystem.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string& saveDir) { w.AddSystem<PrefsSystem>(saveDir); }

}  // namespace tw::app
