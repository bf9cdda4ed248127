/*
 * Offers StartMainScene under its name through Reflect, so that content can bind to it, and passes
 * the load to the world.
 */
#include "game/presentation/SceneChanger.h"

#include "engine/content/Fields.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"

namespace tw::game {

TW_REGISTER_COMPONENT(SceneChanger);

void SceneChanger::Reflect(Fields& f) { f.Method("StartMainScene", this, &SceneChanger::StartMainScene); }

void SceneChanger::StartMainScene() { world().LoadScene("MainScene"); }

}  // namespace tw::game
