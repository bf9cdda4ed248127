/*
 * Adds FrameSystem to the world it is given.
 */
#include "game/Game.h"

#include "engine/core/World.h"
#include "game/frame/FrameSystem.h"

namespace tw::game {

void InstallGameSystems(World& w) { w.AddSystem<FrameSystem>(); }

}  // namespace tw::game
