#include "app/Session.h"

namespace tw::app {

void InstallEngineSystems(World&, const Options&, const std::string&) {}

}  // namespace tw::app
