/*
 * Runs the task panel, which shows one current task at a time and steps through a fixed queue. Two
 * positions are kept together: _taskStateID is the step in taskQueueList, and currentIndex_ is the
 * row in taskDataList. Start restores both from preferences, tutorial events open or close the
 * panel and reveal a waiting row, and TaskQueueAddAction moves on when the current task is
 * reported. Apart from that, TaskButtonClick sends the camera to the task's place, and the next
 * press, seen in Update, ends that view.
 */
#include "game/presentation/TaskManager.h"

#include <algorithm>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/presentation/TutorialManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TaskManager);

void TaskManager::Reflect(Fields& f) {
  f("_canSkip", _canSkip)("currentTutorial", currentTutorial)("_taskButton", _taskButton)("_taskPanelUI", _taskPanelUI);
  f("_tutorialManager", _tutorialManager)("_indicatorObj", _indicatorObj)("_taskStateID", _taskStateID);
  f("taskQueueList", taskQueueList)("taskDataList", taskDataList);
  f.Method("TaskButtonClick", this, &TaskManager::TaskButtonClick);
}

// Each queue step finds its row by tutorial type, so a step without a matching row would have
// nothing to show.
void TaskManager::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < taskQueueList.size(); ++i) {
    bool found = false;
    for (const TaskData& d : taskDataList) found = found || d.tutorialType == taskQueueList[i].tutorialType;
    if (!found)
      issues.Error("TaskManager.taskQueueList[" + std::to_string(i) + "].tutorialType", "no task row of that hint");
  }
}

// The pointer leads into taskDataList itself. Callers subtract the start of the list to get the
// row index, and resizing the list would invalidate it.
TaskManager::TaskData* TaskManager::DataFor(TutorialType type) {
  for (TaskData& d : taskDataList)
    if (d.tutorialType == type) return &d;
  return nullptr;
}

// Null while no task is chosen (index -1) or when the index lies outside the list.
TaskManager::TaskData* TaskManager::currentTaskData() {
  return currentIndex_ >= 0 && currentIndex_ < static_cast<int>(taskDataList.size()) ? &taskDataList[currentIndex_]
                                                                                      : nullptr;
}

void TaskManager::OpenPanel() {
  GameObject* panel = _taskPanelUI.get();
  if (!panel) return;
  panel->SetActive(true);
  // A scale tween still running from an earlier opening would overwrite the zero size set next, so
  // it is killed first.
  Tweens::Kill(panel->transformPtr());
  panel->transform().SetLocalScale(Vec3(0));
  Tweens::Scale(panel->transformPtr(), 1.0f, 0.7f).SetEase(Ease::OutCubic);
}

void TaskManager::ShowRow(TaskData& d) {
  if (GameObject* row = d.taskUI.get()) row->SetActive(true);
  if (Text* t = d.taskText.get()) t->text = d.taskString;
}

// A row stays hidden until its hint was shown (enoughGold shows at once).
void TaskManager::ApplyShownRule(TaskData& d) {
  // This can only hide a row, never show one, so it has to run after ShowRow. Without a tutorial
  // manager or a matching hint, the row counts as not shown yet.
  bool shown = d.tutorialType == TutorialType::enoughGold;
  if (TutorialManager* tm = _tutorialManager.get())
    if (const TutorialData* hint = tm->DataFor(d.tutorialType)) shown = shown || hint->statue;
  if (!shown)
    if (GameObject* row = d.taskUI.get()) row->SetActive(false);
}

void TaskManager::SetButton(const TaskData& d) {
  // The button works only for a task that has a place for the camera to visit.
  if (Button* b = _taskButton.get()) b->interactable = static_cast<bool>(d.taskCameraPos);
}

void TaskManager::Start() {
  // Unless the stored panel state is 1, nothing is restored here; a later woodShow event sets up
  // the first task instead.
  if (Prefs::GetInt(SaveKeys::TaskPanelStatue(), 0) != 1) {
    if (GameObject* panel = _taskPanelUI.get()) panel->SetActive(false);
    return;
  }
  OpenPanel();
  const std::string saved = Prefs::GetString(SaveKeys::LegacyTaskType(), "");
  currentIndex_ = -1;
  for (size_t i = 0; i < taskDataList.size() && currentIndex_ < 0; ++i)
    if (saved == Name(taskDataList[i].tutorialType)) currentIndex_ = static_cast<int>(i);
  _taskStateID = Prefs::GetInt(SaveKeys::TaskState(), 0);
  // An empty queue gives 0 rather than -1, which keeps the clamp range valid. With five steps,
  // last is 4, so a saved 7 becomes 4 and a saved -2 becomes 0.
  const int last = std::max(0, static_cast<int>(taskQueueList.size()) - 1);
  if (_taskStateID < 0 || _taskStateID > last) {
    log::warn("task list: saved step {} is outside the queue of {}; using {}", _taskStateID, taskQueueList.size(),
              std::clamp(_taskStateID, 0, last));
    _taskStateID = std::clamp(_taskStateID, 0, last);
  }
  if (currentIndex_ < 0 && !taskDataList.empty()) {
    // An unknown saved task: the one the queue stands at, else the first.
    TaskData* byQueue = taskQueueList.empty() ? nullptr : DataFor(taskQueueList[_taskStateID].tutorialType);
    currentIndex_ = byQueue ? static_cast<int>(byQueue - taskDataList.data()) : 0;
    log::warn("task list: no task named '{}'; showing '{}'", saved, Name(taskDataList[currentIndex_].tutorialType));
  }
  // All rows are hidden before the current one is shown, so rows left active in the content don't
  // appear beside it.
  for (TaskData& d : taskDataList) {
    if (Text* t = d.taskText.get()) t->text = d.taskString;
    if (GameObject* row = d.taskUI.get()) row->SetActive(false);
  }
  if (TaskData* cur = currentTaskData()) {
    currentTutorial = cur->tutorialType;
    ShowRow(*cur);
    ApplyShownRule(*cur);
    SetButton(*cur);
  }
}

