#pragma once
// Runs the input frame step before any behaviour, and drops held state when focus is lost.
#include "engine/core/World.h"

namespace tw {

class InputSystem : public WorldSystem {
 public:
  InputSystem();
  void BeginFrame(World&) override;
  void Focused(World&, bool focused) override;
};

}  // namespace tw
