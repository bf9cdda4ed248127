#pragma once
// Turns taps on a machine's two kinds of buttons into calls on that machine: the layer of the
// element hit says which call.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tw::game {

class RayCastToUI : public Behaviour {
  TW_COMPONENT(RayCastToUI)
 public:
  // The layers of the two machine buttons ("EfforButton", "EfforButtonCovertAll").
  static constexpr int kEfforButtonLayer = 10;
  static constexpr int kEfforButtonCovertAllLayer = 11;

  int layer = 0;  // authored; not read
  bool _weaponAreaOrExchangeArea = false;

  void Update() override;
  void Reflect(Fields& f) override;

  // What a press at a screen point does (pixels from the top-left).
  void PressAt(Vec2 screenPos);
};

}  // namespace tw::game
