#pragma once
// The task manager's side of the query matcher: write the task list after each report.
namespace tw::game {

class ITaskAndQueryActions {
 public:
  virtual ~ITaskAndQueryActions() = default;
  virtual void SaveTaskData() = 0;
};

}  // namespace tw::game
