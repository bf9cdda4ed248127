#pragma once
// The event hub: one multicast event per game happening. Components raise events here instead
// of holding each other and subscribe their handlers through a Subscriptions list (OnEnable adds,
// OnDisable clears). Handlers are named after the event they serve (`CoinAddManager::AddCoinAction`).
//
//   subs_.Add<&CoinAddManager::AddCoinAction>(EventManager::OnAddCoinAction, this);
//   EventManager::AddCoinAction(StoneType::wood, 1);
//
// Each event is one line of TW_HUB_EVENTS: its type, its member, its raise method and the raise
// method's parameters as type, name pairs. A new event is a new line there, nothing else.
// Raise counts are kept under the raise method's name ("AddCoinAction") in tw::EventStats.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/frame/Enums.h"
#include "game/frame/EventMacros.h"
#include "game/frame/Events.h"

namespace tw::game {

class MainDataSO;
class InputData;
// Records defined by the systems that own them, carried here by reference.
struct QueryData;        // a countable happening, for the task chain
struct InteractionData;  // an effect request
struct TaskDataNew;      // one task of the task chain (TaskManagerNew::TaskDataNew)

// clang-format off
#define TW_HUB_EVENTS(X) \
  /* Input, player and level flow */ \
  X(InputChange, onInputChange, InvokeInputEvent, bool, isMoving) \
  X(PlayActionTriggered, OnPlayActionTriggered, PlayAction) \
  X(LevelEnd, OnLevelEndAction, LevelEndAction, int, state) \
  X(LevelFail, OnLevelFailAction, LevelFailAction, int, state) \
  X(DeadActionTriggered, OnDeadAction, DeadAction) \
  X(PlayerMovement, OnPlayerMovementAction, PlayerMovementAction, bool, statue) \
  X(SetThePlayerStartPos, OnSetThePlayerStartPosAction, SetThePlayerStartPosAction, Transform*, playerStartPos) \
  X(LevelRestart, OnLevelRestartAction, LevelRestartAction, int, towerID, Transform*, transform) \
  X(TowerTransition, OnTowerTransitionAction, TowerTransitionAction, int, towerID) \
  X(PlayerSwimm, OnPlayerSwimmAction, PlayerSwimmAction, bool, statue, Transform*, groundTransform) \
  /* Digging and tools */ \
  X(Digging, OnDiggingAction, DiggingAction, bool, statue, Transform*, stonePos, int, _hittodestroyCount, int, stoneID, StoneType, stoneType) \
  X(DestroyStone, OnDestroyStoneAction, DestroyStoneAction, int, stoneID, int, damage, ControllerType, controllerType) \
  X(ResetStatue, OnResetStatueAction, ResetStatueAction) \
  X(CantDiggingUI, OnCantDiggingUIAction, CantDiggingUIAction, StoneType, stoneType) \
  X(WeaponDataRequest, OnWeaponDataRequestAction, WeaponDataRequestAction, int, ID, StoneType, stoneType) \
  X(WeaponDataReturn, OnWeaponDataReturnAction, WeaponDataReturnAction, int, ID, int, value, WeaponType, weaponType, Transform*, player) \
  X(WeaponUpgrade, OnWeaponUpgradeAction, WeaponUpgradeAction, WeaponType, weaponType) \
  X(WeaponDataSet, OnWeaponDataSetAction, WeaponDataSetAction, WeaponType, weaponType) \
  X(WeaponUpgradeDataSet, OnWeaponUpgradeDataSetAction, WeaponUpgradeDataSetAction, WeaponType, weaponType) \
  /* Resources and money */ \
  X(AddCoin, OnAddCoinAction, AddCoinAction, StoneType, stoneType, int, addCoinValue) \
  X(MoneyDrop, OnMoneyDropAction, MoneyDropAction, StoneType, stoneType, int, value) \
  X(RemoveGoldFromList, OnRemoveGoldFromListAction, RemoveGoldFromListAction, int, id) \
  X(NPCDeadCoinSpawn, OnNPCDeadCoinSpawnAction, NPCDeadCoinSpawnAction, Vec3, position, int, dropCount) \
  X(HelperAddCoin, OnHelperAddCoinAction, HelperAddCoinAction, StoneType, coinType, int, addValue, int, helperID) \
  X(SellItemPanelOpenClose, OnSellItemPanelOpenCloseAction, SellItemPanelOpenCloseAction, bool, statue) \
  /* Tower defence */ \
  X(TowerZone, OnTowerZoneTriggeredAction, TowerZoneTriggeredAction, int, towerID) \
  X(RemoveFromList, OnRemoveFromListAction, RemoveFromListAction, int, npcID) \
  X(TakeDamageNPC, OnTakeDamageNPCAction, TakeDamageNPCAction, int, npcID, float, value) \
  X(TowerTakeTheDamage, OnTowerTakeTheDamageAction, TowerTakeTheDamageAction, int, towerID, float, damageValue) \
  X(TowerUpgrade, OnTowerUpgradeAction, TowerUpgradeAction, int, towerID) \
  X(TowerStateDown, OnTowerStateDownAction, TowerStateDownAction, int, towerID) \
  X(ResetTheTower, OnResetTheTowerAction, ResetTheTowerAction, int, towerID) \
  X(TowerUpgradeSet, OnTowerUpgradeSetAction, TowerUpgradeSetAction, int, towerID) \
  X(BotLevelStatsSet, OnBotLevelStatsSetAction, BotLevelStatsSetAction, int, towerID) \
  X(ShootArrow, OnShootArrowAction, ShootArrowAction, int, towerID) \
  X(ChildTowerOpen, OnChildTowerOpenAction, ChildTowerOpenAction) \
  X(TowerUpgradeStatue, OnTowerUpgradeStatueAction, TowerUpgradeStatueAction, bool, statue, int, towerID) \
  /* Building, upgrades and machines */ \
  X(BuildSomthing, OnBuildSomthingAction, BuildSomthingAction, ObjectOpenCloseType, openCloseType, int, buildID) \
  X(OpenArea, OnOpenAreaAction, OpenAreaAction, ObjectOpenCloseType, objectOpenCloseType) \
  X(BuildSomthingOpen, OnBuildSomthingOpenAction, BuildSomthingOpenAction, ObjectOpenCloseType, objectOpenCloseType, int, buildID, bool, statue) \
  X(BridgeOpen, OnBridgeOpenAction, BridgeOpenAction) \
  X(GeneralUpgrade, OnGeneralUpgradeAction, GeneralUpgradeAction, UpgradeType, upgradeType) \
  X(ExchangeUpgrade, OnExchangeUpgradeAction, ExchangeUpgradeAction, ExchangeUpgradeType, upgradeType) \
  X(UpgradePanelOpenClose, OnUpgradePanelOpenCloseAction, UpgradePanelOpenCloseAction, bool, statue) \
  X(BackPackUpgrade, OnBackPackUpgradeAction, BackPackUpgradeAction, StoneType, stoneType) \
  X(FarmerUpgrade, OnFarmerUpgradeAction, FarmerUpgradeAction, StoneType, stoneType) \
  X(StorageUpgrade, OnStorageUpgradeAction, StorageUpgradeAction, StoneType, stoneType, int, storageID) \
  X(HelperStorageUpgrade, OnHelperStorageUpgradeAction, HelperStorageUpgradeAction, StoneType, stoneType, int, storageID) \
  X(TrainUpgrade, OnTrainUpgradeAction, TrainUpgradeAction) \
  /* Tasks and tutorial */ \
  X(Task, OnTaskAction, TaskAction, TaskType, comeTaskType) \
  X(QueryAction, OnQueryAction, QueryRequestAction, const QueryData&, queryData) \
  X(TaskCamera, OnTaskCameraAction, TaskCameraAction, Transform*, cameraPos) \
  X(TaskDone, OnTaskDoneMoveNextAction, TaskDoneMoveNextAction) \
  X(TaskQueue, OnTaskQueueAddAction, TaskQueueAddAction, TutorialType, tutorialType) \
  X(TutorialManagerAction, OnTutorialManagerAction, TutorialManagerActionAction, TutorialType, tutorialType) \
  X(TutorialEnd, OnTutorialEndAction, TutorialEndAction, TutorialType, endTutorialType) \
  X(Tutorial, OnTutorialAction, TutorialAction, const std::string&, type) \
  X(ShowAreaCam, OnShowAreaCamAction, ShowAreaCamAction, Transform*, camFocusTransform) \
  /* Sound, haptics and panels */ \
  X(SoundPlay, OnSoundPlayAction, SoundPlayAction, SoundType, soundType) \
  X(SoundAndVibration, OnSoundAndVibrationActions, SoundAndVibrationActions, const std::string&, type) \
  X(VibrationPlay, OnVibrationPlayAction, VibrationPlayAction) \
  X(AllUIActions, OnAllUITriggerActions, AllUITriggerActions, const std::string&, uiType, bool, statue) \
  /* Declared for the game's vocabulary; nothing raises or hears them yet */ \
  X(AddCoinn, OnPlayButtonTriggeredAction, AddCoinActionn, int, value) \
  X(AreaOpen, OnAreaOpenAction, AreaOpenAction, int, areaID) \
  X(HitTheNPC, OnHitTheNPCAction, HitTheNPCAction, int, npcID, bool, statue) \
  X(TakeDamagePlayer, OnTakeDamagePlayerAction, TakeDamagePlayerAction, float, value) \
  X(NPCDeadAction, OnNPCDeadKillActionAction, NPCDeadKillAction, int, npcIO) \
  X(WeaponLevelUI, OnWeaponLevelUIAction, WeaponLevelUIAction, bool, statue) \
  X(DeadWithShark, OnDeadWithSharkAction, DeadWithSharkAction) \
  X(SOShare, OnSOShareAction, SOShareAction, MainDataSO*, mainDataSO, InputData*, mainInputSO) \
  X(PortalAction, OnPortalAction, PortalOpenAction)
// clang-format on

class EventManager {
 public:
  TW_HUB_EVENTS(TW_EVENT_DECLARE)
};

// Static events that live beside the hub, in their own classes.

// Play an effect (particles, sound, haptic) described by the record.
#define TW_INTERACTION_EVENTS(X) X(Interaction, OnInteractionPlayAction, InteractionPlayAction, const InteractionData&, interactionData)
class InteractionEvent {
 public:
  TW_INTERACTION_EVENTS(TW_EVENT_DECLARE)
};

#define TW_TASK_EVENTS(X) X(NextTaskSpawn, OnNextTaskSpawnAction, NextTaskSpawnAction, const TaskDataNew&, currentTaskDataNew)
class TaskActions {
 public:
  TW_TASK_EVENTS(TW_EVENT_DECLARE)
};

// A field-of-view check tells whether it sees the player. `FieldOfView` takes this in as its
// nested `CustomeViewActions`.
#define TW_CUSTOME_VIEW_EVENTS(X) X(CustomeView, OnCustomeViewAction, CustomeViewAction, bool, viewStatue)
class CustomeViewActions {
 public:
  TW_CUSTOME_VIEW_EVENTS(TW_EVENT_DECLARE)
};

}  // namespace tw::game
