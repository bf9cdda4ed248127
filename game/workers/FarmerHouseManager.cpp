/*
 * Wires a house's crew in one pass when the component wakes: it resolves the node list and the bot
 * data that match the house's resource, then copies them, with the positions, storage and shared
 * data, into each listed bot. A bot's copies of these fields are therefore only valid once this
 * Awake has run. Validate applies the same matching rule to the content, so a missing match is
 * reported there.
 */
#include "game/workers/FarmerHouseManager.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "game/frame/DiggingAreaListSO.h"
#include "game/frame/FarmerBotDataSO.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/StoneData.h"
#include "game/frame/WeaponDataSO.h"
#include "game/production/Storage.h"
#include "game/workers/FarmerBotController.h"

namespace tw::game {

TW_REGISTER_COMPONENT(FarmerHouseManager);

void FarmerHouseManager::Reflect(Fields& f) {
  f("_diggingAreaType", _diggingAreaType)("_diggingAreaListSO", _diggingAreaListSO);
  f("_mainFarmerBotDataSO", _mainFarmerBotDataSO)("_mainDataSO", _mainDataSO)("_weaponDataSO", _weaponDataSO);
  f("_stoneDataSO", _stoneDataSO)("_myFarmerMemeber", _myFarmerMemeber)("_moneyDropZone", _moneyDropZone);
  f("_storagePosition", _storagePosition)("_waitPosition", _waitPosition)("_mainStorage", _mainStorage);
  f("_backPackDataList", _backPackDataList);
}

// The match reads the front pack only: a wood house accepts data whose first entry is wood, but
// not data that lists wood second.
void FarmerHouseManager::Validate(ContentIssues& issues) const {
  if (!_diggingAreaListSO) issues.Error("_diggingAreaListSO", "expected the resource node registry");
  bool found = false;
  for (const FarmerBotDataSO* d : _backPackDataList)
    if (d && !d->backPackDataList.empty() && d->backPackDataList.front().coinType == _diggingAreaType) found = true;
  if (!found) issues.Error("_backPackDataList", "expected bot data whose first pack holds the house's resource");
}

void FarmerHouseManager::Awake() {
  _myTypeDiggingObjectsList = _diggingAreaListSO ? _diggingAreaListSO->ListFor(_diggingAreaType) : nullptr;
  FarmerBotDataSO* data = nullptr;
  // The first match wins, so list order decides between two assets for one resource. With no
  // match, data stays null and that null replaces whatever the bot held.
  for (FarmerBotDataSO* d : _backPackDataList)
    if (d && !d->backPackDataList.empty() && d->backPackDataList.front().coinType == _diggingAreaType) {
      data = d;
      break;
    }
  for (auto& ref : _myFarmerMemeber) {
    FarmerBotController* bot = ref.get();
    // Empty crew slots are skipped, so the list may have gaps.
    if (!bot) continue;
    bot->_myTypeDiggingObjectsList = _myTypeDiggingObjectsList;
    bot->_farmerBotDataSO = data;
    bot->_storagePosition = _storagePosition;
    bot->_waitPosition = _waitPosition;
    bot->_weaponDataSO = _weaponDataSO;
    bot->_myMainStorage = _mainStorage;
    bot->_stoneDataSO = _stoneDataSO;
    bot->_mainDataSO = _mainDataSO;
    bot->_mainFarmerHouse.reset(this);
  }
}

}  // namespace tw::game
