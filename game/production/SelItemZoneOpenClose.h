#pragma once
// The gold exchange's zone: walking in opens the sell panel, walking out closes it.
#include "engine/core/Component.h"

namespace tw::game {

class SelItemZoneOpenClose : public Behaviour {
  TW_COMPONENT(SelItemZoneOpenClose)
 public:
  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
};

}  // namespace tw::game
