/*
 * Runs a chain of tasks in which one is current, gets done, is claimed by the player and makes way
 * for the next. A report reaches TaskAction, which marks the task and opens the claim button;
 * TaskSkipButtonClick then pays the reward, reveals the linked build area, saves the new level and
 * calls MakeCurrent. Awake restores progress before Start shows the current task. The position in
 * the chain is saved apart from the task list and is mirrored in the shared task asset. Goals that
 * the save shows as already met are reported through the same event as fresh ones.
 */
#include "game/progression/TaskManagerNew.h"

#include <algorithm>
#include <cmath>

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/IUIOpenActions.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/presentation/InteractionData.h"
#include "game/progression/TaskDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TaskManagerNew);

namespace {
// Seconds between two typed characters: a text of 25 characters takes 24 × 0.08 = 1.92 s.
constexpr float kTypeStep = 0.08f;
constexpr const char* kCompleted = "  TASK COMPLETED";

void RequestEffect(EffectType type, Transform* at, bool particles, bool vibration, bool sound) {
  InteractionData d;
  d.effectType = type;
  d.particleSpawnPosition = at;
  d.particleStatue = particles;
  d.vibrationStatue = vibration;
  d.soundStatue = sound;
  InteractionEvent::InteractionPlayAction(d);
}

// The component is recognised by its type name as text, so this string must stay equal to the name
// that component reports.
Component* BuildAreaOn(const GameObject* go) {
  if (!go) return nullptr;
  for (auto& c : go->components())
    if (std::string_view(c->TypeName()) == "BuildSomthing") return c.get();
  return nullptr;
}
}  // namespace

// Reads the area's type and number through its reflected fields. The outputs may be used only when
// this returns true.
bool BuildAreaIdentity(const GameObject* area, ObjectOpenCloseType& type, int& buildID) {
  Component* c = BuildAreaOn(area);
  if (!c) return false;
  Json t, id;
  if (!ReadField(*c, "openCloseType", t) || !ReadField(*c, "buildID", id)) return false;
  // The type may be stored as an enum name or as a whole number, and both are accepted; an unknown
  // name fails.
  if (t.is_string()) {
    if (!EnumFromString(t.get<std::string>(), type)) return false;
  } else if (t.is_number_integer()) {
    type = static_cast<ObjectOpenCloseType>(t.get<int>());
  } else {
    return false;
  }
  // A number that is not a whole number counts as area 0 and does not fail the call.
  buildID = id.is_number_integer() ? id.get<int>() : 0;
  return true;
}

// Built in the saved game: the area's own completion mark, or, in a save from before areas had
// one, the mark of its type while no area of that type has its own.
bool BuildAreaBuilt(const GameObject* area) {
  ObjectOpenCloseType type;
  int id = 0;
  if (!BuildAreaIdentity(area, type, id)) return false;
  std::string own = Key("BuildDone", type, id);
  // The area's own mark decides as soon as it exists, even when it says not built.
  if (Prefs::HasKey(own)) return Prefs::GetInt(own) == 1;
  if (Prefs::GetInt(SaveKeys::BuildType(type)) != 1) return false;
  // With only the type mark set, two areas of that type both read as built. Once either of them
  // has a mark of its own, the type mark no longer speaks for the other.
  if (World* w = World::Current())
    for (Component* c : w->FindObjectsOfType<Component>(true)) {
      ObjectOpenCloseType ot;
      int oid = 0;
      if (BuildAreaIdentity(c->gameObject(), ot, oid) && ot == type && Prefs::HasKey(Key("BuildDone", ot, oid)))
        return false;
    }
  return true;
}

void TaskManagerNew::Reflect(Fields& f) {
  f("_taskUI", _taskUI)("_taskCameraButton", _taskCameraButton)("_taskSkipButton", _taskSkipButton);
  f("_taskTextUI", _taskTextUI)("TaskDataList", TaskDataList)("_taskCounterUIPanel", _taskCounterUIPanel);
  f("_counterImage", _counterImage)("_counterText", _counterText)("_taskSpeedUpObject", _taskSpeedUpObject);
  f("testTaskType", testTaskType)("_testStatue", _testStatue)("_taskDataSO", _taskDataSO);
  f.Method("TaskSkipButtonClick", this, &TaskManagerNew::TaskSkipButtonClick);
  f.Method("TaskCameraButtonClick", this, &TaskManagerNew::TaskCameraButtonClick);
  f.Method("TaskAction", this, &TaskManagerNew::TaskAction);
  f.Method("SaveTaskData", this, &TaskManagerNew::SaveTaskData);
}

