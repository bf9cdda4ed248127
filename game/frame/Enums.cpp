/*
 * Supplies the text of each game enum member as a static table that is handed out as a span. The
 * header declares the EnumNames specialisations and this file defines their entries(), one per
 * enum. Name() and other generic code reach the texts through them. A member added in the header
 * needs a row here in the same place, because nothing in this file makes the compiler notice a
 * missing one. The texts are data that content and preference keys use, so changing one changes
 * what those must say.
 */
#include "game/frame/Enums.h"

// Name tables: one entry per member, in declaration order, with the member name as declared.

namespace tw {

using namespace tw::game;

// No template<> here: the header already declares EnumNames for this type as an explicit
// specialisation, and this is an ordinary member of it.
std::span<const EnumEntry<ControllerTypes::ControllerType>> EnumNames<ControllerTypes::ControllerType>::entries() {
  using E = ControllerTypes::ControllerType;
  // Static storage is essential: the returned span only points at the array, and a plain local
  // would be gone when the function returns.
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::player, "player"}, {E::bot, "bot"},
  };
  // The array converts to a span that takes its length from the initialiser, 3 here, so there is
  // no separate count to keep in step.
  return k;
}

// The size of this table is also a content rule: CollectData::Validate demands as many counters as
// there are rows here. Adding a fourteenth type makes a list of 13 counters fail until content
// gets an entry for it.
std::span<const EnumEntry<StoneTypes::StoneType>> EnumNames<StoneTypes::StoneType>::entries() {
  using E = StoneTypes::StoneType;
  // Rows follow the numbers 0 to 12, so customCoin2 is both row 12 and value 12.
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::wood, "wood"}, {E::stone, "stone"}, {E::metal, "metal"}, {E::gold, "gold"},
    {E::woodblock, "woodblock"}, {E::arrow, "arrow"}, {E::amatis, "amatis"}, {E::azure, "azure"},
    {E::oldtree, "oldtree"}, {E::npc, "npc"}, {E::customCoin1, "customCoin1"},
    {E::customCoin2, "customCoin2"},
  };
  return k;
}

// 28 rows for the numbers 0 to 27.
std::span<const EnumEntry<SoundTypes::SoundType>> EnumNames<SoundTypes::SoundType>::entries() {
  using E = SoundTypes::SoundType;
  // goldExcahngeClick is spelled here as in the enum. Correcting the text alone would part it from
  // the member name and from content that uses the present spelling.
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::woodHit, "woodHit"}, {E::stoneHit, "stoneHit"}, {E::npcHitTower, "npcHitTower"},
    {E::moneyDrop, "moneyDrop"}, {E::upgrade, "upgrade"}, {E::destroyWood, "destroyWood"},
    {E::destroyStone, "destroyStone"}, {E::areaOpen, "areaOpen"}, {E::npcDead, "npcDead"},
    {E::exchange, "exchange"}, {E::dropCoin, "dropCoin"}, {E::buttonClick, "buttonClick"},
    {E::packOpen, "packOpen"}, {E::settingsClick, "settingsClick"}, {E::jumpSea, "jumpSea"},
    {E::footStepGrass, "footStepGrass"}, {E::tutorial, "tutorial"}, {E::footStepSand, "footStepSand"},
    {E::weaponCanUpgrade, "weaponCanUpgrade"}, {E::archerShoot, "archerShoot"},
    {E::goldExcahngeClick, "goldExcahngeClick"}, {E::portalClose, "portalClose"},
    {E::collectCoin, "collectCoin"}, {E::amatisHit, "amatisHit"}, {E::azureHit, "azureHit"},
    {E::destroyAmatis, "destroyAmatis"}, {E::destroyAzure, "destroyAzure"},
  };
  return k;
}

// pickAxe (2) and pickAxee (3) are two separate members whose texts differ by one letter, so
// neither row is a duplicate.
std::span<const EnumEntry<WeaponTypes::WeaponType>> EnumNames<WeaponTypes::WeaponType>::entries() {
  using E = WeaponTypes::WeaponType;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::axe, "axe"}, {E::pickAxe, "pickAxe"}, {E::pickAxee, "pickAxee"},
    {E::sword, "sword"},
  };
  return k;
}

