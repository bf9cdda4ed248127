#include "app/Session.h"
#include "engine/anim/Animator.h"
#include "engine/nav/NavMesh.h"

namespace tw::app {

void InstallEngineSystems(World& w, const Options&, const std::string&) {
  w.AddSystem<NavMeshSystem>();
  w.AddSystem<AnimatorSystem>();
}

}  // namespace tw::app