// Types must be unique because both the restore and TaskAction look a task up by type and take the
// first match; a second task of the same type would not be found.
void TaskManagerNew::Validate(ContentIssues& issues) const {
  if (!_taskDataSO) issues.Error("_taskDataSO", "the task manager needs the shared task asset");
  for (size_t i = 0; i < TaskDataList.size(); ++i) {
    const TaskDataNew& t = TaskDataList[i];
    std::string at = "TaskDataList[" + std::to_string(i) + "]";
    if (t.taskType == TaskType::Not) issues.Error(at + ".taskType", "every task needs a type of its own, got 'Not'");
    for (size_t j = 0; j < i; ++j)
      if (TaskDataList[j].taskType == t.taskType)
        issues.Error(at + ".taskType", std::string("'") + Name(t.taskType) + "' is used twice (first at TaskDataList[" +
                                           std::to_string(j) + "]); saved progress is matched by type");
  }
}

void TaskManagerNew::Awake() {
  instance.reset(this);
  // The saver is bound to the list itself, so later changes to the tasks are what it writes.
  saved_.Bind(SaveKeys::TaskDataNew(), &TaskDataList);
  if (HasStartedBefore(SaveKeys::FirstStartForTaskData())) RestoreSavedProgress();
  int size = static_cast<int>(TaskDataList.size());
  int level = Prefs::GetInt(SaveKeys::TaskLevel(), 0);
  // A level equal to the number of tasks is valid and means that the chain is finished. With 5
  // tasks, 0 to 5 are accepted and 7 becomes 5.
  if (level < 0 || level > size) {
    log::warn("saved TaskLevel {} is outside the chain of {} tasks; using {}", level, size, std::clamp(level, 0, size));
    level = std::clamp(level, 0, size);
  }
  currentIndex_ = level;
  // Every task before the current one was claimed: it is done, whatever the saved list says
  // (a save may carry the level alone), so its reveals hold.
  for (int i = 0; i < level; ++i) TaskDataList[static_cast<size_t>(i)].statue = true;
  if (_taskDataSO) {
    _taskDataSO->TaskLevel = level;
    // The asset gets a pointer to this very list and not a copy, so progress written through it
    // lands in the tasks shown here.
    _taskDataSO->TaskDataList = &TaskDataList;
    _taskDataSO->listOwner.reset(this);
  }
}

// The shared asset may already be gone (content unloads after the scene in some runs): it is
// not touched here; its list reads as none once this manager is gone.
void TaskManagerNew::OnDestroy() {
  // Cleared only if it still points here, so a manager that has already taken over is not
  // unregistered.
  if (instance.get() == this) instance.reset();
}

// Progress is carried over by task type into the authored chain, so texts, targets and scene
// references stay those of the content; saved tasks the chain no longer has are dropped.
void TaskManagerNew::RestoreSavedProgress() {
  std::vector<TaskDataNew> saved;
  // If the saved list cannot be read, the authored progress stays as it is.
  if (!ReadSavedList(SaveKeys::TaskDataNew(), saved)) return;
  for (TaskDataNew& t : TaskDataList) {
    auto it = std::find_if(saved.begin(), saved.end(), [&](const TaskDataNew& s) { return s.taskType == t.taskType; });
    // A task the save does not know, such as one added to the chain later, keeps its authored
    // values.
    if (it == saved.end()) continue;
    t.statue = it->statue;
    t.counterTaskValue.counter = std::max(0, it->counterTaskValue.counter);
    t.killNPCTaskValue.killedNPCCount = std::max(0, it->killNPCTaskValue.killedNPCCount);
    t.exchangeTaskValue.exchangeValue = std::max(0, it->exchangeTaskValue.exchangeValue);
  }
}

void TaskManagerNew::OnEnable() { subs_.Add<&TaskManagerNew::TaskAction>(EventManager::OnTaskAction, this); }

void TaskManagerNew::OnDisable() { subs_.Clear(); }

