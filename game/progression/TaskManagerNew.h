#pragma once
// The task chain: one current task at a time, shown in the task panel (typed text, a counter
// where it counts, a camera button that shows the place), then a pulsing claim button that pays
// the reward and moves on. Progress comes from the query matcher (TaskQueryManager), which
// raises TaskAction when a task's target is reached.
#include <string>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/frame/Enums.h"
#include "game/frame/SavedLists.h"
#include "game/frame/Subscriptions.h"
#include "game/progression/ITaskAndQueryActions.h"

namespace tw::game {

class TaskDataSO;

// ---- the value records of one task (TaskManagerNew::TaskToExperienceData, ...)

struct TaskToExperienceData {
  bool experienceStatue = false;
  float experienceAddValue = 0;  // reward coins, truncated when paid
  void Reflect(Fields& f) { f("experienceStatue", experienceStatue)("experienceAddValue", experienceAddValue); }
};

struct TaskStatueValuesCounter {
  int counter = 0;
  int requestValue = 0;
  StoneType requestCoinType = StoneType::not_;
  bool counterUIStatue = false;
  TaskStatueValuesCounter() = default;
  TaskStatueValuesCounter(int c, int request, StoneType coin) : counter(c), requestValue(request), requestCoinType(coin) {}
  void Reflect(Fields& f) {
    f("counter", counter)("requestValue", requestValue)("requestCoinType", requestCoinType);
    f("counterUIStatue", counterUIStatue);
  }
};

struct TaskStatueValuesOpenObject {
  ObjectOpenCloseType areaType = ObjectOpenCloseType::not_;
  ObjectRef<GameObject> openObject;  // the build area to open
  int areaID = 0;                    // its buildID, filled in at start
  bool statue = false;
  TaskStatueValuesOpenObject() = default;
  TaskStatueValuesOpenObject(GameObject* obj, bool s, ObjectOpenCloseType type) : areaType(type), openObject(obj), statue(s) {}
  void Reflect(Fields& f) { f("areaType", areaType)("openObject", openObject)("areaID", areaID)("statue", statue); }
};

struct TaskStatueValuesUpgrade {
  UpgradeType upgradeType = UpgradeType::not_;
  int requestLevel = 0;  // as displayed: level 0 shows as 1
  bool isTowerUpgrade = false;
  int towerID = 0;
  void Reflect(Fields& f) {
    f("upgradeType", upgradeType)("requestLevel", requestLevel)("isTowerUpgrade", isTowerUpgrade)("towerID", towerID);
  }
};

struct TaskStatueValuesBuy {
  WeaponType weaponType = WeaponType::not_;
  void Reflect(Fields& f) { f("weaponType", weaponType); }
};

struct TaskStatueValuesKillNPC {
  int killedNPCCount = 0;
  int requestKilledNPCValue = 0;
  bool statue = false;
  TaskStatueValuesKillNPC() = default;
  TaskStatueValuesKillNPC(int killed, bool s, int request) : killedNPCCount(killed), requestKilledNPCValue(request), statue(s) {}
  void Reflect(Fields& f) {
    f("killedNPCCount", killedNPCCount)("requestKilledNPCValue", requestKilledNPCValue)("statue", statue);
  }
};

struct TaskStatueValuesExchange {
  StoneType exchangeCoinType = StoneType::not_;
  int exchangeValue = 0;
  int requestExchangeValue = 0;
  void Reflect(Fields& f) {
    f("exchangeCoinType", exchangeCoinType)("exchangeValue", exchangeValue)("requestExchangeValue", requestExchangeValue);
  }
};

struct TaskStatueValuesAreaIndicator {
  ObjectRef<GameObject> connectedArea;  // a build area (BuildSomthing), revealed once this task is done
  bool statue = false;                  // the link is in use
  void Reflect(Fields& f) { f("connectedArea", connectedArea)("statue", statue); }
};

struct TutorialStats {
  bool tutorialStatue = false;  // the guide hand is used for this task
  float tutorialSpawnDelay = 0;
  void Reflect(Fields& f) { f("tutorialStatue", tutorialStatue)("tutorialSpawnDelay", tutorialSpawnDelay); }
};

struct TaskWithPlayerInteractionData {
  bool canPlayerSpeedUp = false;
  void Reflect(Fields& f) { f("canPlayerSpeedUp", canPlayerSpeedUp); }
};

// One task of the chain.
struct TaskDataNew {
  TaskType taskType = TaskType::Not;
  QueryType queryType = QueryType::Not;
  std::string taskString;
  ObjectRef<Transform> taskCamPosition;
  bool statue = false;  // done
  bool cantSkipTask = false;
  TaskToExperienceData taskToExperienceData;
  TaskStatueValuesCounter counterTaskValue;
  TaskStatueValuesOpenObject openObjectTaskValue;
  TaskStatueValuesUpgrade upgradeTaskValue;
  TaskStatueValuesBuy buyTaskValue;
  TaskStatueValuesExchange exchangeTaskValue;
  TaskStatueValuesKillNPC killNPCTaskValue;
  TaskStatueValuesAreaIndicator areaIndicator;
  TutorialStats tutorialStats;
  TaskWithPlayerInteractionData taskWithPlayerInteractionData;

