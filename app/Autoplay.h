#pragma once
// `timberwatch autoplay`: the game played headless by the autoplayer (app/autoplay/).
#include <ostream>

#include "app/App.h"
#include "app/autoplay/Report.h"

namespace tw {
class World;
}

namespace tw::app {

// Plays the game with the autoplayer; 0 when it ran (chain finished, --until reached or time up),
// 1 at a dead end (the reason on `err`), 2 for a bad scene. The run's record goes to `record`
// when given.
int RunAutoplay(const Options& o, std::ostream& out, std::ostream& err, autoplay::RunRecord* record = nullptr);

// The lighter frame of an autoplay run: nobody sees the screen, so the UI is laid out when the
// bot looks at it or taps, and nothing fades out of the camera's way.
void LightenForAutoplay(World& w);

}  // namespace tw::app
