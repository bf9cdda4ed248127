/*
 * Gives the game one set of enum numbers and a way from a member to its number or its text. The
 * family namespaces keep repeated names apart, and the using declarations further down lift most
 * enums into tw::game; the two PanelTypes, Upgrade, AnimName and MoneyDropType stay qualified. Num
 * yields the number, and Name reads the tables through the EnumNames specialisations declared at
 * the end. Those tables are defined in Enums.cpp, so a change to an enum has to be made in both
 * places.
 */
#pragma once
// Every game enumeration with its numbers, each in its family container, and the name tables
// that content files and preference keys use. `not` cannot be spelled in C++: it is `not_`,
// and its text stays "not".
#include <cstdint>
#include <span>

#include "engine/content/Fields.h"

namespace tw::game {

namespace ControllerTypes {
// The fixed int32_t base, shared by all these enums, makes a cast from any int32_t well defined,
// even for a number without a member.
enum class ControllerType : int32_t { not_ = 0, player = 1, bot = 2 };
}

namespace StoneTypes {
// These numbers double as list positions: CollectData keeps the counter of type k at entry k. They
// must stay gapless from 0, and new types belong at the end.
enum class StoneType : int32_t {
  // not_ is the starting value of type fields such as BackPackData::coinType and has a counter
  // entry of its own.
  not_ = 0, wood = 1, stone = 2, metal = 3, gold = 4, woodblock = 5, arrow = 6,
  amatis = 7, azure = 8, oldtree = 9, npc = 10, customCoin1 = 11, customCoin2 = 12,
};
}

namespace SoundTypes {
// The numbers run from 0 to 27 without gaps, matching the row order of the name table.
enum class SoundType : int32_t {
  not_ = 0, woodHit = 1, stoneHit = 2, npcHitTower = 3, moneyDrop = 4, upgrade = 5, destroyWood = 6,
  destroyStone = 7, areaOpen = 8, npcDead = 9, exchange = 10, dropCoin = 11, buttonClick = 12,
  packOpen = 13, settingsClick = 14, jumpSea = 15, footStepGrass = 16, tutorial = 17, footStepSand = 18,
  weaponCanUpgrade = 19, archerShoot = 20, goldExcahngeClick = 21, portalClose = 22, collectCoin = 23,
  amatisHit = 24, azureHit = 25, destroyAmatis = 26, destroyAzure = 27,
};
}

namespace WeaponTypes {
// pickAxee is a member of its own, not an alias of pickAxe.
enum class WeaponType : int32_t { not_ = 0, axe = 1, pickAxe = 2, pickAxee = 3, sword = 4 };
}

namespace ExchangeUpgradeTypes {
// Zero is wood, so a value-initialised variable already names a real choice. The numbers are one
// less than StoneType for wood, stone and metal, but arrow is 3 against 6, so no fixed offset
// converts between them.
enum class ExchangeUpgradeType : int32_t { wood = 0, stone = 1, metal = 2, arrow = 3 };
}

namespace ObjectOpenCloseTypes {
// Later members of a kind take the next free number, as exchangeArrow2 does with 21 while
// exchangeArrow is 3; do not test for a kind by a number range.
enum class ObjectOpenCloseType : int32_t {
  not_ = 0, exchangeWood = 1, exchangeStone = 2, exchangeArrow = 3, train = 4, storage = 5,
  farmerWood = 6, farmerStone = 7, helper = 8, goldExcahnge = 9, mainBuilding = 10, portal = 11,
  bridge = 12, childTower1 = 13, openSecondTower = 14, customCoinArea1 = 15, customCoinArea2 = 16,
  levelEndZone = 17, train2 = 18, train3 = 19, train4 = 20, exchangeArrow2 = 21, childTower2 = 22,
  teleports = 23,
};
}

namespace TutorialTypes {
enum class TutorialType : int32_t {
  not_ = 0, start = 1, enemyShow = 2, woodShow = 3, stoneShow = 4, arrowZone = 5, createArrow = 6,
  enoughGold = 7, upgradeBuilding = 8, firstTowerUpgrade = 9, lumberjackHouse = 10,
  farmerStorageBuilding = 11, minerHouse = 12, lumberMaxchine = 13, stoneMachine = 14, helperOpen = 15,
  trainOpen = 16, goldExchangeArea = 17, mainBuildingArea = 18, arrowOpenAreaShow = 19, portalShow = 20,
};
}

namespace EffectTypes {
enum class EffectType : int32_t {
  not_ = 0, digging = 1, openArea = 2, fightHit = 3, buttonClick = 4, coinAdd = 5, towerState = 6,
  taskDone = 7, taskButtonClick = 8, coinDrop = 9,
};
}

namespace NPCStatues {
// The starting value 0 is patrol; there is no member for "no state".
enum class NPCStatueType : int32_t { patrol = 0, chase = 1, attack = 2 };
}

namespace TaskTypes {
// Numbers come from position: Not is 0, A is 1, Q is 9, QQ is 27 and XC is 63. Inserting a member
// in the middle shifts all that follow, so append new ones and add the row in Enums.cpp at the
// same position.
enum class TaskType : int32_t {
  Not, A, B, C, D, E, F, G, H, Q, W, R, T, Y, U, O, P, L, V, N, M, X, Z, K, I, S, J,
  QQ, WW, EE, RR, TT, YY, UU, II, OO, PP, AA, SS, DD, FF, GG, HH, JJ, KK, LL, ZZ, XX, CC, VV, BB, NN, MM,
  QW, ER, TY, UI, OP, AS, DF, GH, JK, LZ, XC,
};
enum class QueryType : int32_t {
  Not = 0, Count = 1, OpenObj = 2, Upgrade = 3, OpenBridge = 4, Buy = 5, Exchange = 6, KillNPC = 7,
  Mission = 8, EatFamily = 9, dropCount = 10,
};
}  // namespace TaskTypes

namespace UpgradeTypes {
// The member also selects a row set in the upgrade tables: UpgradeLevelRows(playerPack) counts the
// levels that the pack's capacities must cover.
enum class UpgradeType : int32_t {
  not_ = 0, axeUpgrade = 1, pickaxeUpgrade = 2, woodFarmer = 3, stoneFarmer = 4, exchangeWood = 5,
  exchangeStone = 6, exchangeArrow = 7, train = 8, storage = 9, towerUpgrade = 10, playerPack = 11,
  farmerWood = 12, farmerStone = 13,
};
// Tabs of the upgrade panel.
enum class PanelTypes : int32_t { not_ = 0, machine = 1, weapon = 2, member = 3 };
}  // namespace UpgradeTypes

// The full-screen panels of the panel manager; `PanelUIManager` takes this in as its `PanelTypes`.
namespace PanelUIManagerTypes {
// Shares its name with UpgradeTypes::PanelTypes, which is why neither is lifted into tw::game; a
// second using declaration would clash.
enum class PanelTypes : int32_t { not_ = 0, upgradePanel = 1, exchangePanel = 2, settingsPanel = 3, backPackPanel = 4 };
}

namespace CreativeTypes {
// CreativeType1 and CreativeType2 are separate types, so the compiler rejects comparing their
// members without Num.
enum class CreativeType1 : int32_t {
  not_ = 0, firstcam = 1, firstnpclook = 2, firsnpcandplayerlook = 3, archereyeslook = 4, lookarrow = 5,
  arrowhitnpc = 6, towerandplayerlook = 7, looktopmap = 8,
};
enum class CreativeType2 : int32_t { not_ = 0, looknpcs = 1, lookdropmoney = 2, looktowerupandnps = 3 };
}  // namespace CreativeTypes

namespace BuildingTypes {
enum class BuildingType : int32_t { not_ = 0, upgradeBuilding = 1 };
}

// Part of the vocabulary, used by no component.
namespace Upgrades {
enum class Upgrade : int32_t { storageCapacity = 0, speed = 1, attackSpeed = 2 };
}
namespace AnimNames {
enum class AnimName : int32_t { not_ = 0, woodAnim = 1, stoneAnim = 2, metalAnim = 3, goldAnim = 4 };
}
namespace MoneyDropTypes {
enum class MoneyDropType : int32_t { moneydrop = 0, upgradedrop = 1 };
}

using ControllerTypes::ControllerType;
using CreativeTypes::CreativeType1;
using CreativeTypes::CreativeType2;
using BuildingTypes::BuildingType;
using EffectTypes::EffectType;
using ExchangeUpgradeTypes::ExchangeUpgradeType;
using NPCStatues::NPCStatueType;
using ObjectOpenCloseTypes::ObjectOpenCloseType;
using SoundTypes::SoundType;
using StoneTypes::StoneType;
using TaskTypes::QueryType;
using TaskTypes::TaskType;
using TutorialTypes::TutorialType;
using UpgradeTypes::UpgradeType;
using WeaponTypes::WeaponType;

// The number of an enum member (keys, list indices, type comparisons across families).
template <class E>
  requires std::is_enum_v<E>
constexpr int32_t Num(E e) {
  // Num(StoneType::gold) is 4. The result fits because the enums here are based on int32_t.
  return static_cast<int32_t>(e);
}

// The member name exactly as declared ("" for a value outside the enum).
template <NamedEnum E> const char* Name(E e) { return EnumToString(e); }

}  // namespace tw::game

