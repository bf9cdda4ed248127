/*
 * Spawns enemies for one tower on a timed loop and keeps the enemy data in step with the tower's
 * current state. Awake takes the shared data from the tower and chooses the walk target, and Start
 * begins the loop. Each round waits, asks CanSpawn, then creates an enemy or sleeps until one is
 * allowed. The numbers come from the tower's current state row, looked up afresh each time, so an
 * upgrade needs no restart of the loop.
 */
#include "game/defence/BotSpawner.h"

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Prefs.h"
#include "game/defence/NPCController.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/NPCData.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(BotSpawner);

void BotSpawner::Reflect(Fields& f) {
  f("_mainTowerDataSO", _mainTowerDataSO)("_npcController", _npcController)("_targetPoints", _targetPoints);
  f("_player", _player)("targetTowerID", targetTowerID);
}

void BotSpawner::Validate(ContentIssues& issues) const {
  if (!_mainTowerDataSO) issues.Error("_mainTowerDataSO", "a spawner needs its tower's data");
  if (!_npcController) issues.Error("_npcController", "expected the enemy template");
  if (_targetPoints.empty()) issues.Error("_targetPoints", "expected at least one point to walk to");
}

void BotSpawner::Awake() {
  if (_mainTowerDataSO) {
    _npcDataSO = _mainTowerDataSO->_npcDataSO;
    _enemyListSO = _mainTowerDataSO->_enemyListSO;
  }
  // The nearest target point; ties keep the earlier one.
  const Vec3 here = transform()->position();
  float best = 0;
  for (auto& p : _targetPoints) {
    if (!p) continue;
    const Vec3 d = p->position() - here;
    // Squared distances order the points just as real ones would, without a square root.
    const float sq = glm::dot(d, d);
    if (!currentTarget || sq < best) {
      currentTarget = p;
      best = sq;
    }
  }
  // Entry 0 is the spawner itself and entry i + 1 is child i. SpawnPoint uses the tower state as
  // an index into this list, so the order of the children matters.
  botSpawnerStates.clear();
  botSpawnerStates.push_back({ObjectRef<Transform>(transform())});
  for (int i = 0; i < transform()->childCount(); ++i) botSpawnerStates.push_back({ObjectRef<Transform>(transform()->GetChild(i))});
}

void BotSpawner::OnEnable() {
  subs_.Add<&BotSpawner::BotLevelStatsSetAction>(EventManager::OnBotLevelStatsSetAction, this);
  // looping_ is still false on the first enable, which leaves the first launch to Start and avoids
  // two loops side by side.
  subs_.Add<&BotSpawner::LevelRestartAction>(EventManager::OnLevelRestartAction, this);
  // A spawner shown again (its level came back) picks its loop up again.
  if (looping_) StartSequence(SpawnLoop());
}

void BotSpawner::OnDisable() { subs_.Clear(); }

void BotSpawner::Start() {
  looping_ = true;
  StartSequence(SpawnLoop());
  if (_mainTowerDataSO) targetTowerID = _mainTowerDataSO->towerID;
  CopyStats();
}

const NPCStatsToTower* BotSpawner::Stats() const {
  const TowerStates* row = _mainTowerDataSO ? _mainTowerDataSO->CurrentState() : nullptr;
  return row ? &row->npcStats : nullptr;
}

// Writes into the data object that spawned enemies also point to. Living enemies therefore deal
// the new damage from their next hit, but keep their walking speed, which they read once in their
// Start.
void BotSpawner::CopyStats() {
  const NPCStatsToTower* s = Stats();
  if (!s || !_npcDataSO) return;
  _npcDataSO->damageValue = s->npcDamageValue;
  _npcDataSO->healthValue = s->npcMaxHealthValue;
  _npcDataSO->walkSpeed = s->npcWalkSpeed;
}

void BotSpawner::BotLevelStatsSetAction(int towerID) {
  if (towerID == targetTowerID) CopyStats();
}

void BotSpawner::LevelRestartAction(int, Transform*) {}  // the enemies and the zone tidy up themselves

bool BotSpawner::CanSpawn() const {
  const NPCStatsToTower* s = Stats();
  if (!s) return false;
  // Counts the enemies in the tower's list, not those still on their way. With a limit of 5, a
  // list of 4 allows a spawn and a list of 5 does not.
  const int inZone = _enemyListSO ? static_cast<int>(_enemyListSO->enemyClassList.size()) : 0;
  return inZone < s->npcSafeZoneCount && Prefs::GetInt(SaveKeys::FirstNpcSpawnStatue(), 0) == 1;
}

Sequence BotSpawner::SpawnLoop() {
  for (;;) {
    const NPCStatsToTower* s = Stats();
    co_await Wait(s ? s->npcSpawnSpeed : 1.0f);
    if (CanSpawn()) {
      SpawnOne();
      continue;
    }
    // After the wait ends the loop begins again with a full spawn delay and a second CanSpawn
    // check, so a freed place is not filled at once.
    co_await WaitUntil([this] { return CanSpawn(); });
  }
}

Transform* BotSpawner::SpawnPoint() const {
  if (botSpawnerStates.empty()) return transform();
  const int rows = _mainTowerDataSO ? static_cast<int>(_mainTowerDataSO->towerStatesList.size()) : 0;
  const int count = static_cast<int>(botSpawnerStates.size());
  // With fewer points than states the last point serves them all: 2 points for 3 states give index
  // 1. With 3 points for 3 states, state 1 gives index 1, the first child.
  int index = count - 1;
  if (count >= rows && _mainTowerDataSO)
    index = std::clamp(_mainTowerDataSO->towerState, 0, count - 1);
  Transform* t = botSpawnerStates[static_cast<size_t>(index)].spawnTransform.get();
  return t ? t : transform();
}

GameObject* BotSpawner::SpawnOne() {
  if (!_npcController) return nullptr;
  GameObject* npc = Instantiate(_npcController, SpawnPoint()->position(), Quat(1, 0, 0, 0));
  if (!npc) return nullptr;
  // The enemy's Start reads these fields for its speed and destination, so they must be filled
  // right after creation. An unset player is tolerated there, as the enemy falls back to the one
  // it found by tag.
  if (NPCController* c = npc->GetComponent<NPCController>()) {
    c->_player = _player;
    c->_targetTower = currentTarget;
    c->targetTowerID = targetTowerID;
    c->_npcDataSO = _npcDataSO;
  }
  return npc;
}

}  // namespace tw::game
