#pragma once
// `timberwatch autoplay`: the game played headless by the autoplayer (app/autoplay/).
#include <ostream>

#include "app/App.h"
#include "app/autoplay/Report.h"

namespace tw::app {

// Plays the game with the autoplayer; 0 when it ran (chain finished, --until reached or time up),
// 1 at a dead end (the reason on `err`), 2 for a bad scene. The run's record goes to `record`
// when given.
int RunAutoplay(const Options& o, std::ostream& out, std::ostream& err, autoplay::RunRecord* record = nullptr);

}  // namespace tw::app