// This family has no "not" row: its first text, "wood", belongs to value 0. Its texts also occur
// in StoneType under other numbers, such as arrow, which is 3 here and 6 there, so convert between
// the two by name and not by number.
std::span<const EnumEntry<ExchangeUpgradeTypes::ExchangeUpgradeType>> EnumNames<ExchangeUpgradeTypes::ExchangeUpgradeType>::entries() {
  using E = ExchangeUpgradeTypes::ExchangeUpgradeType;
  static constexpr EnumEntry<E> k[] = {
    {E::wood, "wood"}, {E::stone, "stone"}, {E::metal, "metal"}, {E::arrow, "arrow"},
  };
  return k;
}

// 24 rows, 0 to 23, in number order and not grouped by kind: train is 4, while train2, train3 and
// train4 are 18 to 20.
std::span<const EnumEntry<ObjectOpenCloseTypes::ObjectOpenCloseType>> EnumNames<ObjectOpenCloseTypes::ObjectOpenCloseType>::entries() {
  using E = ObjectOpenCloseTypes::ObjectOpenCloseType;
  // The text goldExcahnge likewise matches its member letter for letter.
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::exchangeWood, "exchangeWood"}, {E::exchangeStone, "exchangeStone"},
    {E::exchangeArrow, "exchangeArrow"}, {E::train, "train"}, {E::storage, "storage"},
    {E::farmerWood, "farmerWood"}, {E::farmerStone, "farmerStone"}, {E::helper, "helper"},
    {E::goldExcahnge, "goldExcahnge"}, {E::mainBuilding, "mainBuilding"}, {E::portal, "portal"},
    {E::bridge, "bridge"}, {E::childTower1, "childTower1"}, {E::openSecondTower, "openSecondTower"},
    {E::customCoinArea1, "customCoinArea1"}, {E::customCoinArea2, "customCoinArea2"},
    {E::levelEndZone, "levelEndZone"}, {E::train2, "train2"}, {E::train3, "train3"}, {E::train4, "train4"},
    {E::exchangeArrow2, "exchangeArrow2"}, {E::childTower2, "childTower2"}, {E::teleports, "teleports"},
  };
  return k;
}

// 21 rows, 0 to 20. The text lumberMaxchine follows the declared spelling and has to change
// together with the member, if at all.
std::span<const EnumEntry<TutorialTypes::TutorialType>> EnumNames<TutorialTypes::TutorialType>::entries() {
  using E = TutorialTypes::TutorialType;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::start, "start"}, {E::enemyShow, "enemyShow"}, {E::woodShow, "woodShow"},
    {E::stoneShow, "stoneShow"}, {E::arrowZone, "arrowZone"}, {E::createArrow, "createArrow"},
    {E::enoughGold, "enoughGold"}, {E::upgradeBuilding, "upgradeBuilding"},
    {E::firstTowerUpgrade, "firstTowerUpgrade"}, {E::lumberjackHouse, "lumberjackHouse"},
    {E::farmerStorageBuilding, "farmerStorageBuilding"}, {E::minerHouse, "minerHouse"},
    {E::lumberMaxchine, "lumberMaxchine"}, {E::stoneMachine, "stoneMachine"}, {E::helperOpen, "helperOpen"},
    {E::trainOpen, "trainOpen"}, {E::goldExchangeArea, "goldExchangeArea"},
    {E::mainBuildingArea, "mainBuildingArea"}, {E::arrowOpenAreaShow, "arrowOpenAreaShow"},
    {E::portalShow, "portalShow"},
  };
  return k;
}

// buttonClick is 4 here but 12 in SoundType; a text has a meaning only together with its enum
// type.
std::span<const EnumEntry<EffectTypes::EffectType>> EnumNames<EffectTypes::EffectType>::entries() {
  using E = EffectTypes::EffectType;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::digging, "digging"}, {E::openArea, "openArea"}, {E::fightHit, "fightHit"},
    {E::buttonClick, "buttonClick"}, {E::coinAdd, "coinAdd"}, {E::towerState, "towerState"},
    {E::taskDone, "taskDone"}, {E::taskButtonClick, "taskButtonClick"}, {E::coinDrop, "coinDrop"},
  };
  return k;
}