  TaskDataNew() = default;
  TaskDataNew(QueryType query, TaskType task, std::string text, Transform* cam, bool done,
              TaskToExperienceData experience, TaskStatueValuesCounter counter, TaskStatueValuesOpenObject openObject,
              TaskStatueValuesUpgrade upgrade, TaskStatueValuesBuy buy, TaskStatueValuesExchange exchange,
              TaskStatueValuesKillNPC kill, TaskStatueValuesAreaIndicator indicator, TutorialStats tutorial,
              TaskWithPlayerInteractionData interaction, bool cantSkip = false)
      : taskType(task), queryType(query), taskString(std::move(text)), taskCamPosition(cam), statue(done),
        cantSkipTask(cantSkip), taskToExperienceData(experience), counterTaskValue(counter),
        openObjectTaskValue(std::move(openObject)), upgradeTaskValue(upgrade), buyTaskValue(buy),
        exchangeTaskValue(exchange), killNPCTaskValue(kill), areaIndicator(std::move(indicator)),
        tutorialStats(tutorial), taskWithPlayerInteractionData(interaction) {}

  bool IsTowerUpgrade() const {
    return upgradeTaskValue.upgradeType == UpgradeType::towerUpgrade && upgradeTaskValue.isTowerUpgrade;
  }
  void Reflect(Fields& f) {
    f("taskType", taskType)("queryType", queryType)("taskString", taskString)("taskCamPosition", taskCamPosition);
    f("statue", statue)("cantSkipTask", cantSkipTask)("taskToExperienceData", taskToExperienceData);
    f("counterTaskValue", counterTaskValue)("openObjectTaskValue", openObjectTaskValue);
    f("upgradeTaskValue", upgradeTaskValue)("buyTaskValue", buyTaskValue)("exchangeTaskValue", exchangeTaskValue);
    f("killNPCTaskValue", killNPCTaskValue)("areaIndicator", areaIndicator)("tutorialStats", tutorialStats);
    f("taskWithPlayerInteractionData", taskWithPlayerInteractionData);
  }
};

// A build area's identity, read from the BuildSomthing on `area`; false when it carries none.
bool BuildAreaIdentity(const GameObject* area, ObjectOpenCloseType& type, int& buildID);
// Whether that area is built in the saved game.
bool BuildAreaBuilt(const GameObject* area);

class TaskManagerNew : public Behaviour, public ITaskAndQueryActions {
  TW_COMPONENT(TaskManagerNew)
 public:
  using TaskDataNew = tw::game::TaskDataNew;
  using TaskToExperienceData = tw::game::TaskToExperienceData;
  using TaskStatueValuesCounter = tw::game::TaskStatueValuesCounter;
  using TaskStatueValuesOpenObject = tw::game::TaskStatueValuesOpenObject;
  using TaskStatueValuesUpgrade = tw::game::TaskStatueValuesUpgrade;
  using TaskStatueValuesBuy = tw::game::TaskStatueValuesBuy;
  using TaskStatueValuesKillNPC = tw::game::TaskStatueValuesKillNPC;
  using TaskStatueValuesExchange = tw::game::TaskStatueValuesExchange;
  using TaskStatueValuesAreaIndicator = tw::game::TaskStatueValuesAreaIndicator;
  using TutorialStats = tw::game::TutorialStats;
  using TaskWithPlayerInteractionData = tw::game::TaskWithPlayerInteractionData;

  // The one task manager; reads as empty once it is destroyed.
  static inline ObjectRef<TaskManagerNew> instance;

  ObjectRef<GameObject> _taskUI;
  ObjectRef<Button> _taskCameraButton;
  ObjectRef<Button> _taskSkipButton;
  ObjectRef<Text> _taskTextUI;
  TaskDataNew* currentTaskDataNew = nullptr;  // run time
  std::vector<TaskDataNew> TaskDataList;
  ObjectRef<GameObject> _taskCounterUIPanel;
  ObjectRef<Image> _counterImage;
  ObjectRef<Text> _counterText;
  ObjectRef<GameObject> _taskSpeedUpObject;
  TaskType testTaskType = TaskType::Not;  // run time
  bool _testStatue = false;
  TaskDataSO* _taskDataSO = nullptr;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  void SaveTaskData() override;
  void TaskUIActions(TaskDataNew* task);
  void TaskAction(TaskType comeTaskType);
  void TaskSkipButtonOpenClose(bool statue);
  // The claim button.
  void TaskSkipButtonClick();
  // The camera button.
  void TaskCameraButtonClick();

  // The index of the current task; the list's size once the chain is finished.
  int currentIndex() const { return currentIndex_; }
  bool finished() const { return currentIndex_ >= static_cast<int>(TaskDataList.size()); }
  bool claimShowing() const { return claimShowing_; }

  // Whether what the task asks for already holds in the saved game (a level bought, a tower
  // raised, an area built): a task that becomes current after its report came is done at once.
  static bool AlreadyTrue(const TaskDataNew& task);

 private:
  void RestoreSavedProgress();
  void MakeCurrent(int index);
  void ShowCurrent();
  void ApplyTowerPermission();
  void ApplyCounterPanel();
  void ApplySpeedUpObject();
  void ApplyCameraButton();
  void RevealConnectedArea(const TaskDataNew& task);
  void PendingClaimCheck();
  void CheckCurrentAgainstSave();
  void WriteTaskLevel(int level);
  Sequence TypeText(std::string text);
  Sequence RevealAreasLater();
  Sequence ShowClaimLater();
  void HidePanel();

  int currentIndex_ = 0;
  bool claimShowing_ = false;
  bool savedLevelAdvanced_ = false;  // the pause check already moved the saved level past the current task
  SequenceHandle typing_;
  SequenceHandle claimLater_;
  SavedJsonList<TaskDataNew> saved_;
  Subscriptions subs_;
};

}  // namespace tw::game
