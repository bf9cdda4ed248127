#include "app/Session.h"
#include "engine/input/InputSystem.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string&) {
  w.AddSystem<InputSystem>();
}

}  // namespace tw::app
