#pragma once
// The task chain shared by the task manager and the query matcher: the current task's index and
// the list itself (the manager's own, possibly restored, list).
#include <vector>

#include "engine/content/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/frame/Enums.h"

namespace tw::game {

struct TaskDataNew;

class TaskDataSO : public Asset {
  TW_ASSET(TaskDataSO)
 public:
  int TaskLevel = 0;
  std::vector<TaskDataNew>* TaskDataList = nullptr;  // set by the task manager when it wakes
  ObjectRef<Component> listOwner;                    // that manager: the list is gone with it

  // The shared list while its owner lives, else none.
  std::vector<TaskDataNew>* List() const { return listOwner ? TaskDataList : nullptr; }

  // The task at TaskLevel, or none (no list, or the chain is finished).
  TaskDataNew* ReturnCurrentTaskData();
  // Each scans the list from the front and returns the first match, or none.
  TaskDataNew* CounterTaskDataReturner(StoneType stoneType, QueryType queryType);  // done tasks skipped
  TaskDataNew* OpenObjTaskDataReturner(ObjectOpenCloseType areaType, int areaID, QueryType queryType);
  TaskDataNew* BuyTaskDataReturner(WeaponType weaponType, QueryType queryType);
  TaskDataNew* ExchangeTaskDataReturner(StoneType exchangeCoinType, QueryType queryType);
  TaskDataNew* KillNPCTaskReturner(QueryType queryType);                           // done tasks skipped
  TaskDataNew* UpgradeTaskReturner(UpgradeType upgradeType, QueryType queryType);  // done tasks skipped

  void Reflect(Fields& f) override { f("TaskLevel", TaskLevel); }
};

}  // namespace tw::game
