/*
 * Only registers the component; no behaviour is defined here.
 */
#include "game/progression/UpgradeManager.h"

#include "engine/content/Registry.h"

namespace tw::game {

TW_REGISTER_COMPONENT(UpgradeManager);

}  // namespace tw::game
