/*
 * Builds the names under which progress is stored in preferences, either as a fixed literal or by
 * joining a literal with ids and enum names through Key. The text is the only link to a player's
 * stored value, so changing a literal, an enum member's name or the order of parts makes existing
 * saves read as absent. Callers pass the result straight to the preference calls.
 */
#include "game/frame/SaveKeys.h"

namespace tw::game::SaveKeys {

std::string FirstStartToGame() { return "FirstStartToGame"; }
std::string ChildTowerCounter() { return "ChildTowerCounter"; }
// Holds the zero-based level index, not a tower id. LevelManager reads it with default 0 and
// clamps it to its tower list.
std::string LevelTowerState() { return "LevelTowerState"; }
// Uses the tower's own id, which need not equal its level index. Tower 3 gives "TowerZoneDone3",
// set to 1 when that tower's transition is handled.
std::string TowerZoneDone(int towerID) { return Key("TowerZoneDone", towerID); }
std::string Level() { return "Level"; }
std::string LevelUI() { return "LevelUI"; }

std::string SoundStatue() { return "SoundStatue"; }
std::string VibrationStatue() { return "VibrationStatue"; }
std::string FirstStartSound() { return "FirstStartSound"; }
std::string FirstVibration() { return "FirstVibration"; }

std::string WeaponLevel(WeaponType weapon, StoneType digging) { return Key("WeaponLevel", weapon, digging); }
// Leaves out the resource, so this entry is separate from the tool and resource pair above.
std::string WeaponLevel(WeaponType weapon) { return Key("WeaponLevel", weapon); }

std::string Coin(StoneType type) { return Key("", type, "Coin"); }
// The type comes last here, giving "CustomCoinwood", whereas Coin puts it first.
std::string CustomCoin(StoneType type) { return Key("CustomCoin", type); }
std::string CoinDataList() { return "CoinDataList"; }
std::string FirstWoodArea() { return "FirstWoodArea"; }

// Level comes before machine here, but after it in ExchangeMachineSpawnCount. Making the two alike
// would lose one set of saved values.
std::string CreateCoinValue(int levelID, ExchangeUpgradeType machine) { return Key("CreateCoinValue", levelID, machine); }
std::string FirstExchangeArea() { return "FirstExchangeArea"; }
std::string ExchangeMachineSpawnCount(ExchangeUpgradeType machine, int levelID) {
  return Key("ExchangeMachineSpawnCount", machine, levelID);
}
// Has no level part, so one machine type shares a single count across levels.
std::string DropedMoneyCount(ExchangeUpgradeType machine) { return Key("DropedMoneyCount", machine); }
// The 1 keeps this apart from BuildType: levelEndZone gives "BuildType1levelEndZone" here and
// "BuildTypelevelEndZone" there.
std::string BuildTypeSecond(ObjectOpenCloseType type) { return Key("BuildType", 1, type); }
std::string Storage(int storageID, StoneType type) { return Key("Storage", storageID, type); }

std::string CreatedArrowCount(int benchID) { return Key("CreatedArrowCount", benchID); }
std::string ProductionArrowCount(int benchID) { return Key("ProductionArrowCount", benchID); }
std::string ArrowTrainCount(int towerID) { return Key("ArrowTrainCount", towerID); }
// The word between the numbers keeps the forms distinct: tower 2 with train 1 gives
// "ArrowTrainCount2Train1", while tower 21 alone gives "ArrowTrainCount21".
std::string ArrowTrainCount(int towerID, int trainID) { return Key("ArrowTrainCount", towerID, "Train", trainID); }
std::string FirstNpcSpawnStatue() { return "FirstNpcSpawnStatue"; }
std::string TowerState(int towerID) { return Key("TowerState", towerID); }
std::string TowerMemeber(int towerID) { return Key("TowerMemeber", towerID); }
std::string TowerArrowCount(int towerID) { return Key("TowerArrowCount", towerID); }
std::string TowerIsMax(int towerID) { return Key("TowerIsMax", towerID); }
// The tower state is part of the key, so each state of a tower keeps its own count.
std::string CoinDropCount(StoneType type, int towerState, int towerID) {
  return Key("CoinDropCount", type, towerState, towerID);
}
std::string TowerSpawnedMoneyCounter(int towerID) { return Key("TowerSpawnedMoneyCounter", towerID); }

std::string BuildType(ObjectOpenCloseType type) { return Key("BuildType", type); }
std::string FirstStartForBuild(ObjectOpenCloseType type, int buildID) { return Key("FirstStartForBuild", type, buildID); }
std::string BuildSomethingDropData(ObjectOpenCloseType type, int buildID) {
  return Key("BuildSomethingDropData", type, buildID);
}
std::string BridgeStatue(ObjectOpenCloseType type, int buildID) { return Key("BridgeStatue", type, buildID); }
std::string StorageStatue() { return "StorageStatue"; }
// Carries the build id as well as the type: levelEndZone with id 0 gives "BuildDonelevelEndZone0".
std::string BuildDone(ObjectOpenCloseType type, int buildID) { return Key("BuildDone", type, buildID); }
std::string FirstStartForTaskData() { return "FirstStartForTaskData"; }
std::string TaskDataNew() { return "TaskDataNew"; }
std::string TaskLevel() { return "TaskLevel"; }
std::string UpgradeLevel(UpgradeType type) { return Key("UpgradeLevel", type); }
std::string FarmerBackPackCount(int farmerID) { return Key("FarmerBackPackCount", farmerID); }
// Id before type, so helper 3 with wood gives "HelperBackPackCount3wood". HelperMoneyDatas
// reverses them into "HelperMoneyDataswood3".
std::string HelperBackPackCount(int helperID, StoneType type) { return Key("HelperBackPackCount", helperID, type); }
std::string HelperGeneralMoney(int helperID) { return Key("HelperGeneralMoney", helperID); }
std::string HelperMoneyDatas(StoneType type, int helperID) { return Key("HelperMoneyDatas", type, helperID); }
std::string HandTaskValue() { return "HandTaskValue"; }
std::string HandStartStatue() { return "HandStartStatue"; }
// No literal marks this key as a tutorial step, so a new step must not be named like another key
// here, such as TaskLevel, or both would share one entry.
std::string Tutorial(TutorialType step) { return Key("", step); }
std::string TaskPanelStatue() { return "TaskPanelStatue"; }
// The function name differs from the stored text, so search for "TaskType" when tracing this
// value.
std::string LegacyTaskType() { return "TaskType"; }
std::string TaskState() { return "TaskState"; }

}  // namespace tw::game::SaveKeys
