#pragma once
// Game-wide set-up that the app runs once per world (systems the game layer adds).
namespace tw {
class World;
namespace game {
void InstallGameSystems(World& w);
}
}  // namespace tw
