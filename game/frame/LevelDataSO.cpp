/*
 * Makes the per-level object list known to the content registry.
 */
#include "game/frame/LevelDataSO.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(LevelDataSO);
}
