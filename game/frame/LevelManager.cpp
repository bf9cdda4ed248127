/*
 * Play moves through the tower list by one index, levelID, which is restored from preferences on
 * waking and goes up by one at each tower transition. The scene object, the player's start point
 * and the cached tower data all follow from that index. Paying the level end comes in as a build
 * event, goes out as a transition event, and returns to this class's own handler, which saves the
 * new index and swaps the scene objects.
 */
#include "game/frame/LevelManager.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"
#include "game/player/PlayerMovement.h"

namespace tw::game {

TW_REGISTER_COMPONENT(LevelManager);

namespace {
// Null entries are skipped and the first match wins. An unknown id gives nullptr, which the caller
// must handle.
TowerDataSO* TowerIDReturn(const std::vector<TowerDataSO*>& list, int towerID) {
  for (TowerDataSO* t : list)
    if (t && t->towerID == towerID) return t;
  return nullptr;
}
}  // namespace

void LevelManager::Reflect(Fields& f) {
  f("_mainDataSO", _mainDataSO)("_towerDataSOList", _towerDataSOList)("_levelList", _levelList);
  f("levelID", levelID)("levelEndBuildID", levelEndBuildID);
}

void LevelManager::Validate(ContentIssues& issues) const {
  if (_towerDataSOList.empty()) issues.Error("_towerDataSOList", "expected one tower per level");
  for (size_t i = 0; i < _towerDataSOList.size(); ++i)
    if (!_towerDataSOList[i]) issues.Error("_towerDataSOList[" + std::to_string(i) + "]", "expected a tower's data");
  if (_levelList.size() != _towerDataSOList.size())
    issues.Error("_levelList", "expected one level object per tower of _towerDataSOList (" +
                                   std::to_string(_towerDataSOList.size()) + ")");
}

// Keeps the index, its copy in the shared data and the cached tower in step, so change levelID
// through here. The level must not be negative, since only the upper end is checked; an index past
// the list leaves no current tower.
void LevelManager::SetLevel(int level) {
  levelID = level;
  if (_mainDataSO) _mainDataSO->levelID = level;
  _currentTowerData = levelID < levelCount() ? _towerDataSOList[static_cast<size_t>(levelID)] : nullptr;
}

void LevelManager::Awake() {
  if (PlayerMovement* p = world().FindObjectOfType<PlayerMovement>(true)) _playerMovement.reset(p);
  int saved = Prefs::GetInt(SaveKeys::LevelTowerState(), 0);
  // The floor of 0 keeps the clamp range valid for an empty list. With 3 towers last is 2, so a
  // saved 7 becomes 2.
  const int last = std::max(0, levelCount() - 1);
  if (saved < 0 || saved > last) {
    log::warn("level: saved \"{}\" {} is outside the levels 0..{}; using {}", SaveKeys::LevelTowerState(), saved, last,
              std::clamp(saved, 0, last));
    saved = std::clamp(saved, 0, last);
  }
  // The index must be set first, because SetUpFightZone reads levelID to choose the object and the
  // start point.
  SetLevel(saved);
  SetUpFightZone();
}

void LevelManager::OnEnable() {
  subs_.Add<&LevelManager::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
  subs_.Add<&LevelManager::BotLevelStatsSetAction>(EventManager::OnBotLevelStatsSetAction, this);
  subs_.Add<&LevelManager::BuildSomthingAction>(EventManager::OnBuildSomthingAction, this);
}

void LevelManager::OnDisable() { subs_.Clear(); }

void LevelManager::Start() {
  if (PlayerMovement* p = _playerMovement.get()) p->SendStartPos(StartPointFor(levelID));
  // A save that already stands at the last state: the area opens once it has settled (its own
  // opening follows every start-up), whichever of the two starts first.
  RevealLevelEndIfDone();
}

// Falls through step by step: a missing level object, or one without the named child, still leaves
// the tower's reset point. The result is null when neither exists, so callers pass on a possible
// null.
Transform* LevelManager::StartPointFor(int level) const {
  if (level < 0 || level >= levelCount()) return nullptr;
  if (static_cast<size_t>(level) < _levelList.size())
    if (GameObject* g = _levelList[static_cast<size_t>(level)].get())
      if (Transform* s = g->transform().Find("StartPoint")) return s;
  if (TowerDataSO* t = _towerDataSOList[static_cast<size_t>(level)])
    if (Transform* r = t->playerResetTransform.get()) return r;
  return nullptr;
}

// Switches every level object off before switching one on, so at most the current level's object
// stays active. If the list has no object at levelID, all stay off.
void LevelManager::SetUpFightZone() {
  for (auto& g : _levelList)
    if (g) g->SetActive(false);
  if (static_cast<size_t>(levelID) < _levelList.size())
    if (GameObject* g = _levelList[static_cast<size_t>(levelID)].get()) g->SetActive(true);
  EventManager::SetThePlayerStartPosAction(StartPointFor(levelID));
}

void LevelManager::TowerTransitionAction(int towerID) {
  // With 3 levels and levelID 2, 2 + 1 >= 3 returns here, before anything is cleared or saved.
  if (levelID + 1 >= levelCount()) {
    log::warn("level: tower {} asked to move on past the last level ({}); ignored", towerID, levelID);
    return;
  }
  // Must run before SetLevel, which points _currentTowerData at the next tower.
  if (_currentTowerData && _currentTowerData->_enemyListSO) _currentTowerData->_enemyListSO->enemyClassList.clear();
  // The done mark goes to the tower named by the event, while the step forward below depends on
  // levelID alone. An unknown id therefore loses only its mark, and play still advances.
  if (TowerDataSO* t = TowerIDReturn(_towerDataSOList, towerID))
    Prefs::SetInt(SaveKeys::TowerZoneDone(t->towerID), 1);
  else
    log::warn("level: no tower {} among the levels; its level is not marked done", towerID);
  SetLevel(levelID + 1);
  Prefs::SetInt(SaveKeys::LevelTowerState(), levelID);
  SetUpFightZone();
}

// Paying the level end beside the current tower finishes its level.
void LevelManager::BuildSomthingAction(ObjectOpenCloseType type, int buildID) {
  // The spot must match in both type and id, so payments at other build spots pass through without
  // effect.
  if (type != ObjectOpenCloseType::levelEndZone || buildID != levelEndBuildID || !_currentTowerData) return;
  EventManager::TowerTransitionAction(_currentTowerData->towerID);
}

// The tower tells its spawner of a state change once it has applied and saved it: the level end
// is looked at then, not on the upgrade itself, whose listeners run in no set order.
void LevelManager::BotLevelStatsSetAction(int towerID) {
  if (_currentTowerData && _currentTowerData->towerID == towerID) RevealLevelEndIfDone();
}

void LevelManager::RevealLevelEndIfDone() {
  TowerDataSO* t = _currentTowerData;
  // An empty state list must stop here, as the last index would be -1 and the clamp below would
  // have its bounds reversed.
  if (!t || levelID + 1 >= levelCount() || t->towerStatesList.empty()) return;
  const int last = static_cast<int>(t->towerStatesList.size()) - 1;
  // The tower may not have read its saved state yet at start.
  const int saved = std::clamp(Prefs::GetInt(SaveKeys::TowerState(t->towerID), 0), 0, last);
  // Takes the further of the live and saved states. With 4 states last is 3, so a live 0 and a
  // saved 3 still reveal the spot, while 2 and 2 do not.
  if (std::max(t->towerState, saved) < last) return;
  EventManager::BuildSomthingOpenAction(ObjectOpenCloseType::levelEndZone, levelEndBuildID, true);
}

}  // namespace tw::game
