#pragma once
// What a station (the arrow workshop, a tower's upgrade pad) needs of the carrier helper standing
// in it: the pack it carries and the calls that take pieces from it or send it off for more. The
// helper component implements this beside Behaviour; stations find it with GetComponentInParent.
#include "game/frame/Enums.h"

namespace tw::game {

class StorageUpgradeDataSO;

class IHelperActions {
 public:
  virtual ~IHelperActions() = default;
  // The helper's own pack: one slot per kind it carries (`coinType`, `currentPackCount`).
  virtual StorageUpgradeDataSO* storageUpgradeDataSO() const = 0;
  // One piece was taken out of a pack slot (the station already lowered the count).
  virtual void DropMoneyAction() = 0;
  // Takes `value` pieces of `stoneType` from the helper.
  virtual void MoneyDropAction(StoneType stoneType, int value) = 0;
  // Sends the helper off to fetch more.
  virtual void MoveToTakeCoin() = 0;
};

}  // namespace tw::game
