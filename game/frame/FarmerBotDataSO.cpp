/*
 * Registers the FarmerBotDataSO asset type, whose methods are defined in its header.
 */
#include "game/frame/FarmerBotDataSO.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(FarmerBotDataSO);
}
