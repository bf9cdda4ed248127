#include "app/Session.h"
#include "engine/ui/UI.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string&) {
  w.AddSystem<UISystem>(w);  // after the input system: it reads this frame's pointer
}

}  // namespace tw::app
