#pragma once
// The game frame's hooks into the world: writes changed saved lists at the end of each frame
// (before the store commits the frame) and runs the quit hooks when the app loses focus.
#include "engine/core/World.h"

namespace tw::game {

class FrameSystem : public WorldSystem {
 public:
  ~FrameSystem() override;
  void LateUpdate(World&, float) override;
  void EndFrame(World&) override;
  void Focused(World&, bool focused) override;
};

}  // namespace tw::game