void TaskManagerNew::Start() {
  if (Button* b = _taskCameraButton.get()) b->onClick.AddListener([this](float) { TaskCameraButtonClick(); });
  if (Button* b = _taskSkipButton.get()) {
    b->onClick.AddListener([this](float) { TaskSkipButtonClick(); });
    // The claim button starts inactive and at zero size, so its first opening grows from nothing.
    b->transform()->SetLocalScale(Vec3(0));
    b->gameObject()->SetActive(false);
    b->interactable = false;
  }
  // Area ids first: reports of built areas are matched by them.
  for (TaskDataNew& t : TaskDataList) {
    if (t.queryType != QueryType::OpenObj) continue;
    ObjectOpenCloseType type;
    int id = 0;
    if (BuildAreaIdentity(t.openObjectTaskValue.openObject.get(), type, id)) t.openObjectTaskValue.areaID = id;
  }
  StartSequence(RevealAreasLater());
  // The check below reads the current task, so this has to come first.
  MakeCurrent(currentIndex_);
  CheckCurrentAgainstSave();
}

void TaskManagerNew::Update() {
  // A developer key that finishes the current task by raising the same event as a real report.
  if (_testStatue && world().developerMode && Input::KeyPressedThisFrame("t") && currentTaskDataNew)
    EventManager::TaskAction(currentTaskDataNew->taskType);
}

// ------------------------------------------------------------------ the current task

void TaskManagerNew::MakeCurrent(int index) {
  // The upper bound is the list size and not the last index, since that value stands for a
  // finished chain.
  currentIndex_ = std::clamp(index, 0, static_cast<int>(TaskDataList.size()));
  // A new task may have its pending claim written to the save once again; see PendingClaimCheck.
  savedLevelAdvanced_ = false;
  if (_taskDataSO) _taskDataSO->TaskLevel = currentIndex_;
  if (finished()) {
    currentTaskDataNew = nullptr;
    testTaskType = TaskType::Not;
    EventManager::TowerUpgradeStatueAction(false, 0);
    HidePanel();
    return;
  }
  // Points into the vector, so TaskDataList must not grow, shrink or be reordered while a task is
  // current.
  currentTaskDataNew = &TaskDataList[static_cast<size_t>(currentIndex_)];
  testTaskType = currentTaskDataNew->taskType;
  ApplyTowerPermission();
  ApplyCameraButton();
  ShowCurrent();
}

void TaskManagerNew::ShowCurrent() {
  TaskDataNew& t = *currentTaskDataNew;
  if (GameObject* ui = _taskUI.get()) ui->SetActive(true);
  // Stops the previous task's typing and its delayed claim, which would otherwise write into or
  // open over the new task.
  StopSequence(typing_);
  StopSequence(claimLater_);
  if (t.statue) {
    // Done before it came up: straight to the claim.
    if (Text* text = _taskTextUI.get()) text->text = t.taskString + kCompleted;
    if (GameObject* p = _taskCounterUIPanel.get()) p->SetActive(false);
    if (GameObject* s = _taskSpeedUpObject.get()) s->SetActive(false);
    claimLater_ = StartSequence(ShowClaimLater());
    return;
  }
  typing_ = StartSequence(TypeText(t.taskString));
  ApplyCounterPanel();
  ApplySpeedUpObject();
}

// Only an unfinished tower upgrade task grants the permission; any other current task withdraws
// it, so a grant does not outlive its task.
void TaskManagerNew::ApplyTowerPermission() {
  if (currentTaskDataNew && currentTaskDataNew->IsTowerUpgrade() && !currentTaskDataNew->statue)
    EventManager::TowerUpgradeStatueAction(true, currentTaskDataNew->upgradeTaskValue.towerID);
  else
    EventManager::TowerUpgradeStatueAction(false, 0);
}

void TaskManagerNew::ApplyCameraButton() {
  // The button needs a camera target to go to; without one it cannot be pressed.
  if (Button* b = _taskCameraButton.get()) b->interactable = currentTaskDataNew && currentTaskDataNew->taskCamPosition;
}