// There is no "not" row: value 0 is patrol, so a zeroed state reads as patrolling.
std::span<const EnumEntry<NPCStatues::NPCStatueType>> EnumNames<NPCStatues::NPCStatueType>::entries() {
  using E = NPCStatues::NPCStatueType;
  static constexpr EnumEntry<E> k[] = {
    {E::patrol, "patrol"}, {E::chase, "chase"}, {E::attack, "attack"},
  };
  return k;
}

// 64 rows, 0 to 63, in the declared order, which is not alphabetical. The enum gives no explicit
// numbers, so compare the two lists member by member when editing.
std::span<const EnumEntry<TaskTypes::TaskType>> EnumNames<TaskTypes::TaskType>::entries() {
  using E = TaskTypes::TaskType;
  // Inside this function E is the alias for the enum, so E::E is the member called E. The first
  // text is "Not" with a capital, unlike the "not" of most other families.
  static constexpr EnumEntry<E> k[] = {
    {E::Not, "Not"}, {E::A, "A"}, {E::B, "B"}, {E::C, "C"}, {E::D, "D"}, {E::E, "E"}, {E::F, "F"},
    {E::G, "G"}, {E::H, "H"}, {E::Q, "Q"}, {E::W, "W"}, {E::R, "R"}, {E::T, "T"}, {E::Y, "Y"}, {E::U, "U"},
    {E::O, "O"}, {E::P, "P"}, {E::L, "L"}, {E::V, "V"}, {E::N, "N"}, {E::M, "M"}, {E::X, "X"}, {E::Z, "Z"},
    {E::K, "K"}, {E::I, "I"}, {E::S, "S"}, {E::J, "J"}, {E::QQ, "QQ"}, {E::WW, "WW"}, {E::EE, "EE"},
    {E::RR, "RR"}, {E::TT, "TT"}, {E::YY, "YY"}, {E::UU, "UU"}, {E::II, "II"}, {E::OO, "OO"}, {E::PP, "PP"},
    {E::AA, "AA"}, {E::SS, "SS"}, {E::DD, "DD"}, {E::FF, "FF"}, {E::GG, "GG"}, {E::HH, "HH"}, {E::JJ, "JJ"},
    {E::KK, "KK"}, {E::LL, "LL"}, {E::ZZ, "ZZ"}, {E::XX, "XX"}, {E::CC, "CC"}, {E::VV, "VV"}, {E::BB, "BB"},
    {E::NN, "NN"}, {E::MM, "MM"}, {E::QW, "QW"}, {E::ER, "ER"}, {E::TY, "TY"}, {E::UI, "UI"}, {E::OP, "OP"},
    {E::AS, "AS"}, {E::DF, "DF"}, {E::GH, "GH"}, {E::JK, "JK"}, {E::LZ, "LZ"}, {E::XC, "XC"},
  };
  return k;
}

// Capitals are part of the texts: "Not" and "Count" start with one, "dropCount" does not.
std::span<const EnumEntry<TaskTypes::QueryType>> EnumNames<TaskTypes::QueryType>::entries() {
  using E = TaskTypes::QueryType;
  static constexpr EnumEntry<E> k[] = {
    {E::Not, "Not"}, {E::Count, "Count"}, {E::OpenObj, "OpenObj"}, {E::Upgrade, "Upgrade"},
    {E::OpenBridge, "OpenBridge"}, {E::Buy, "Buy"}, {E::Exchange, "Exchange"}, {E::KillNPC, "KillNPC"},
    {E::Mission, "Mission"}, {E::EatFamily, "EatFamily"}, {E::dropCount, "dropCount"},
  };
  return k;
}

// woodFarmer (3) and farmerWood (12) are different members, as are stoneFarmer (4) and farmerStone
// (13); swapping the words selects another upgrade. The playerPack text also appears in the error
// that CheckPackLevels reports.
std::span<const EnumEntry<UpgradeTypes::UpgradeType>> EnumNames<UpgradeTypes::UpgradeType>::entries() {
  using E = UpgradeTypes::UpgradeType;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::axeUpgrade, "axeUpgrade"}, {E::pickaxeUpgrade, "pickaxeUpgrade"},
    {E::woodFarmer, "woodFarmer"}, {E::stoneFarmer, "stoneFarmer"}, {E::exchangeWood, "exchangeWood"},
    {E::exchangeStone, "exchangeStone"}, {E::exchangeArrow, "exchangeArrow"}, {E::train, "train"},
    {E::storage, "storage"}, {E::towerUpgrade, "towerUpgrade"}, {E::playerPack, "playerPack"},
    {E::farmerWood, "farmerWood"}, {E::farmerStone, "farmerStone"},
  };
  return k;
}

