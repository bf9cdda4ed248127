#pragma once
// The event hub: one multicast event per game happening. Components raise events here instead
// of holding each other, subscribe their handlers in OnEnable and unsubscribe them in OnDisable.
// Handlers are named after the event they serve (`GameManager::AddCoinAction`).
//
//   EventManager::OnAddCoinAction.Subscribe(this, &CoinAddManager::AddCoinAction);
//   EventManager::AddCoinAction(StoneType::wood, 1);
//
// Raise counts are kept under the raise method's name ("AddCoinAction") in tw::EventStats.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/frame/Enums.h"
#include "game/frame/Events.h"

namespace tw::game {

class MainDataSO;
class InputData;
// Records defined by the systems that own them, carried here by reference.
struct QueryData;        // a countable happening, for the task chain
struct InteractionData;  // an effect request
struct TaskDataNew;      // one task of the task chain (TaskManagerNew::TaskDataNew)

class EventManager {
 public:

  // ---- Input, player and level flow

  using InputChange = Event<bool>;
  static InputChange onInputChange;
  static void InvokeInputEvent(bool isMoving);
  using PlayActionTriggered = Event<>;
  static PlayActionTriggered OnPlayActionTriggered;
  static void PlayAction();
  using LevelEnd = Event<int>;
  static LevelEnd OnLevelEndAction;
  static void LevelEndAction(int state);
  using LevelFail = Event<int>;
  static LevelFail OnLevelFailAction;
  static void LevelFailAction(int state);
  using DeadActionTriggered = Event<>;
  static DeadActionTriggered OnDeadAction;
  static void DeadAction();
  using PlayerMovement = Event<bool>;
  static PlayerMovement OnPlayerMovementAction;
  static void PlayerMovementAction(bool statue);
  using SetThePlayerStartPos = Event<Transform*>;
  static SetThePlayerStartPos OnSetThePlayerStartPosAction;
  static void SetThePlayerStartPosAction(Transform* playerStartPos);
  using LevelRestart = Event<int, Transform*>;
  static LevelRestart OnLevelRestartAction;
  static void LevelRestartAction(int towerID, Transform* transform);
  using TowerTransition = Event<int>;
  static TowerTransition OnTowerTransitionAction;
  static void TowerTransitionAction(int towerID);
  using PlayerSwimm = Event<bool, Transform*>;
  static PlayerSwimm OnPlayerSwimmAction;
  static void PlayerSwimmAction(bool statue, Transform* groundTransform);

  // ---- Digging and tools

  using Digging = Event<bool, Transform*, int, int, StoneType>;
  static Digging OnDiggingAction;
  static void DiggingAction(bool statue, Transform* stonePos, int _hittodestroyCount, int stoneID, StoneType stoneType);
  using DestroyStone = Event<int, int, ControllerType>;
  static DestroyStone OnDestroyStoneAction;
  static void DestroyStoneAction(int stoneID, int damage, ControllerType controllerType);
  using ResetStatue = Event<>;
  static ResetStatue OnResetStatueAction;
  static void ResetStatueAction();
  using CantDiggingUI = Event<StoneType>;
  static CantDiggingUI OnCantDiggingUIAction;
  static void CantDiggingUIAction(StoneType stoneType);
  using WeaponDataRequest = Event<int, StoneType>;
  static WeaponDataRequest OnWeaponDataRequestAction;
  static void WeaponDataRequestAction(int ID, StoneType stoneType);
  using WeaponDataReturn = Event<int, int, WeaponType, Transform*>;
  static WeaponDataReturn OnWeaponDataReturnAction;
  static void WeaponDataReturnAction(int ID, int value, WeaponType weaponType, Transform* player);
  using WeaponUpgrade = Event<WeaponType>;
  static WeaponUpgrade OnWeaponUpgradeAction;
  static void WeaponUpgradeAction(WeaponType weaponType);
  using WeaponDataSet = Event<WeaponType>;
  static WeaponDataSet OnWeaponDataSetAction;
  static void WeaponDataSetAction(WeaponType weaponType);
  using WeaponUpgradeDataSet = Event<WeaponType>;
  static WeaponUpgradeDataSet OnWeaponUpgradeDataSetAction;
  static void WeaponUpgradeDataSetAction(WeaponType weaponType);

  // ---- Resources and money