namespace {
void SetCounterIcon(Image* image, StoneType type) {
  SOShare* share = SOShare::Find();
  StoneDataList* entry = share && share->mainStoneData ? share->mainStoneData->StoneDataReturner(type) : nullptr;
  if (image && entry) image->sprite = entry->stoneImage;
}
std::string CounterText(const TaskStatueValuesCounter& c) {
  return std::to_string(c.counter) + "/" + std::to_string(c.requestValue);
}
}  // namespace

void TaskManagerNew::ApplyCounterPanel() {
  GameObject* panel = _taskCounterUIPanel.get();
  if (!panel) return;
  const TaskDataNew* t = currentTaskDataNew;
  bool show = t && t->counterTaskValue.counterUIStatue && !t->statue;
  panel->SetActive(show);
  if (!show) return;
  SetCounterIcon(_counterImage.get(), t->counterTaskValue.requestCoinType);
  if (Text* c = _counterText.get()) c->text = CounterText(t->counterTaskValue);
}

void TaskManagerNew::ApplySpeedUpObject() {
  GameObject* s = _taskSpeedUpObject.get();
  if (!s) return;
  const TaskDataNew* t = currentTaskDataNew;
  // Unlike the counter panel, this does not look at whether the task is done; ShowCurrent and
  // TaskAction hide the object for done tasks themselves.
  bool show = t && t->taskWithPlayerInteractionData.canPlayerSpeedUp;
  s->SetActive(show);
  if (show && t->taskCamPosition) s->transform().SetPosition(t->taskCamPosition->position());
}

// Shows the progress of the task passed in, which need not be the current one, and opens the panel
// if it is closed.
void TaskManagerNew::TaskUIActions(TaskDataNew* task) {
  if (!task || !task->counterTaskValue.counterUIStatue) return;
  if (GameObject* panel = _taskCounterUIPanel.get(); panel && !panel->activeSelf()) {
    panel->SetActive(true);
    SetCounterIcon(_counterImage.get(), task->counterTaskValue.requestCoinType);
  }
  Text* c = _counterText.get();
  if (!c) return;
  c->text = CounterText(task->counterTaskValue);
  Transform* t = c->transform();
  // The running pop is killed and the size reset first, so quick reports in a row each start from
  // 1 and the text does not keep growing.
  Tweens::Kill(t);
  t->SetLocalScale(Vec3(1));
  Tweens::Scale(t, 1.3f, 0.15f).OnComplete([t] { t->SetLocalScale(Vec3(1)); });
}

// The text is taken by value because the sequence runs over many frames and must not depend on the
// caller's string.
Sequence TaskManagerNew::TypeText(std::string text) {
  Text* t = _taskTextUI.get();
  if (!t) co_return;
  t->text.clear();
  for (size_t i = 0; i < text.size();) {
    // Whole UTF-8 characters, one at a time.
    size_t n = 1;
    // The first byte tells the length of the character: 0xC3, which begins "é", gives 2. Appending
    // only part of a character would show broken text.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0xF0)
      n = 4;
    else if (c >= 0xE0)
      n = 3;
    else if (c >= 0xC0)
      n = 2;
    // The first character appears at once; the wait comes before each later one.
    if (i > 0) co_await Wait(kTypeStep);
    // The text object may disappear during the wait, so it is fetched again before use.
    if (!(t = _taskTextUI.get())) co_return;
    t->text.append(text, i, n);
    i += n;
  }
}

Sequence TaskManagerNew::RevealAreasLater() {
  // The wait also lets Start finish its check against the save, so a task completed there already
  // counts as done below.
  co_await Wait(0.15);
  // Each area is told its task's state: open for a done task, closed for one that is not done.
  for (const TaskDataNew& t : TaskDataList) {
    if (!t.areaIndicator.statue) continue;
    ObjectOpenCloseType type;
    int id = 0;
    if (BuildAreaIdentity(t.areaIndicator.connectedArea.get(), type, id))
      EventManager::BuildSomthingOpenAction(type, id, t.statue);
  }
}

Sequence TaskManagerNew::ShowClaimLater() {
  co_await Wait(0.2);
  TaskSkipButtonOpenClose(true);
}

void TaskManagerNew::HidePanel() {
  StopSequence(typing_);
  StopSequence(claimLater_);
  if (GameObject* ui = _taskUI.get()) ui->SetActive(false);
  if (GameObject* p = _taskCounterUIPanel.get()) p->SetActive(false);
  if (GameObject* s = _taskSpeedUpObject.get()) s->SetActive(false);
}

