/*
 * Supplies the light for a world by searching the shared instance list, and derives its direction
 * from the object's transform.
 */
#include "engine/render/components/Light.h"

#include "engine/content/Registry.h"
#include "engine/core/World.h"
#include "engine/core/Transform.h"

namespace tw {

Light::Light() { InstanceList<Light>::Add(this, listSlot_); }
Light::~Light() { InstanceList<Light>::Remove(listSlot_); }

// The list spans worlds, so candidates are filtered by world, liveness and hierarchy activity; the
// first match wins.
Light* Light::Find(const World& w) {
  for (Light* x : InstanceList<Light>::All()) {
    GameObject* g = x->gameObject();
    if (g && g->world() == &w && g->live() && g->activeInHierarchy()) return x;
  }
  return nullptr;
}

Vec3 Light::Direction() const { return glm::normalize(transform()->forward()); }

void Light::Reflect(Fields& f) {
  f("color", color)("intensity", intensity)("shadows", shadows)("shadowDistance", shadowDistance)(
      "shadowStrength", shadowStrength)("ambientColor", ambientColor);
}

TW_REGISTER_COMPONENT(Light);

}  // namespace tw
