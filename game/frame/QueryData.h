#pragma once
// One report of a countable happening, matched against the task chain's tasks.
#include "engine/content/Fields.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct QueryData {
  TaskType taskType = TaskType::Not;
  QueryType queryType = QueryType::Not;
  StoneType stoneType = StoneType::not_;
  ObjectOpenCloseType areaType = ObjectOpenCloseType::not_;
  int areaID = 0;
  WeaponType weaponType = WeaponType::not_;
  int exchangeValue = 0;  // an amount, or the level reached for upgrade reports
  UpgradeType upgradeType = UpgradeType::not_;

  QueryData() = default;
  QueryData(TaskType task, QueryType query, StoneType stone, ObjectOpenCloseType area, int id, WeaponType weapon,
            int value, UpgradeType upgrade)
      : taskType(task), queryType(query), stoneType(stone), areaType(area), areaID(id), weaponType(weapon),
        exchangeValue(value), upgradeType(upgrade) {}

  void Reflect(Fields& f) {
    f("taskType", taskType)("queryType", queryType)("stoneType", stoneType)("areaType", areaType)("areaID", areaID);
    f("weaponType", weaponType)("exchangeValue", exchangeValue)("upgradeType", upgradeType);
  }
};

}  // namespace tw::game