// Can run twice for one task, on a pause while the claim waits and again on the claim itself, so
// listeners have to accept a repeated opening.
void TaskManagerNew::RevealConnectedArea(const TaskDataNew& task) {
  if (!task.areaIndicator.statue) return;
  ObjectOpenCloseType type;
  int id = 0;
  if (BuildAreaIdentity(task.areaIndicator.connectedArea.get(), type, id))
    EventManager::BuildSomthingOpenAction(type, id, true);
}

// ------------------------------------------------------------------ done, claim, camera

void TaskManagerNew::TaskAction(TaskType comeTaskType) {
  if (currentTaskDataNew && comeTaskType == currentTaskDataNew->taskType) {
    // Further reports of a task whose claim is showing or about to show change nothing, so the
    // button's animation does not restart.
    if (!claimShowing_ && !IsRunning(claimLater_)) {
      if (GameObject* p = _taskCounterUIPanel.get()) p->SetActive(false);
      if (GameObject* s = _taskSpeedUpObject.get()) s->SetActive(false);
      currentTaskDataNew->statue = true;
      TaskSkipButtonOpenClose(true);
      if (currentTaskDataNew->IsTowerUpgrade())
        EventManager::TowerUpgradeStatueAction(false, currentTaskDataNew->upgradeTaskValue.towerID);
    }
  } else {
    auto it = std::find_if(TaskDataList.begin(), TaskDataList.end(),
                           [&](const TaskDataNew& t) { return t.taskType == comeTaskType; });
    // Another task can be marked done before its turn and then goes straight to its claim when it
    // comes up. Tasks with cantSkipTask refuse this and have to be reported while current.
    if (it != TaskDataList.end() && !it->cantSkipTask) it->statue = true;
  }
  SaveTaskData();
}

void TaskManagerNew::TaskSkipButtonOpenClose(bool statue) {
  Button* claim = _taskSkipButton.get();
  if (claim) claim->interactable = statue;
  // The camera button and the claim button trade places: one is hidden while the other is offered.
  if (Button* cam = _taskCameraButton.get()) {
    cam->interactable = !statue && currentTaskDataNew && currentTaskDataNew->taskCamPosition;
    cam->gameObject()->SetActive(!statue);
  }
  // Set even when there is no claim button, since TaskAction and PendingClaimCheck rely on this
  // flag and not on the button.
  claimShowing_ = statue;
  if (!claim) return;
  Transform* t = claim->transform();
  // Ends the endless pulse from an earlier opening before a new size change starts.
  Tweens::Kill(t);
  if (statue) {
    RequestEffect(EffectType::towerState, nullptr, false, false, true);
    claim->gameObject()->SetActive(true);
    // Grows to full size in 0.2 s, then swings between 1 and 1.15 until it is killed.
    Tweens::Scale(t, 1.0f, 0.2f).OnComplete([t] { Tweens::Scale(t, 1.15f, 0.5f).SetLoops(-1, LoopType::Yoyo); });
  } else {
    GameObject* go = claim->gameObject();
    // The button is switched off only after it has shrunk, so the fade stays visible.
    Tweens::Scale(t, 0.0f, 0.2f).OnComplete([t, go] {
      Tweens::Kill(t);
      go->SetActive(false);
    });
  }
}

void TaskManagerNew::TaskSkipButtonClick() {
  if (!currentTaskDataNew || !claimShowing_) return;  // a second tap of the fading button pays nothing
  // This reference keeps the claimed task reachable after MakeCurrent has moved currentTaskDataNew
  // on.
  TaskDataNew& done = *currentTaskDataNew;
  GameObject* player = world().FindWithTag(Constants::Tags::Player);
  Transform* at = player ? player->transformPtr() : transform();
  RequestEffect(EffectType::taskDone, at, true, true, true);
  RevealConnectedArea(done);
  // Closed before the next task becomes current: TaskAction ignores reports of the current task
  // while claimShowing_ is up, and ApplyCameraButton must set the camera button last, for the new
  // task.
  TaskSkipButtonOpenClose(false);
  // The reward is cut to a whole number, so 12.9 gives 12. It appears at the player, or at this
  // object if no player is found.
  EventManager::NPCDeadCoinSpawnAction(at->position(),
                                       static_cast<int>(std::trunc(done.taskToExperienceData.experienceAddValue)));
  int next = currentIndex_ + 1;
  WriteTaskLevel(next);
  MakeCurrent(next);
  // After the last task there is no next one to pass, so listeners get the finished task and have
  // to look at the manager's current task to notice the end.
  TaskActions::NextTaskSpawnAction(currentTaskDataNew ? *currentTaskDataNew : done);
  CheckCurrentAgainstSave();
}

