#include "game/frame/EventManager.h"

namespace tw::game {

constinit EventManager::InputChange EventManager::onInputChange{"InvokeInputEvent"};
void EventManager::InvokeInputEvent(bool isMoving) { onInputChange.Raise(isMoving); }

constinit EventManager::PlayActionTriggered EventManager::OnPlayActionTriggered{"PlayAction"};
void EventManager::PlayAction() { OnPlayActionTriggered.Raise(); }

constinit EventManager::LevelEnd EventManager::OnLevelEndAction{"LevelEndAction"};
void EventManager::LevelEndAction(int state) { OnLevelEndAction.Raise(state); }

constinit EventManager::LevelFail EventManager::OnLevelFailAction{"LevelFailAction"};
void EventManager::LevelFailAction(int state) { OnLevelFailAction.Raise(state); }

constinit EventManager::DeadActionTriggered EventManager::OnDeadAction{"DeadAction"};
void EventManager::DeadAction() { OnDeadAction.Raise(); }

constinit EventManager::PlayerMovement EventManager::OnPlayerMovementAction{"PlayerMovementAction"};
void EventManager::PlayerMovementAction(bool statue) { OnPlayerMovementAction.Raise(statue); }

constinit EventManager::SetThePlayerStartPos EventManager::OnSetThePlayerStartPosAction{"SetThePlayerStartPosAction"};
void EventManager::SetThePlayerStartPosAction(Transform* playerStartPos) { OnSetThePlayerStartPosAction.Raise(playerStartPos); }

constinit EventManager::LevelRestart EventManager::OnLevelRestartAction{"LevelRestartAction"};
void EventManager::LevelRestartAction(int towerID, Transform* transform) { OnLevelRestartAction.Raise(towerID, transform); }

constinit EventManager::TowerTransition EventManager::OnTowerTransitionAction{"TowerTransitionAction"};
void EventManager::TowerTransitionAction(int towerID) { OnTowerTransitionAction.Raise(towerID); }

constinit EventManager::PlayerSwimm EventManager::OnPlayerSwimmAction{"PlayerSwimmAction"};
void EventManager::PlayerSwimmAction(bool statue, Transform* groundTransform) { OnPlayerSwimmAction.Raise(statue, groundTransform); }

constinit EventManager::Digging EventManager::OnDiggingAction{"DiggingAction"};
void EventManager::DiggingAction(bool statue, Transform* stonePos, int _hittodestroyCount, int stoneID, StoneType stoneType) { OnDiggingAction.Raise(statue, stonePos, _hittodestroyCount, stoneID, stoneType); }

constinit EventManager::DestroyStone EventManager::OnDestroyStoneAction{"DestroyStoneAction"};
void EventManager::DestroyStoneAction(int stoneID, int damage, ControllerType controllerType) { OnDestroyStoneAction.Raise(stoneID, damage, controllerType); }

constinit EventManager::ResetStatue EventManager::OnResetStatueAction{"ResetStatueAction"};
void EventManager::ResetStatueAction() { OnResetStatueAction.Raise(); }

constinit EventManager::CantDiggingUI EventManager::OnCantDiggingUIAction{"CantDiggingUIAction"};
void EventManager::CantDiggingUIAction(StoneType stoneType) { OnCantDiggingUIAction.Raise(stoneType); }

constinit EventManager::WeaponDataRequest EventManager::OnWeaponDataRequestAction{"WeaponDataRequestAction"};
void EventManager::WeaponDataRequestAction(int ID, StoneType stoneType) { OnWeaponDataRequestAction.Raise(ID, stoneType); }

constinit EventManager::WeaponDataReturn EventManager::OnWeaponDataReturnAction{"WeaponDataReturnAction"};
void EventManager::WeaponDataReturnAction(int ID, int value, WeaponType weaponType, Transform* player) { OnWeaponDataReturnAction.Raise(ID, value, weaponType, player); }

constinit EventManager::WeaponUpgrade EventManager::OnWeaponUpgradeAction{"WeaponUpgradeAction"};
void EventManager::WeaponUpgradeAction(WeaponType weaponType) { OnWeaponUpgradeAction.Raise(weaponType); }

constinit EventManager::WeaponDataSet EventManager::OnWeaponDataSetAction{"WeaponDataSetAction"};
void EventManager::WeaponDataSetAction(WeaponType weaponType) { OnWeaponDataSetAction.Raise(weaponType); }

constinit EventManager::WeaponUpgradeDataSet EventManager::OnWeaponUpgradeDataSetAction{"WeaponUpgradeDataSetAction"};
void EventManager::WeaponUpgradeDataSetAction(WeaponType weaponType) { OnWeaponUpgradeDataSetAction.Raise(weaponType); }

constinit EventManager::AddCoin EventManager::OnAddCoinAction{"AddCoinAction"};
void EventManager::AddCoinAction(StoneType stoneType, int addCoinValue) { OnAddCoinAction.Raise(stoneType, addCoinValue); }

constinit EventManager::MoneyDrop EventManager::OnMoneyDropAction{"MoneyDropAction"};
void EventManager::MoneyDropAction(StoneType stoneType, int value) { OnMoneyDropAction.Raise(stoneType, value); }

constinit EventManager::RemoveGoldFromList EventManager::OnRemoveGoldFromListAction{"RemoveGoldFromListAction"};
void EventManager::RemoveGoldFromListAction(int id) { OnRemoveGoldFromListAction.Raise(id); }

constinit EventManager::NPCDeadCoinSpawn EventManager::OnNPCDeadCoinSpawnAction{"NPCDeadCoinSpawnAction"};
void EventManager::NPCDeadCoinSpawnAction(Vec3 position, int dropCount) { OnNPCDeadCoinSpawnAction.Raise(position, dropCount); }

constinit EventManager::HelperAddCoin EventManager::OnHelperAddCoinAction{"HelperAddCoinAction"};
void EventManager::HelperAddCoinAction(StoneType coinType, int addValue, int helperID) { OnHelperAddCoinAction.Raise(coinType, addValue, helperID); }

constinit EventManager::SellItemPanelOpenClose EventManager::OnSellItemPanelOpenCloseAction{"SellItemPanelOpenCloseAction"};
void EventManager::SellItemPanelOpenCloseAction(bool statue) { OnSellItemPanelOpenCloseAction.Raise(statue); }

constinit EventManager::TowerZone EventManager::OnTowerZoneTriggeredAction{"TowerZoneTriggeredAction"};
void EventManager::TowerZoneTriggeredAction(int towerID) { OnTowerZoneTriggeredAction.Raise(towerID); }

constinit EventManager::RemoveFromList EventManager::OnRemoveFromListAction{"RemoveFromListAction"};
void EventManager::RemoveFromListAction(int npcID) { OnRemoveFromListAction.Raise(npcID); }

constinit EventManager::TakeDamageNPC EventManager::OnTakeDamageNPCAction{"TakeDamageNPCAction"};
void EventManager::TakeDamageNPCAction(int npcID, float value) { OnTakeDamageNPCAction.Raise(npcID, value); }

constinit EventManager::TowerTakeTheDamage EventManager::OnTowerTakeTheDamageAction{"TowerTakeTheDamageAction"};
void EventManager::TowerTakeTheDamageAction(int towerID, float damageValue) { OnTowerTakeTheDamageAction.Raise(towerID, damageValue); }

constinit EventManager::TowerUpgrade EventManager::OnTowerUpgradeAction{"TowerUpgradeAction"};
void EventManager::TowerUpgradeAction(int towerID) { OnTowerUpgradeAction.Raise(towerID); }

constinit EventManager::TowerStateDown EventManager::OnTowerStateDownAction{"TowerStateDownAction"};
void EventManager::TowerStateDownAction(int towerID) { OnTowerStateDownAction.Raise(towerID); }

constinit EventManager::ResetTheTower EventManager::OnResetTheTowerAction{"ResetTheTowerAction"};
void EventManager::ResetTheTowerAction(int towerID) { OnResetTheTowerAction.Raise(towerID); }

constinit EventManager::TowerUpgradeSet EventManager::OnTowerUpgradeSetAction{"TowerUpgradeSetAction"};
void EventManager::TowerUpgradeSetAction(int towerID) { OnTowerUpgradeSetAction.Raise(towerID); }

constinit EventManager::BotLevelStatsSet EventManager::OnBotLevelStatsSetAction{"BotLevelStatsSetAction"};
void EventManager::BotLevelStatsSetAction(int towerID) { OnBotLevelStatsSetAction.Raise(towerID); }

constinit EventManager::ShootArrow EventManager::OnShootArrowAction{"ShootArrowAction"};
void EventManager::ShootArrowAction(int towerID) { OnShootArrowAction.Raise(towerID); }

constinit EventManager::ChildTowerOpen EventManager::OnChildTowerOpenAction{"ChildTowerOpenAction"};
void EventManager::ChildTowerOpenAction() { OnChildTowerOpenAction.Raise(); }

constinit EventManager::TowerUpgradeStatue EventManager::OnTowerUpgradeStatueAction{"TowerUpgradeStatueAction"};
void EventManager::TowerUpgradeStatueAction(bool statue, int towerID) { OnTowerUpgradeStatueAction.Raise(statue, towerID); }

constinit EventManager::BuildSomthing EventManager::OnBuildSomthingAction{"BuildSomthingAction"};
void EventManager::BuildSomthingAction(ObjectOpenCloseType openCloseType, int buildID) { OnBuildSomthingAction.Raise(openCloseType, buildID); }

constinit EventManager::OpenArea EventManager::OnOpenAreaAction{"OpenAreaAction"};
void EventManager::OpenAreaAction(ObjectOpenCloseType objectOpenCloseType) { OnOpenAreaAction.Raise(objectOpenCloseType); }

constinit EventManager::BuildSomthingOpen EventManager::OnBuildSomthingOpenAction{"BuildSomthingOpenAction"};
void EventManager::BuildSomthingOpenAction(ObjectOpenCloseType objectOpenCloseType, int buildID, bool statue) { OnBuildSomthingOpenAction.Raise(objectOpenCloseType, buildID, statue); }

constinit EventManager::BridgeOpen EventManager::OnBridgeOpenAction{"BridgeOpenAction"};
void EventManager::BridgeOpenAction() { OnBridgeOpenAction.Raise(); }

constinit EventManager::GeneralUpgrade EventManager::OnGeneralUpgradeAction{"GeneralUpgradeAction"};
void EventManager::GeneralUpgradeAction(UpgradeType upgradeType) { OnGeneralUpgradeAction.Raise(upgradeType); }

constinit EventManager::ExchangeUpgrade EventManager::OnExchangeUpgradeAction{"ExchangeUpgradeAction"};
void EventManager::ExchangeUpgradeAction(ExchangeUpgradeType upgradeType) { OnExchangeUpgradeAction.Raise(upgradeType); }

constinit EventManager::UpgradePanelOpenClose EventManager::OnUpgradePanelOpenCloseAction{"UpgradePanelOpenCloseAction"};
void EventManager::UpgradePanelOpenCloseAction(bool statue) { OnUpgradePanelOpenCloseAction.Raise(statue); }

constinit EventManager::BackPackUpgrade EventManager::OnBackPackUpgradeAction{"BackPackUpgradeAction"};
void EventManager::BackPackUpgradeAction(StoneType stoneType) { OnBackPackUpgradeAction.Raise(stoneType); }

constinit EventManager::FarmerUpgrade EventManager::OnFarmerUpgradeAction{"FarmerUpgradeAction"};
void EventManager::FarmerUpgradeAction(StoneType stoneType) { OnFarmerUpgradeAction.Raise(stoneType); }

constinit EventManager::StorageUpgrade EventManager::OnStorageUpgradeAction{"StorageUpgradeAction"};
void EventManager::StorageUpgradeAction(StoneType stoneType, int storageID) { OnStorageUpgradeAction.Raise(stoneType, storageID); }

constinit EventManager::HelperStorageUpgrade EventManager::OnHelperStorageUpgradeAction{"HelperStorageUpgradeAction"};
void EventManager::HelperStorageUpgradeAction(StoneType stoneType, int storageID) { OnHelperStorageUpgradeAction.Raise(stoneType, storageID); }

constinit EventManager::TrainUpgrade EventManager::OnTrainUpgradeAction{"TrainUpgradeAction"};
void EventManager::TrainUpgradeAction() { OnTrainUpgradeAction.Raise(); }

constinit EventManager::Task EventManager::OnTaskAction{"TaskAction"};
void EventManager::TaskAction(TaskType comeTaskType) { OnTaskAction.Raise(comeTaskType); }

constinit EventManager::QueryAction EventManager::OnQueryAction{"QueryRequestAction"};
void EventManager::QueryRequestAction(const QueryData& queryData) { OnQueryAction.Raise(queryData); }

constinit EventManager::TaskCamera EventManager::OnTaskCameraAction{"TaskCameraAction"};
void EventManager::TaskCameraAction(Transform* cameraPos) { OnTaskCameraAction.Raise(cameraPos); }

constinit EventManager::TaskDone EventManager::OnTaskDoneMoveNextAction{"TaskDoneMoveNextAction"};
void EventManager::TaskDoneMoveNextAction() { OnTaskDoneMoveNextAction.Raise(); }

constinit EventManager::TaskQueue EventManager::OnTaskQueueAddAction{"TaskQueueAddAction"};
void EventManager::TaskQueueAddAction(TutorialType tutorialType) { OnTaskQueueAddAction.Raise(tutorialType); }

constinit EventManager::TutorialManagerAction EventManager::OnTutorialManagerAction{"TutorialManagerActionAction"};
void EventManager::TutorialManagerActionAction(TutorialType tutorialType) { OnTutorialManagerAction.Raise(tutorialType); }

constinit EventManager::TutorialEnd EventManager::OnTutorialEndAction{"TutorialEndAction"};
void EventManager::TutorialEndAction(TutorialType endTutorialType) { OnTutorialEndAction.Raise(endTutorialType); }

constinit EventManager::Tutorial EventManager::OnTutorialAction{"TutorialAction"};
void EventManager::TutorialAction(const std::string& type) { OnTutorialAction.Raise(type); }

constinit EventManager::ShowAreaCam EventManager::OnShowAreaCamAction{"ShowAreaCamAction"};
void EventManager::ShowAreaCamAction(Transform* camFocusTransform) { OnShowAreaCamAction.Raise(camFocusTransform); }

constinit EventManager::SoundPlay EventManager::OnSoundPlayAction{"SoundPlayAction"};
void EventManager::SoundPlayAction(SoundType soundType) { OnSoundPlayAction.Raise(soundType); }

constinit EventManager::SoundAndVibration EventManager::OnSoundAndVibrationActions{"SoundAndVibrationActions"};
void EventManager::SoundAndVibrationActions(const std::string& type) { OnSoundAndVibrationActions.Raise(type); }

constinit EventManager::VibrationPlay EventManager::OnVibrationPlayAction{"VibrationPlayAction"};
void EventManager::VibrationPlayAction() { OnVibrationPlayAction.Raise(); }

constinit EventManager::AllUIActions EventManager::OnAllUITriggerActions{"AllUITriggerActions"};
void EventManager::AllUITriggerActions(const std::string& uiType, bool statue) { OnAllUITriggerActions.Raise(uiType, statue); }

constinit EventManager::AddCoinn EventManager::OnPlayButtonTriggeredAction{"AddCoinActionn"};
void EventManager::AddCoinActionn(int value) { OnPlayButtonTriggeredAction.Raise(value); }

constinit EventManager::AreaOpen EventManager::OnAreaOpenAction{"AreaOpenAction"};
void EventManager::AreaOpenAction(int areaID) { OnAreaOpenAction.Raise(areaID); }

constinit EventManager::HitTheNPC EventManager::OnHitTheNPCAction{"HitTheNPCAction"};
void EventManager::HitTheNPCAction(int npcID, bool statue) { OnHitTheNPCAction.Raise(npcID, statue); }

constinit EventManager::TakeDamagePlayer EventManager::OnTakeDamagePlayerAction{"TakeDamagePlayerAction"};
void EventManager::TakeDamagePlayerAction(float value) { OnTakeDamagePlayerAction.Raise(value); }

constinit EventManager::NPCDeadAction EventManager::OnNPCDeadKillActionAction{"NPCDeadKillAction"};
void EventManager::NPCDeadKillAction(int npcIO) { OnNPCDeadKillActionAction.Raise(npcIO); }

constinit EventManager::WeaponLevelUI EventManager::OnWeaponLevelUIAction{"WeaponLevelUIAction"};
void EventManager::WeaponLevelUIAction(bool statue) { OnWeaponLevelUIAction.Raise(statue); }

constinit EventManager::DeadWithShark EventManager::OnDeadWithSharkAction{"DeadWithSharkAction"};
void EventManager::DeadWithSharkAction() { OnDeadWithSharkAction.Raise(); }

constinit EventManager::SOShare EventManager::OnSOShareAction{"SOShareAction"};
void EventManager::SOShareAction(MainDataSO* mainDataSO, InputData* mainInputSO) { OnSOShareAction.Raise(mainDataSO, mainInputSO); }

constinit EventManager::PortalAction EventManager::OnPortalAction{"PortalOpenAction"};
void EventManager::PortalOpenAction() { OnPortalAction.Raise(); }

constinit InteractionEvent::Interaction InteractionEvent::OnInteractionPlayAction{"InteractionPlayAction"};
void InteractionEvent::InteractionPlayAction(const InteractionData& interactionData) {
  OnInteractionPlayAction.Raise(interactionData);
}

constinit TaskActions::NextTaskSpawn TaskActions::OnNextTaskSpawnAction{"NextTaskSpawnAction"};
void TaskActions::NextTaskSpawnAction(const TaskDataNew& currentTaskDataNew) {
  OnNextTaskSpawnAction.Raise(currentTaskDataNew);
}

constinit CustomeViewActions::CustomeView CustomeViewActions::OnCustomeViewAction{"CustomeViewAction"};
void CustomeViewActions::CustomeViewAction(bool viewStatue) { OnCustomeViewAction.Raise(viewStatue); }

}  // namespace tw::game
