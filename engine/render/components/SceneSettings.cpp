/*
 * Holds the look of a scene as plain fields; instances enlist themselves on construction and drop
 * out on destruction, so Find can search them without walking a world's objects.
 */
#include "engine/render/components/SceneSettings.h"

#include "engine/content/Asset.h"
#include "engine/content/Registry.h"
#include "engine/core/World.h"

namespace tw {

SceneSettings::SceneSettings() { InstanceList<SceneSettings>::Add(this, listSlot_); }
SceneSettings::~SceneSettings() { InstanceList<SceneSettings>::Remove(listSlot_); }

SceneSettings* SceneSettings::Find(const World& w) {
  for (SceneSettings* x : InstanceList<SceneSettings>::All()) {
    GameObject* g = x->gameObject();
    // The list is shared between worlds, hence the world test; with several candidates, list order
    // decides.
    if (g && g->world() == &w && g->live() && g->activeInHierarchy()) return x;
  }
  return nullptr;
}

void SceneSettings::Reflect(Fields& f) {
  f("skyTop", skyTop)("skyHorizon", skyHorizon)("water", water)("waterColor", waterColor)("waterLevel", waterLevel)(
      "fog", fog)("fogColor", fogColor)("fogStart", fogStart)("fogEnd", fogEnd);
}

TW_REGISTER_COMPONENT(SceneSettings);

}  // namespace tw
