#pragma once
// One tower: its levels, archers and enemies. Every component of a tower works on the same asset.
#include <vector>

#include "engine/content/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace tw::game {

class EnemyListSO;
class ArcherDataSO;
class NPCData;

// Enemy stats at one tower level.
struct NPCStatsToTower {
  float npcMaxHealthValue = 0;
  float npcDamageValue = 0;
  float npcSpawnSpeed = 0;  // seconds between spawns
  int npcSafeZoneCount = 0;  // spawn only while fewer enemies than this are in the zone
  float npcWalkSpeed = 0;
  void Reflect(Fields& f) {
    f("npcMaxHealthValue", npcMaxHealthValue)("npcDamageValue", npcDamageValue)("npcSpawnSpeed", npcSpawnSpeed);
    f("npcSafeZoneCount", npcSafeZoneCount)("npcWalkSpeed", npcWalkSpeed);
  }
};

// One tower level.
struct TowerStates {
  float towerRange = 0;  // archer range; the fire zone is 1.9 x range across
  Vec3 towerPosition{0, 0, 0};
  float towerMaxHealth = 0;
  float archerAttackSpeed = 0;
  float archerDamageValue = 0;
  int upAddArrowValue = 0;    // arrows added on reaching this level by an upgrade
  int downAddArrowValue = 0;  // arrows added on falling back to it
  NPCStatsToTower npcStats;
  void Reflect(Fields& f) {
    f("towerRange", towerRange)("towerPosition", towerPosition)("towerMaxHealth", towerMaxHealth);
    f("archerAttackSpeed", archerAttackSpeed)("archerDamageValue", archerDamageValue);
    f("upAddArrowValue", upAddArrowValue)("downAddArrowValue", downAddArrowValue)("npcStats", npcStats);
  }
};

class TowerDataSO : public Asset {
  TW_ASSET(TowerDataSO)
 public:
  EnemyListSO* _enemyListSO = nullptr;
  ArcherDataSO* _memberArcherDataSO = nullptr;
  NPCData* _npcDataSO = nullptr;
  int mainTowerStartArrowCount = 0;
  int mainTowerCurrentArrowCount = 0;
  int towerID = 0;
  float towerCurrentHP = 0;
  int towerMember = 0;  // archer places
  int currenTowerMember = 0;
  int towerState = 0;  // index into towerStatesList
  ObjectRef<Transform> playerResetTransform;  // set by the tower when it wakes
  std::vector<TowerStates> towerStatesList;

  // The current level's row, with the state clamped into the list; none for an empty list.
  const TowerStates* CurrentState() const;
  bool IsLastState() const { return towerState + 1 >= static_cast<int>(towerStatesList.size()); }

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
};

}  // namespace tw::game