// Declares the specialisation but not its rows; an enum listed below without an entries()
// definition in Enums.cpp fails at link time once it is used. The macro must be expanded at global
// scope, since it names tw::EnumNames from outside.
#define TW_GAME_ENUM_NAMES(E)                                      \
  template <> struct tw::EnumNames<E> {                            \
    static std::span<const tw::EnumEntry<E>> entries();            \
  };

// The full paths are needed here outside the namespaces. The specialisations must be seen before
// code first uses EnumNames for these types, so they sit in the same header as the enums.
TW_GAME_ENUM_NAMES(tw::game::ControllerTypes::ControllerType)
TW_GAME_ENUM_NAMES(tw::game::StoneTypes::StoneType)
TW_GAME_ENUM_NAMES(tw::game::SoundTypes::SoundType)
TW_GAME_ENUM_NAMES(tw::game::WeaponTypes::WeaponType)
TW_GAME_ENUM_NAMES(tw::game::ExchangeUpgradeTypes::ExchangeUpgradeType)
TW_GAME_ENUM_NAMES(tw::game::ObjectOpenCloseTypes::ObjectOpenCloseType)
TW_GAME_ENUM_NAMES(tw::game::TutorialTypes::TutorialType)
TW_GAME_ENUM_NAMES(tw::game::EffectTypes::EffectType)
TW_GAME_ENUM_NAMES(tw::game::NPCStatues::NPCStatueType)
TW_GAME_ENUM_NAMES(tw::game::TaskTypes::TaskType)
TW_GAME_ENUM_NAMES(tw::game::TaskTypes::QueryType)
TW_GAME_ENUM_NAMES(tw::game::UpgradeTypes::UpgradeType)
TW_GAME_ENUM_NAMES(tw::game::UpgradeTypes::PanelTypes)
TW_GAME_ENUM_NAMES(tw::game::PanelUIManagerTypes::PanelTypes)
TW_GAME_ENUM_NAMES(tw::game::CreativeTypes::CreativeType1)
TW_GAME_ENUM_NAMES(tw::game::CreativeTypes::CreativeType2)
TW_GAME_ENUM_NAMES(tw::game::BuildingTypes::BuildingType)
TW_GAME_ENUM_NAMES(tw::game::Upgrades::Upgrade)
TW_GAME_ENUM_NAMES(tw::game::AnimNames::AnimName)
TW_GAME_ENUM_NAMES(tw::game::MoneyDropTypes::MoneyDropType)

#undef TW_GAME_ENUM_NAMES