  using AddCoin = Event<StoneType, int>;
  static AddCoin OnAddCoinAction;
  static void AddCoinAction(StoneType stoneType, int addCoinValue);
  using MoneyDrop = Event<StoneType, int>;
  static MoneyDrop OnMoneyDropAction;
  static void MoneyDropAction(StoneType stoneType, int value);
  using RemoveGoldFromList = Event<int>;
  static RemoveGoldFromList OnRemoveGoldFromListAction;
  static void RemoveGoldFromListAction(int id);
  using NPCDeadCoinSpawn = Event<Vec3, int>;
  static NPCDeadCoinSpawn OnNPCDeadCoinSpawnAction;
  static void NPCDeadCoinSpawnAction(Vec3 position, int dropCount);
  using HelperAddCoin = Event<StoneType, int, int>;
  static HelperAddCoin OnHelperAddCoinAction;
  static void HelperAddCoinAction(StoneType coinType, int addValue, int helperID);
  using SellItemPanelOpenClose = Event<bool>;
  static SellItemPanelOpenClose OnSellItemPanelOpenCloseAction;
  static void SellItemPanelOpenCloseAction(bool statue);

  // ---- Tower defence

  using TowerZone = Event<int>;
  static TowerZone OnTowerZoneTriggeredAction;
  static void TowerZoneTriggeredAction(int towerID);
  using RemoveFromList = Event<int>;
  static RemoveFromList OnRemoveFromListAction;
  static void RemoveFromListAction(int npcID);
  using TakeDamageNPC = Event<int, float>;
  static TakeDamageNPC OnTakeDamageNPCAction;
  static void TakeDamageNPCAction(int npcID, float value);
  using TowerTakeTheDamage = Event<int, float>;
  static TowerTakeTheDamage OnTowerTakeTheDamageAction;
  static void TowerTakeTheDamageAction(int towerID, float damageValue);
  using TowerUpgrade = Event<int>;
  static TowerUpgrade OnTowerUpgradeAction;
  static void TowerUpgradeAction(int towerID);
  using TowerStateDown = Event<int>;
  static TowerStateDown OnTowerStateDownAction;
  static void TowerStateDownAction(int towerID);
  using ResetTheTower = Event<int>;
  static ResetTheTower OnResetTheTowerAction;
  static void ResetTheTowerAction(int towerID);
  using TowerUpgradeSet = Event<int>;
  static TowerUpgradeSet OnTowerUpgradeSetAction;
  static void TowerUpgradeSetAction(int towerID);
  using BotLevelStatsSet = Event<int>;
  static BotLevelStatsSet OnBotLevelStatsSetAction;
  static void BotLevelStatsSetAction(int towerID);
  using ShootArrow = Event<int>;
  static ShootArrow OnShootArrowAction;
  static void ShootArrowAction(int towerID);
  using ChildTowerOpen = Event<>;
  static ChildTowerOpen OnChildTowerOpenAction;
  static void ChildTowerOpenAction();
  using TowerUpgradeStatue = Event<bool, int>;
  static TowerUpgradeStatue OnTowerUpgradeStatueAction;
  static void TowerUpgradeStatueAction(bool statue, int towerID);

  // ---- Building, upgrades and machines

  using BuildSomthing = Event<ObjectOpenCloseType, int>;
  static BuildSomthing OnBuildSomthingAction;
  static void BuildSomthingAction(ObjectOpenCloseType openCloseType, int buildID);
  using OpenArea = Event<ObjectOpenCloseType>;
  static OpenArea OnOpenAreaAction;
  static void OpenAreaAction(ObjectOpenCloseType objectOpenCloseType);
  using BuildSomthingOpen = Event<ObjectOpenCloseType, int, bool>;
  static BuildSomthingOpen OnBuildSomthingOpenAction;
  static void BuildSomthingOpenAction(ObjectOpenCloseType objectOpenCloseType, int buildID, bool statue);
  using BridgeOpen = Event<>;
  static BridgeOpen OnBridgeOpenAction;
  static void BridgeOpenAction();
  using GeneralUpgrade = Event<UpgradeType>;
  static GeneralUpgrade OnGeneralUpgradeAction;
  static void GeneralUpgradeAction(UpgradeType upgradeType);
  using ExchangeUpgrade = Event<ExchangeUpgradeType>;
  static ExchangeUpgrade OnExchangeUpgradeAction;
  static void ExchangeUpgradeAction(ExchangeUpgradeType upgradeType);
  using UpgradePanelOpenClose = Event<bool>;
  static UpgradePanelOpenClose OnUpgradePanelOpenCloseAction;
  static void UpgradePanelOpenCloseAction(bool statue);
  using BackPackUpgrade = Event<StoneType>;
  static BackPackUpgrade OnBackPackUpgradeAction;
  static void BackPackUpgradeAction(StoneType stoneType);
  using FarmerUpgrade = Event<StoneType>;
  static FarmerUpgrade OnFarmerUpgradeAction;
  static void FarmerUpgradeAction(StoneType stoneType);
  using StorageUpgrade = Event<StoneType, int>;
  static StorageUpgrade OnStorageUpgradeAction;
  static void StorageUpgradeAction(StoneType stoneType, int storageID);
  using HelperStorageUpgrade = Event<StoneType, int>;
  static HelperStorageUpgrade OnHelperStorageUpgradeAction;
  static void HelperStorageUpgradeAction(StoneType stoneType, int storageID);
  using TrainUpgrade = Event<>;
  static TrainUpgrade OnTrainUpgradeAction;
  static void TrainUpgradeAction();

