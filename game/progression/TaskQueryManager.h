#pragma once
// Matches every gameplay report against the task chain: finds the task it concerns, counts its
// progress, raises TaskAction when the target is reached, and has the list saved.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/QueryData.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class TaskDataSO;
class ITaskAndQueryActions;
struct TaskDataNew;

class TaskQueryManager : public Behaviour {
  TW_COMPONENT(TaskQueryManager)
 public:
  TaskDataSO* _taskDataSO = nullptr;
  ITaskAndQueryActions* _ITaskAndQueryActions = nullptr;  // found on this object when it wakes

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnQueryAction(const QueryData& queryData);

 private:
  bool MayProgress(const TaskDataNew& task);
  void Count(TaskDataNew* task, bool refreshPanel);
  Subscriptions subs_;
};

}  // namespace tw::game
