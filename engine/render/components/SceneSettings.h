#pragma once
// How the world around the scene looks: sky gradient, the sea and distance fog.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/components/InstanceList.h"

namespace tw {

class World;

class SceneSettings final : public Component {
  TW_COMPONENT(SceneSettings)
 public:
  SceneSettings();
  ~SceneSettings() override;

  Color skyTop{0.36f, 0.62f, 0.93f, 1};
  Color skyHorizon{0.78f, 0.9f, 0.98f, 1};
  bool water = true;
  Color waterColor{0.16f, 0.52f, 0.72f, 1};
  float waterLevel = -0.3f;
  bool fog = true;
  Color fogColor{0.78f, 0.9f, 0.98f, 1};
  float fogStart = 60;
  float fogEnd = 220;

  void Reflect(Fields& f) override;

  // The first active one in `w`, or null.
  static SceneSettings* Find(const World& w);

 private:
  friend class InstanceList<SceneSettings>;
  size_t listSlot_ = static_cast<size_t>(-1);
};

}  // namespace tw
