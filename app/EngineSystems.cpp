#include "app/Session.h"
#include "engine/physics/PhysicsWorld.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string&) { w.AddSystem<PhysicsWorld>(); }

}  // namespace tw::app
