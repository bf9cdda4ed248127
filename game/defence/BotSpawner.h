#pragma once
// One tower's enemy spawner: creates an enemy every `npcSpawnSpeed` seconds of the tower's current
// state while fewer than `npcSafeZoneCount` enemies stand in the tower's fire zone, once the player
// has first visited an arrow collect zone. Each state spawns from its own point when there are
// enough points (the spawner itself, then its children).
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "game/frame/Subscriptions.h"

namespace tw::game {

class TowerDataSO;
class NPCData;
class EnemyListSO;
struct NPCStatsToTower;

struct BotSpawnerState {
  ObjectRef<Transform> spawnTransform;
  void Reflect(Fields& f) { f("spawnTransform", spawnTransform); }
};

class BotSpawner : public Behaviour {
  TW_COMPONENT(BotSpawner)
 public:
  TowerDataSO* _mainTowerDataSO = nullptr;
  TemplateRef _npcController;  // the enemy
  std::vector<ObjectRef<Transform>> _targetPoints;
  ObjectRef<Transform> _player;
  NPCData* _npcDataSO = nullptr;
  EnemyListSO* _enemyListSO = nullptr;
  ObjectRef<Transform> currentTarget;
  int targetTowerID = 0;
  std::vector<BotSpawnerState> botSpawnerStates;

  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  void BotLevelStatsSetAction(int towerID);
  void LevelRestartAction(int towerID, Transform* transform);

  // The point the current state spawns from.
  Transform* SpawnPoint() const;
  // One enemy at the spawn point, its fields filled.
  GameObject* SpawnOne();
  bool CanSpawn() const;

 private:
  Sequence SpawnLoop();
  const NPCStatsToTower* Stats() const;
  void CopyStats();

  Subscriptions subs_;
  bool looping_ = false;
};

}  // namespace tw::game
