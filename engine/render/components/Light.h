#pragma once
// The sun: a directional light shining along its object's forward (+z) axis, and the ambient term.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/components/InstanceList.h"

namespace tw {

class World;

class Light final : public Component {
  TW_COMPONENT(Light)
 public:
  Light();
  ~Light() override;

  Color color{1.0f, 0.96f, 0.88f, 1};
  float intensity = 1.0f;
  bool shadows = true;
  float shadowDistance = 45;  // side of the square around the view's focus that gets shadows
  float shadowStrength = 0.8f;  // 1: shadowed ground gets only the ambient light
  Color ambientColor{0.45f, 0.5f, 0.58f, 1};

  // World direction the light travels.
  Vec3 Direction() const;
  void Reflect(Fields& f) override;

  // The first active one in `w`, or null.
  static Light* Find(const World& w);

 private:
  friend class InstanceList<Light>;
  size_t listSlot_ = static_cast<size_t>(-1);
};

}  // namespace tw
