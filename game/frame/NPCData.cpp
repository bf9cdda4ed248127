/*
 * Makes the enemy stats asset type known to the content registry.
 */
#include "game/frame/NPCData.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(NPCData);
}
