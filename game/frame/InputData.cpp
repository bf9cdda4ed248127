/*
 * Makes the joystick state asset type known to the content registry.
 */
#include "game/frame/InputData.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(InputData);
}
