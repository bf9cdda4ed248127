#pragma once
// Initialises the analytics facility at start; the game sends no events of its own.
#include "engine/core/Component.h"

namespace tw::game {

class AnalyticsInitializer : public Behaviour {
  TW_COMPONENT(AnalyticsInitializer)
 public:
  void Start() override;
};

}  // namespace tw::game
