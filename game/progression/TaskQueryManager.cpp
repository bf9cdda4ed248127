/*
 * Turns each gameplay report into a change on one task record. The query type picks the lookup in
 * the shared task asset; the record it returns is edited in place, and TaskAction goes out once
 * the target is met. Awake finds the component that saves the list, and reports arrive only
 * between OnEnable and OnDisable.
 */
#include "game/progression/TaskQueryManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "game/frame/EventManager.h"
#include "game/progression/ITaskAndQueryActions.h"
#include "game/progression/TaskDataSO.h"
#include "game/progression/TaskManagerNew.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TaskQueryManager);

void TaskQueryManager::Reflect(Fields& f) {
  f("_taskDataSO", _taskDataSO);
}

void TaskQueryManager::Validate(ContentIssues& issues) const {
  if (!_taskDataSO) issues.Error("_taskDataSO", "the query matcher needs the shared task asset");
}

void TaskQueryManager::Awake() {
  // The first component with the interface wins. If there is none the pointer stays null and
  // reports still count, but are not saved from here.
  for (auto& c : gameObject()->components())
    if (auto* a = dynamic_cast<ITaskAndQueryActions*>(c.get())) {
      _ITaskAndQueryActions = a;
      break;
    }
}

void TaskQueryManager::OnEnable() { subs_.Add<&TaskQueryManager::OnQueryAction>(EventManager::OnQueryAction, this); }
void TaskQueryManager::OnDisable() { subs_.Clear(); }

// A task marked cantSkipTask gains progress only while it is the current one. The test compares
// addresses, so it needs the asset's lookups to return the list's own records, not copies.
bool TaskQueryManager::MayProgress(const TaskDataNew& task) {
  return !task.cantSkipTask || (_taskDataSO && _taskDataSO->ReturnCurrentTaskData() == &task);
}

void TaskQueryManager::Count(TaskDataNew* task, bool refreshPanel) {
  if (!task || task->statue || !MayProgress(*task)) return;
  task->counterTaskValue.counter += 1;
  if (refreshPanel && task->counterTaskValue.counterUIStatue)
    if (TaskManagerNew* m = TaskManagerNew::instance.get()) m->TaskUIActions(task);
  // With a request of 3, the third report lifts the counter from 2 to 3 and raises the action.
  // Further reports raise it again until the task's statue is set.
  if (task->counterTaskValue.counter >= task->counterTaskValue.requestValue) EventManager::TaskAction(task->taskType);
}

void TaskQueryManager::OnQueryAction(const QueryData& q) {
  TaskDataSO* so = _taskDataSO;
  if (so) switch (q.queryType) {
      case QueryType::Count: Count(so->CounterTaskDataReturner(q.stoneType, QueryType::Count), true); break;
      case QueryType::dropCount: Count(so->CounterTaskDataReturner(q.stoneType, QueryType::dropCount), true); break;
      case QueryType::EatFamily: Count(so->CounterTaskDataReturner(q.stoneType, QueryType::EatFamily), false); break;
      case QueryType::KillNPC: {
        TaskDataNew* t = so->KillNPCTaskReturner(QueryType::KillNPC);
        if (!t || t->statue || !MayProgress(*t)) break;
        t->killNPCTaskValue.killedNPCCount += 1;
        if (t->killNPCTaskValue.killedNPCCount >= t->killNPCTaskValue.requestKilledNPCValue)
          EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::OpenObj: {
        TaskDataNew* t = so->OpenObjTaskDataReturner(q.areaType, q.areaID, QueryType::OpenObj);
        if (t && !t->statue) EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::OpenBridge: {
        TaskDataNew* t = so->OpenObjTaskDataReturner(ObjectOpenCloseType::not_, q.areaID, QueryType::OpenBridge);
        if (t && !t->statue) EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::Upgrade: {
        TaskDataNew* t = so->UpgradeTaskReturner(q.upgradeType, QueryType::Upgrade);
        // The report carries the level as displayed: a first purchase stores level 1 and reports
        // 2, which meets a requestLevel of 2.
        if (t && q.exchangeValue >= t->upgradeTaskValue.requestLevel) EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::Buy: {
        TaskDataNew* t = so->BuyTaskDataReturner(q.weaponType, QueryType::Buy);
        if (t && !t->statue) EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::Exchange: {
        TaskDataNew* t = so->ExchangeTaskDataReturner(q.stoneType, QueryType::Exchange);
        if (!t || t->statue) break;
        // Amounts add up across reports: 30 and then 25 meet a request of 50.
        t->exchangeTaskValue.exchangeValue += q.exchangeValue;
        if (t->exchangeTaskValue.exchangeValue >= t->exchangeTaskValue.requestExchangeValue)
          EventManager::TaskAction(t->taskType);
        break;
      }
      case QueryType::Mission:
      case QueryType::Not: break;
    }
  // Runs after the switch, so partial progress that raised no action is saved too.
  if (_ITaskAndQueryActions) _ITaskAndQueryActions->SaveTaskData();
}

}  // namespace tw::game
