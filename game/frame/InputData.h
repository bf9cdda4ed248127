#pragma once
// Joystick state, written by the play view each frame.
#include "engine/content/Asset.h"
#include "engine/core/Math.h"

namespace tw::game {

class InputData : public Asset {
  TW_ASSET(InputData)
 public:
  Vec2 InputVector{0, 0};  // horizontal (x) and vertical (y), each -1..1; zero when not held
  float angle = 0;         // degrees between straight up and the joystick direction
  bool isCarrying = false;
  bool isChase = false;  // drives the player's running animation
  bool isCarryingDishWasher = false;

  void Reflect(Fields& f) override {
    f("InputVector", InputVector)("angle", angle)("isCarrying", isCarrying)("isChase", isChase);
    f("isCarryingDishWasher", isCarryingDishWasher);
  }
};

}  // namespace tw::game
