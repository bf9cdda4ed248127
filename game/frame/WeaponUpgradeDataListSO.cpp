/*
 * Registers the asset type of the older tool upgrade table.
 */
#include "game/frame/WeaponUpgradeDataListSO.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(WeaponUpgradeDataListSO);
}
