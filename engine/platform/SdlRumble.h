#pragma once
// Gamepad rumble behind the haptics system, for window mode.
#include "engine/audio/Haptics.h"

namespace tw {

// Starts SDL's game controller support and plays haptic patterns on the first pad found
// (pads plugged in later are picked up). False when the subsystem cannot start.
bool InstallSdlRumble(HapticsSystem& haptics);

}  // namespace tw
