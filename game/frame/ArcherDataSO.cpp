/*
 * Registers the ArcherDataSO asset type; its fields and reflection are in the header.
 */
#include "game/frame/ArcherDataSO.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(ArcherDataSO);
}