// The tabs of the upgrade panel. Another enum is called PanelTypes too, so the family name has to
// be written out to pick the right specialisation.
std::span<const EnumEntry<UpgradeTypes::PanelTypes>> EnumNames<UpgradeTypes::PanelTypes>::entries() {
  using E = UpgradeTypes::PanelTypes;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::machine, "machine"}, {E::weapon, "weapon"}, {E::member, "member"},
  };
  return k;
}

// The full-screen panels. Value 1 is "upgradePanel" here and "machine" in the table above, so the
// two must not be mixed by number.
std::span<const EnumEntry<PanelUIManagerTypes::PanelTypes>> EnumNames<PanelUIManagerTypes::PanelTypes>::entries() {
  using E = PanelUIManagerTypes::PanelTypes;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::upgradePanel, "upgradePanel"}, {E::exchangePanel, "exchangePanel"},
    {E::settingsPanel, "settingsPanel"}, {E::backPackPanel, "backPackPanel"},
  };
  return k;
}

// Nine rows, 0 to 8, with all-lower-case texts; firsnpcandplayerlook keeps its declared spelling
// beside firstnpclook.
std::span<const EnumEntry<CreativeTypes::CreativeType1>> EnumNames<CreativeTypes::CreativeType1>::entries() {
  using E = CreativeTypes::CreativeType1;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::firstcam, "firstcam"}, {E::firstnpclook, "firstnpclook"},
    {E::firsnpcandplayerlook, "firsnpcandplayerlook"}, {E::archereyeslook, "archereyeslook"},
    {E::lookarrow, "lookarrow"}, {E::arrowhitnpc, "arrowhitnpc"},
    {E::towerandplayerlook, "towerandplayerlook"}, {E::looktopmap, "looktopmap"},
  };
  return k;
}

// Four rows, 0 to 3, numbered independently of CreativeType1: value 1 is looknpcs here and
// firstcam there.
std::span<const EnumEntry<CreativeTypes::CreativeType2>> EnumNames<CreativeTypes::CreativeType2>::entries() {
  using E = CreativeTypes::CreativeType2;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::looknpcs, "looknpcs"}, {E::lookdropmoney, "lookdropmoney"},
    {E::looktowerupandnps, "looktowerupandnps"},
  };
  return k;
}

// upgradeBuilding is 1 here and 8 in TutorialType.
std::span<const EnumEntry<BuildingTypes::BuildingType>> EnumNames<BuildingTypes::BuildingType>::entries() {
  using E = BuildingTypes::BuildingType;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::upgradeBuilding, "upgradeBuilding"},
  };
  return k;
}

// No "not" row: value 0 is storageCapacity, a real choice.
std::span<const EnumEntry<Upgrades::Upgrade>> EnumNames<Upgrades::Upgrade>::entries() {
  using E = Upgrades::Upgrade;
  static constexpr EnumEntry<E> k[] = {
    {E::storageCapacity, "storageCapacity"}, {E::speed, "speed"}, {E::attackSpeed, "attackSpeed"},
  };
  return k;
}

// Rows 1 to 4 run in the same order as wood, stone, metal and gold in StoneType, though nothing
// here ties the two enums together.
std::span<const EnumEntry<AnimNames::AnimName>> EnumNames<AnimNames::AnimName>::entries() {
  using E = AnimNames::AnimName;
  static constexpr EnumEntry<E> k[] = {
    {E::not_, "not"}, {E::woodAnim, "woodAnim"}, {E::stoneAnim, "stoneAnim"}, {E::metalAnim, "metalAnim"},
    {E::goldAnim, "goldAnim"},
  };
  return k;
}

// No "not" row: value 0 is moneydrop. Its text is all lower case, while SoundType has "moneyDrop".
std::span<const EnumEntry<MoneyDropTypes::MoneyDropType>> EnumNames<MoneyDropTypes::MoneyDropType>::entries() {
  using E = MoneyDropTypes::MoneyDropType;
  static constexpr EnumEntry<E> k[] = {
    {E::moneydrop, "moneydrop"}, {E::upgradedrop, "upgradedrop"},
  };
  return k;
}

}  // namespace tw