void TaskManager::OnEnable() {
  subs_.Add<&TaskManager::TaskQueueAddAction>(EventManager::OnTaskQueueAddAction, this);
  subs_.Add<&TaskManager::TutorialAction>(EventManager::OnTutorialManagerAction, this);
  subs_.Add<&TaskManager::TaskDoneMoveNextAction>(EventManager::OnTaskDoneMoveNextAction, this);
}
void TaskManager::OnDisable() { subs_.Clear(); }

void TaskManager::TutorialAction(TutorialType type) {
  // When the hint of the current task arrives and its row is still hidden, the row appears now.
  // This is the other half of ApplyShownRule, which hid it to wait for this event.
  if (Prefs::GetInt(SaveKeys::TaskPanelStatue(), 0) == 1)
    if (TaskData* cur = currentTaskData(); cur && cur->tutorialType == type)
      if (GameObject* row = cur->taskUI.get(); row && !row->activeSelf()) {
        ShowRow(*cur);
        SetButton(*cur);
      }
  if (type == TutorialType::helperOpen) {
    if (GameObject* panel = _taskPanelUI.get()) panel->SetActive(false);
    // Storing 0 keeps the panel closed on the next start as well.
    Prefs::SetInt(SaveKeys::TaskPanelStatue(), 0);
    return;
  }
  if (type == TutorialType::woodShow) {
    Prefs::SetInt(SaveKeys::TaskPanelStatue(), 1);
    OpenPanel();
    TaskData* d = DataFor(TutorialType::woodShow);
    if (!d) return;
    ShowRow(*d);
    SetButton(*d);
    // The row index comes from the pointer's distance to the start of the list: the third row
    // gives 2.
    currentIndex_ = static_cast<int>(d - taskDataList.data());
    currentTutorial = d->tutorialType;
    Prefs::SetString(SaveKeys::LegacyTaskType(), "woodShow");
  }
}

void TaskManager::TaskQueueAddAction(TutorialType type) {
  TaskData* cur = currentTaskData();
  // Only the current task can advance the queue. A repeated report of a task already passed is
  // ignored, because the current type has changed by then.
  if (!cur || cur->tutorialType != type || taskQueueList.empty()) return;
  const int last = static_cast<int>(taskQueueList.size()) - 1;
  // With five steps, step 3 moves to 4, and a report at step 4 stays at 4.
  _taskStateID = std::min(_taskStateID + 1, last);  // the last task stays current
  Prefs::SetInt(SaveKeys::TaskState(), _taskStateID);
  if (GameObject* row = cur->taskUI.get()) row->SetActive(false);
  TaskData* next = DataFor(taskQueueList[_taskStateID].tutorialType);
  if (!next) return;
  ShowRow(*next);
  SetButton(*next);
  currentIndex_ = static_cast<int>(next - taskDataList.data());
  currentTutorial = next->tutorialType;
  Prefs::SetString(SaveKeys::LegacyTaskType(), Name(next->tutorialType));
  // ShowRow has just made the row active, so this check comes last. If the task's hint hasn't been
  // shown, the row is hidden again until TutorialAction reveals it.
  ApplyShownRule(*next);
}

void TaskManager::TaskButtonClick() {
  TaskData* cur = currentTaskData();
  // _canSkip is true while the camera view is open, so further clicks are ignored until Update
  // ends the view.
  if (_canSkip || !cur) return;
  Transform* place = cur->taskCameraPos.get();
  if (!place) return;
  EventManager::TaskCameraAction(place);
  _canSkip = true;
  // Update compares against this frame, so the press that opened the view can't also close it.
  viewFrame_ = Time::frameCount;
  if (GameObject* m = _indicatorObj.get()) {
    Transform* t = m->transformPtr();
    // The marker's old tween has to stop before it is placed again, or it would keep moving the
    // marker away from the new place.
    Tweens::Kill(t);
    m->SetActive(true);
    t->SetPosition(place->position() + Vec3(0, 8, 0));
    Tweens::MoveY(t, 3, 0.5f).SetLoops(-1, LoopType::Yoyo);
  }
}

void TaskManager::Update() {
  // As with the task camera, the press on the button itself does not end the view.
  if (!_canSkip || !Input::PointerPressedThisFrame() || Time::frameCount <= viewFrame_) return;
  if (GameObject* m = _indicatorObj.get()) {
    // The bobbing loops without end, so it must be killed before the marker is hidden and reset to
    // the origin.
    Tweens::Kill(m->transformPtr());
    m->SetActive(false);
    m->transform().SetPosition(Vec3(0));
  }
  // The flag is cleared before the event goes out, so a handler that calls TaskButtonClick finds
  // the view already closed.
  _canSkip = false;
  EventManager::TaskDoneMoveNextAction();
}

}  // namespace tw::game
