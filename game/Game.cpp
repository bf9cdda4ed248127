#include "game/Game.h"

#include "engine/core/World.h"

namespace tw::game {

void InstallGameSystems(World&) {}

}  // namespace tw::game
