#pragma once
// The older task list beside the task chain: a panel with one row per task, each tied to a hint.
// It opens with the woodShow hint, closes for good with helperOpen, follows an authored queue, and
// its camera button swings the view to the task's place with a bobbing marker until a tap.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class TutorialManager;

class TaskManager : public Behaviour {
  TW_COMPONENT(TaskManager)
 public:
  struct TaskData {
    ObjectRef<Text> taskText;
    ObjectRef<GameObject> taskUI;
    bool statue = false;
    int taskID = 0;
    std::string taskString;
    ObjectRef<Transform> taskCameraPos;  // may be empty
    TutorialType tutorialType = TutorialType::not_;
    void Reflect(Fields& f) {
      f("taskText", taskText)("taskUI", taskUI)("statue", statue)("taskID", taskID)("taskString", taskString);
      f("taskCameraPos", taskCameraPos)("tutorialType", tutorialType);
    }
  };
  struct TaskQueue {
    TutorialType tutorialType = TutorialType::not_;
    void Reflect(Fields& f) { f("tutorialType", tutorialType); }
  };

  bool _canSkip = false;  // the camera view is on and a tap ends it
  TutorialType currentTutorial = TutorialType::not_;
  ObjectRef<Button> _taskButton;
  ObjectRef<GameObject> _taskPanelUI;
  ObjectRef<TutorialManager> _tutorialManager;
  ObjectRef<GameObject> _indicatorObj;
  int _taskStateID = 0;
  std::vector<TaskQueue> taskQueueList;
  std::vector<TaskData> taskDataList;

  // Takes the saved state once every hint has read its own (after all components woke).
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  void TaskQueueAddAction(TutorialType tutorialType);
  void TutorialAction(TutorialType tutorialType);
  void TaskDoneMoveNextAction() {}
  void TaskButtonClick();

  TaskData* currentTaskData();
  TaskData* DataFor(TutorialType type);

 private:
  void OpenPanel();
  void ShowRow(TaskData& d);
  void ApplyShownRule(TaskData& d);
  void SetButton(const TaskData& d);
  int currentIndex_ = -1;
  int64_t viewFrame_ = -1;
  Subscriptions subs_;
};

}  // namespace tw::game
