#pragma once
// Stats shared by one tower's enemies; copied from the tower's level by its spawner.
#include "engine/content/Asset.h"

namespace tw::game {

class NPCData : public Asset {
  TW_ASSET(NPCData)
 public:
  float healthValue = 0;
  float damageValue = 0;
  float walkSpeed = 0;
  void Reflect(Fields& f) override { f("healthValue", healthValue)("damageValue", damageValue)("walkSpeed", walkSpeed); }
};

}  // namespace tw::game
