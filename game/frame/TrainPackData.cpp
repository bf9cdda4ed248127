/*
 * Registers the train asset type, whose fields and checks are in its header.
 */
#include "game/frame/TrainPackData.h"

#include "engine/content/Registry.h"

namespace tw::game {
TW_REGISTER_ASSET(TrainPackData);
}
