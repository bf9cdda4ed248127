#pragma once
// What a closed level's coin pile needs of the gold courier that fetches from it ("HelperV2").
// The courier's component implements it; the pile finds it on the object that entered its zone.
#include "game/frame/Enums.h"

namespace tw::game {

class GoldCourier {
 public:
  virtual ~GoldCourier() = default;
  // One unit of `stoneType` more in the courier's load (it saves the load itself).
  virtual void CollectMoney(StoneType stoneType) = 0;
  virtual int generalMoneyCount() const = 0;  // its load
  virtual int maxCapacity() const = 0;
  // Sends it back to its waiting point.
  virtual void ReturnWaitPosition() = 0;
};

}  // namespace tw::game
