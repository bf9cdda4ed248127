#include "app/Session.h"
#include "engine/ui/UI.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options& o, const std::string&) {
  // After the input system: it reads this frame's pointer. Headless runs lay out (for taps and
  // ray casts) but build no triangles.
  w.AddSystem<UISystem>(w)->buildDrawLists = !o.headless;
}

}  // namespace tw::app
