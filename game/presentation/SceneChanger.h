#pragma once
// The title screen's Play button target: loads the island.
#include "engine/core/Component.h"

namespace tw::game {

class SceneChanger final : public Behaviour {
  TW_COMPONENT(SceneChanger)
 public:
  void Reflect(Fields& f) override;
  // Loads "MainScene" (at the end of the frame, as every scene load does).
  void StartMainScene();
};

}  // namespace tw::game