void TaskManagerNew::TaskCameraButtonClick() {
  if (!currentTaskDataNew || !currentTaskDataNew->taskCamPosition) return;
  Transform* cam = currentTaskDataNew->taskCamPosition.get();
  // Walks up from the camera target and opens the nearest object that can show its area; the
  // search stops there, so outer ones are left alone.
  for (Transform* t = cam; t; t = t->parent()) {
    IUIOpenActions* open = nullptr;
    for (auto& c : t->gameObject()->components())
      if ((open = dynamic_cast<IUIOpenActions*>(c.get()))) break;
    if (open) {
      open->ShowAreaForTask(true);
      break;
    }
  }
  RequestEffect(EffectType::taskButtonClick, nullptr, false, true, true);
  EventManager::TaskCameraAction(cam);
}

// Only upgrades and opened areas can be read back from the save here. Tasks of other kinds count
// as not yet met and wait for a report.
bool TaskManagerNew::AlreadyTrue(const TaskDataNew& t) {
  switch (t.queryType) {
    case QueryType::Upgrade: {
      const auto& u = t.upgradeTaskValue;
      if (u.upgradeType == UpgradeType::towerUpgrade) {
        // A tower's rise is reported as its new state + 1.
        std::string key = SaveKeys::TowerState(u.towerID);
        // A saved state of 2 counts as level 3 and meets a request for 3. Without a saved state
        // the answer is no, even for a request of 1.
        return u.isTowerUpgrade && Prefs::HasKey(key) && Prefs::GetInt(key) + 1 >= u.requestLevel;
      }
      // The saved level is also counted one higher, with 0 for a missing key, so a request of 1 is
      // met with nothing saved.
      return Prefs::GetInt(SaveKeys::UpgradeLevel(u.upgradeType), 0) + 1 >= u.requestLevel;
    }
    case QueryType::OpenObj: return BuildAreaBuilt(t.openObjectTaskValue.openObject.get());
    default: return false;
  }
}

// Raises the event instead of calling TaskAction directly, so other listeners, such as the guide
// hand, hear of it too.
void TaskManagerNew::CheckCurrentAgainstSave() {
  if (currentTaskDataNew && !currentTaskDataNew->statue && AlreadyTrue(*currentTaskDataNew))
    EventManager::TaskAction(currentTaskDataNew->taskType);
}

// ------------------------------------------------------------------ saving

void TaskManagerNew::WriteTaskLevel(int level) { Prefs::SetInt(SaveKeys::TaskLevel(), level); }

void TaskManagerNew::SaveTaskData() { saved_.MarkChanged(); }

// A done task whose claim is still waiting counts as claimed for the next start (without its
// reward); the saved level moves on only once, however many pauses come before the claim.
void TaskManagerNew::PendingClaimCheck() {
  // currentIndex_ stays where it is, so a claim made later in this session still pays. With index
  // 4 the saved level becomes 5, and the next Awake starts at 5 with tasks 0 to 4 marked done.
  if (!currentTaskDataNew || !currentTaskDataNew->statue || !claimShowing_ || savedLevelAdvanced_) return;
  RevealConnectedArea(*currentTaskDataNew);
  WriteTaskLevel(currentIndex_ + 1);
  savedLevelAdvanced_ = true;
}

// The argument is ignored, so this runs whichever value the engine passes; savedLevelAdvanced_
// keeps a second call from repeating the reveal.
void TaskManagerNew::OnApplicationPause(bool) {
  PendingClaimCheck();
  saved_.WriteNow();
}

void TaskManagerNew::OnApplicationQuit() {
  PendingClaimCheck();
  saved_.WriteNow();
}

}  // namespace tw::game
