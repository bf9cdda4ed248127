#include "app/Session.h"
#include "engine/tween/Tween.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string&) {
  w.AddSystem<TweenSystem>();
}

}  // namespace tw::app
