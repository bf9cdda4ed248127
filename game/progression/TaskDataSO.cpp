/*
 * Looks up tasks in the list the task manager shares, by position or by the first entry that fits
 * a report. The lookups go through List(), so they return null once the owning manager is gone.
 * The pointers lead into the manager's own vector: writing through them changes the live task, and
 * they hold only while that vector is not resized.
 */
#include "game/progression/TaskDataSO.h"

#include "engine/content/Registry.h"
#include "game/progression/TaskManagerNew.h"

namespace tw::game {

TW_REGISTER_ASSET(TaskDataSO);

namespace {
template <class Pred> TaskDataNew* First(std::vector<TaskDataNew>* list, Pred pred) {
  if (!list) return nullptr;
  for (TaskDataNew& t : *list)
    if (pred(t)) return &t;
  return nullptr;
}
}  // namespace

TaskDataNew* TaskDataSO::ReturnCurrentTaskData() {
  std::vector<TaskDataNew>* list = List();
  // A TaskLevel equal to the list size is the normal state of a finished chain and gives null,
  // like an index out of range.
  if (!list || TaskLevel < 0 || TaskLevel >= static_cast<int>(list->size())) return nullptr;
  return &(*list)[static_cast<size_t>(TaskLevel)];
}

TaskDataNew* TaskDataSO::CounterTaskDataReturner(StoneType stoneType, QueryType queryType) {
  return First(List(), [&](const TaskDataNew& t) {
    return !t.statue && t.queryType == queryType && t.counterTaskValue.requestCoinType == stoneType;
  });
}

// Done tasks are not skipped here, so a second task for the same type and id would stay behind the
// first; the chain check reports such pairs.
TaskDataNew* TaskDataSO::OpenObjTaskDataReturner(ObjectOpenCloseType areaType, int areaID, QueryType queryType) {
  return First(List(), [&](const TaskDataNew& t) {
    return t.queryType == queryType && t.openObjectTaskValue.areaType == areaType &&
           t.openObjectTaskValue.areaID == areaID;
  });
}

TaskDataNew* TaskDataSO::BuyTaskDataReturner(WeaponType weaponType, QueryType queryType) {
  return First(List(),
               [&](const TaskDataNew& t) { return t.queryType == queryType && t.buyTaskValue.weaponType == weaponType; });
}

TaskDataNew* TaskDataSO::ExchangeTaskDataReturner(StoneType exchangeCoinType, QueryType queryType) {
  return First(List(), [&](const TaskDataNew& t) {
    return t.queryType == queryType && t.exchangeTaskValue.exchangeCoinType == exchangeCoinType;
  });
}

TaskDataNew* TaskDataSO::KillNPCTaskReturner(QueryType queryType) {
  return First(List(), [&](const TaskDataNew& t) { return !t.statue && t.queryType == queryType; });
}

TaskDataNew* TaskDataSO::UpgradeTaskReturner(UpgradeType upgradeType, QueryType queryType) {
  return First(List(), [&](const TaskDataNew& t) {
    return !t.statue && t.queryType == queryType && t.upgradeTaskValue.upgradeType == upgradeType;
  });
}

}  // namespace tw::game
