#pragma once
// Preference keys. A key is a literal prefix followed by parts with no separator: enum members
// by their declared name, integers in decimal. Every key is spelled here and nowhere else; the
// order of the parts differs between forms and is fixed by each builder.
#include <string>
#include <string_view>

#include "game/frame/Enums.h"

namespace tw::game {

namespace keyparts {
inline void Append(std::string& s, int v) { s += std::to_string(v); }
inline void Append(std::string& s, std::string_view v) { s += v; }
inline void Append(std::string& s, const char* v) { s += v; }
template <NamedEnum E> void Append(std::string& s, E e) {
  const char* n = EnumToString(e);
  if (*n)
    s += n;
  else
    s += std::to_string(Num(e));  // a value outside the enum still gets a key of its own
}
}  // namespace keyparts

// Key("Storage", 0, StoneType::wood) == "Storage0wood".
template <class... Parts> std::string Key(std::string_view prefix, const Parts&... parts) {
  std::string s(prefix);
  (keyparts::Append(s, parts), ...);
  return s;
}

namespace SaveKeys {

// Game manager and levels
std::string FirstStartToGame();
std::string ChildTowerCounter();
std::string LevelTowerState();
std::string TowerZoneDone(int towerID);
std::string Level();
std::string LevelUI();

// Settings
std::string SoundStatue();
std::string VibrationStatue();
std::string FirstStartSound();
std::string FirstVibration();

// Tools: the player's tool entry (tool + the resource it digs) and the tool upgrade level.
std::string WeaponLevel(WeaponType weapon, StoneType digging);
std::string WeaponLevel(WeaponType weapon);

// Resources and pickups
std::string Coin(StoneType type);  // woodCoin
std::string CustomCoin(StoneType type);
std::string CoinDataList();
std::string FirstWoodArea();

// Machines, stations and storage
std::string CreateCoinValue(int levelID, ExchangeUpgradeType machine);
std::string FirstExchangeArea();
std::string ExchangeMachineSpawnCount(ExchangeUpgradeType machine, int levelID);
std::string DropedMoneyCount(ExchangeUpgradeType machine);
std::string BuildTypeSecond(ObjectOpenCloseType type);  // "BuildType" + "1" + type
std::string Storage(int storageID, StoneType type);

// Arrows and towers
// A workshop's stack of made arrows, one key per bench. Bench n stands on level n, so the key
// once shared by every workshop of a level ("CreatedArrowCount" + levelID) reads as the stack of
// that level's own workshop.
std::string CreatedArrowCount(int benchID);
std::string ProductionArrowCount(int benchID);
std::string ArrowTrainCount(int towerID);
// A later train of the same tower keeps its own load: "ArrowTrainCount" + towerID + "Train" + trainID.
std::string ArrowTrainCount(int towerID, int trainID);
std::string FirstNpcSpawnStatue();
std::string TowerState(int towerID);
std::string TowerMemeber(int towerID);
std::string TowerArrowCount(int towerID);
std::string TowerIsMax(int towerID);
std::string CoinDropCount(StoneType type, int towerState, int towerID);
std::string TowerSpawnedMoneyCounter(int towerID);

// Progression
std::string BuildType(ObjectOpenCloseType type);
std::string FirstStartForBuild(ObjectOpenCloseType type, int buildID);
std::string BuildSomethingDropData(ObjectOpenCloseType type, int buildID);
std::string BridgeStatue(ObjectOpenCloseType type, int buildID);
std::string StorageStatue();
// One build area's own completion (areas of one type share "BuildType").
std::string BuildDone(ObjectOpenCloseType type, int buildID);
std::string FirstStartForTaskData();
std::string TaskDataNew();
std::string TaskLevel();
std::string UpgradeLevel(UpgradeType type);
std::string FarmerBackPackCount(int farmerID);
std::string HelperBackPackCount(int helperID, StoneType type);
std::string HelperGeneralMoney(int helperID);
std::string HelperMoneyDatas(StoneType type, int helperID);  // type before id
std::string HandTaskValue();
std::string HandStartStatue();
std::string Tutorial(TutorialType step);  // the member name alone: woodShow
std::string TaskPanelStatue();
std::string LegacyTaskType();  // "TaskType": the legacy list's current step, a string
std::string TaskState();

}  // namespace SaveKeys
}  // namespace tw::game
