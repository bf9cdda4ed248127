#include "app/App.h"

namespace tw::app {

int RunScenario(const Options&) { return 1; }

}  // namespace tw::app
