#pragma once
// An older upgrade holder, kept for the content that names it; it does nothing.
#include "engine/core/Component.h"

namespace tw::game {

class UpgradeManager : public Behaviour {
  TW_COMPONENT(UpgradeManager)
};

}  // namespace tw::game