  // ---- Tasks and tutorial

  using Task = Event<TaskType>;
  static Task OnTaskAction;
  static void TaskAction(TaskType comeTaskType);
  using QueryAction = Event<const QueryData&>;
  static QueryAction OnQueryAction;
  static void QueryRequestAction(const QueryData& queryData);
  using TaskCamera = Event<Transform*>;
  static TaskCamera OnTaskCameraAction;
  static void TaskCameraAction(Transform* cameraPos);
  using TaskDone = Event<>;
  static TaskDone OnTaskDoneMoveNextAction;
  static void TaskDoneMoveNextAction();
  using TaskQueue = Event<TutorialType>;
  static TaskQueue OnTaskQueueAddAction;
  static void TaskQueueAddAction(TutorialType tutorialType);
  using TutorialManagerAction = Event<TutorialType>;
  static TutorialManagerAction OnTutorialManagerAction;
  static void TutorialManagerActionAction(TutorialType tutorialType);
  using TutorialEnd = Event<TutorialType>;
  static TutorialEnd OnTutorialEndAction;
  static void TutorialEndAction(TutorialType endTutorialType);
  using Tutorial = Event<const std::string&>;
  static Tutorial OnTutorialAction;
  static void TutorialAction(const std::string& type);
  using ShowAreaCam = Event<Transform*>;
  static ShowAreaCam OnShowAreaCamAction;
  static void ShowAreaCamAction(Transform* camFocusTransform);

  // ---- Sound, haptics and panels

  using SoundPlay = Event<SoundType>;
  static SoundPlay OnSoundPlayAction;
  static void SoundPlayAction(SoundType soundType);
  using SoundAndVibration = Event<const std::string&>;
  static SoundAndVibration OnSoundAndVibrationActions;
  static void SoundAndVibrationActions(const std::string& type);
  using VibrationPlay = Event<>;
  static VibrationPlay OnVibrationPlayAction;
  static void VibrationPlayAction();
  using AllUIActions = Event<const std::string&, bool>;
  static AllUIActions OnAllUITriggerActions;
  static void AllUITriggerActions(const std::string& uiType, bool statue);

  // ---- Declared for the game's vocabulary; nothing raises or hears them yet

  using AddCoinn = Event<int>;
  static AddCoinn OnPlayButtonTriggeredAction;
  static void AddCoinActionn(int value);
  using AreaOpen = Event<int>;
  static AreaOpen OnAreaOpenAction;
  static void AreaOpenAction(int areaID);
  using HitTheNPC = Event<int, bool>;
  static HitTheNPC OnHitTheNPCAction;
  static void HitTheNPCAction(int npcID, bool statue);
  using TakeDamagePlayer = Event<float>;
  static TakeDamagePlayer OnTakeDamagePlayerAction;
  static void TakeDamagePlayerAction(float value);
  using NPCDeadAction = Event<int>;
  static NPCDeadAction OnNPCDeadKillActionAction;
  static void NPCDeadKillAction(int npcIO);
  using WeaponLevelUI = Event<bool>;
  static WeaponLevelUI OnWeaponLevelUIAction;
  static void WeaponLevelUIAction(bool statue);
  using DeadWithShark = Event<>;
  static DeadWithShark OnDeadWithSharkAction;
  static void DeadWithSharkAction();
  using SOShare = Event<MainDataSO*, InputData*>;
  static SOShare OnSOShareAction;
  static void SOShareAction(MainDataSO* mainDataSO, InputData* mainInputSO);
  using PortalAction = Event<>;
  static PortalAction OnPortalAction;
  static void PortalOpenAction();
};

// Static events that live beside the hub, in their own classes.

// Play an effect (particles, sound, haptic) described by the record.
class InteractionEvent {
 public:
  using Interaction = Event<const InteractionData&>;
  static Interaction OnInteractionPlayAction;
  static void InteractionPlayAction(const InteractionData& interactionData);
};

class TaskActions {
 public:
  using NextTaskSpawn = Event<const TaskDataNew&>;
  static NextTaskSpawn OnNextTaskSpawnAction;
  static void NextTaskSpawnAction(const TaskDataNew& currentTaskDataNew);
};

// A field-of-view check tells whether it sees the player. `FieldOfView` takes this in as its
// nested `CustomeViewActions`.
class CustomeViewActions {
 public:
  using CustomeView = Event<bool>;
  static CustomeView OnCustomeViewAction;
  static void CustomeViewAction(bool viewStatue);
};

}  // namespace tw::game
