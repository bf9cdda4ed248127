/*
 * Applies a tower's level row to its archers, body, decorative parts and fire zone, and keeps the
 * state, crew size and arrow count in the prefs. Awake restores the saved state into the shared
 * TowerDataSO, Start hands the row to the archers and creates the zone, and the upgrade and fall
 * events later move the state by one and apply the new row. Row() follows that state, so the state
 * has to change before the row is fetched. Events are broadcast to all towers and filtered by
 * tower id.
 */
#include "game/defence/TowerController.h"

#include <algorithm>

#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/tween/Tween.h"
#include "game/defence/ArcherController.h"
#include "game/defence/TowerZone.h"
#include "game/frame/ArcherDataSO.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"
#include "game/presentation/InteractionData.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TowerController);

void TowerController::Reflect(Fields& f) {
  f("_mainTowerDataSO", _mainTowerDataSO)("_towerMember", _towerMember)("_indicator", _indicator);
  f("_restartTransform", _restartTransform)("_bodyPart", _bodyPart)("_childTower", _childTower);
  f("towerBodyParts", towerBodyParts)("fireCollider", fireCollider);
}

// Reports content mistakes only; the methods below still check for missing data, zone and archers
// themselves.
void TowerController::Validate(ContentIssues& issues) const {
  if (!_mainTowerDataSO) issues.Error("_mainTowerDataSO", "a tower needs its tower data");
  if (!_indicator) issues.Error("_indicator", "a tower needs its fire-zone template");
  for (size_t i = 0; i < _towerMember.size(); ++i)
    if (!_towerMember[i]) issues.Error("_towerMember[" + std::to_string(i) + "]", "expected an archer");
}

const TowerStates* TowerController::Row() const { return _mainTowerDataSO ? _mainTowerDataSO->CurrentState() : nullptr; }

// The flag is a pref of its own, separate from the state. TowerHealthManager reads the same one to
// ignore damage.
bool TowerController::IsMax() const {
  return _mainTowerDataSO && Prefs::GetInt(SaveKeys::TowerIsMax(_mainTowerDataSO->towerID), 0) == 1;
}

// Archer places looked at: the authored maximum, never past the list.
int TowerController::DutySlots() const {
  // With 5 places authored and 3 archers listed this gives 3; with no data it gives 0, so the duty
  // loops do not run.
  int places = _mainTowerDataSO ? _mainTowerDataSO->towerMember : 0;
  return std::clamp(places, 0, static_cast<int>(_towerMember.size()));
}

void TowerController::Awake() {
  // Hidden before the data check, so a tower without data shows none of its parts.
  for (auto& p : towerBodyParts)
    if (p.openPart) p.openPart->SetActive(false);
  soSharer = SOShare::Find();
  TowerDataSO* d = _mainTowerDataSO;
  if (!d) return;
  // TowerHealthManager passes this transform to the level restart when the tower is emptied at
  // state 0.
  d->playerResetTransform = _restartTransform;

  int rows = static_cast<int>(d->towerStatesList.size());
  int state = Prefs::GetInt(SaveKeys::TowerState(d->towerID), 0);
  // A saved state may lie outside the rows: with 4 rows, 6 becomes 3 and -1 becomes 0. The inner
  // max keeps the upper bound at 0 when there are no rows. The corrected value is not written back
  // here.
  int clamped = std::clamp(state, 0, std::max(rows - 1, 0));
  if (clamped != state)
    log::warn("saved {} = {} has no tower row; using {}", SaveKeys::TowerState(d->towerID), state, clamped);
  d->towerState = clamped;

  int members = Prefs::GetInt(SaveKeys::TowerMemeber(d->towerID), 0);
  // A missing pref reads as 0, which counts as one archer, so a new tower starts manned.
  d->currenTowerMember = members == 0 ? 1 : members;

  ShowBodyParts();
  // The first places in the list are filled. Archers beyond the count are left as authored, not
  // switched off.
  int on = std::min(d->currenTowerMember, static_cast<int>(_towerMember.size()));
  for (int i = 0; i < on; ++i)
    if (ArcherController* a = _towerMember[static_cast<size_t>(i)].get(); a && !a->gameObject()->activeSelf())
      a->gameObject()->SetActive(true);
  // The tiny duration puts the body at its saved height practically at once; state changes take
  // 0.5. A child tower's body is not moved.
  if (!_childTower) MoveBody(0.001f);
}

void TowerController::OnEnable() {
  subs_.Add<&TowerController::TowerUpgradeAction>(EventManager::OnTowerUpgradeAction, this);
  subs_.Add<&TowerController::TowerStateDownAction>(EventManager::OnTowerStateDownAction, this);
  subs_.Add<&TowerController::RemoveFromListAction>(EventManager::OnRemoveFromListAction, this);
}

void TowerController::OnDisable() { subs_.Clear(); }

void TowerController::Start() {
  TowerDataSO* d = _mainTowerDataSO;
  const TowerStates* row = Row();
  if (!d || !row) return;
  // These values go into a shared data object that every archer of the tower is given below, so
  // setting them once serves the whole crew. The attack speed is also set on each archer
  // separately.
  if (ArcherDataSO* a = d->_memberArcherDataSO) {
    a->range = row->towerRange;
    a->attackSpeed = row->archerAttackSpeed;
    a->damage = row->archerDamageValue;
  }
  for (auto& ref : _towerMember) {
    ArcherController* archer = ref.get();
    if (!archer) continue;
    archer->_archerDataSO = d->_memberArcherDataSO;
    archer->_enemyListSO = d->_enemyListSO;
    archer->AttackSpeedSet("attackSpeed", row->archerAttackSpeed);
  }
  if (!_indicator) return;
  GameObject* zone = Instantiate(_indicator, transform()->position(), Quat(1, 0, 0, 0));
  // Kept because UpdateFireZone resizes this same object on later state changes.
  fireCollider = zone;
  if (auto* tz = zone->GetComponent<TowerZone>()) {
    tz->_towerID = d->towerID;
    tz->_enemyListSO = d->_enemyListSO;
  }
  // The zone is 1.9 times the range across and stays a thin disc or slab: a range of 10 scales it
  // to 19 by 0.015 by 19. UpdateFireZone uses the same factors, so change both together.
  Tweens::Scale(zone->transformPtr(), Vec3(row->towerRange * 1.9f, 0.015f, row->towerRange * 1.9f), 0.15f);
  Tweens::MoveY(zone->transformPtr(), 0.1f, 0.1f);
}

// Child towers ignore upgrades and falls. For the others the new row's arrows are added to the
// stock already held, one more archer goes on duty, and the new state is saved before the stats
// event, so a handler that reads the pref finds the new value.
void TowerController::TowerUpgradeAction(int towerID) {
  TowerDataSO* d = _mainTowerDataSO;
  if (_childTower || !d || towerID != d->towerID) return;
  d->towerState += 1;
  const TowerStates* row = Row();
  if (!row) return;
  if (ArcherDataSO* a = d->_memberArcherDataSO) {
    a->attackSpeed = row->archerAttackSpeed;
    a->damage = row->archerDamageValue;
  }
  d->mainTowerCurrentArrowCount += row->upAddArrowValue;
  SaveArrows();
  EventManager::ShootArrowAction(d->towerID);
  ShowBodyParts();
  UpdateFireZone();
  ArcherOnDuty();
  SetAttackSpeeds();
  if (ArcherDataSO* a = d->_memberArcherDataSO) a->range = row->towerRange;
  MoveBody(0.5f);
  Prefs::SetInt(SaveKeys::TowerState(d->towerID), d->towerState);
  EventManager::BotLevelStatsSetAction(d->towerID);
  StateEffect();
}

// The counterpart of the upgrade: one state down, at most one archer off duty, and the lower row's
// `downAddArrowValue` added to the stock. A maxed tower does not fall.
void TowerController::TowerStateDownAction(int towerID) {
  TowerDataSO* d = _mainTowerDataSO;
  if (_childTower || !d || towerID != d->towerID || IsMax()) return;
  // There is no row below 0. The reset event makes TowerHealthManager refill the health, and
  // state, crew and arrows stay as they are.
  if (d->towerState <= 0) {
    EventManager::ResetTheTowerAction(d->towerID);
    return;
  }
  d->towerState -= 1;
  const TowerStates* row = Row();
  if (!row) return;
  if (ArcherDataSO* a = d->_memberArcherDataSO) {
    a->attackSpeed = row->archerAttackSpeed;
    a->damage = row->archerDamageValue;
    a->range = row->towerRange;
  }
  d->mainTowerCurrentArrowCount += row->downAddArrowValue;
  EventManager::ShootArrowAction(d->towerID);
  SaveArrows();
  MoveBody(0.5f);
  UpdateFireZone();
  SetAttackSpeeds();
  ShowBodyParts();
  ArcherOffDuty();
  Prefs::SetInt(SaveKeys::TowerState(d->towerID), d->towerState);
  EventManager::BotLevelStatsSetAction(d->towerID);
  EventManager::TowerUpgradeSetAction(d->towerID);
  StateEffect();
}

// The event carries an enemy id but no tower id, so each subscribed tower passes it to its own
// list.
void TowerController::RemoveFromListAction(int npcID) {
  if (_mainTowerDataSO && _mainTowerDataSO->_enemyListSO) _mainTowerDataSO->_enemyListSO->RemoveTheNPCFromList(npcID);
}

void TowerController::ShowBodyParts() {
  int state = _mainTowerDataSO ? _mainTowerDataSO->towerState : 0;
  // Works for rises and falls alike: with parts opening at 0, 2 and 3, state 2 shows the first
  // two, and a fall to 1 hides the second.
  for (auto& p : towerBodyParts)
    if (p.openPart) p.openPart->SetActive(p.levelToOpen <= state);
}

void TowerController::UpdateFireZone() {
  const TowerStates* row = Row();
  GameObject* zone = fireCollider.get();
  // Once the tower is flagged as maxed the zone keeps its last size.
  if (IsMax() || !row || !zone) return;
  Tweens::Scale(zone->transformPtr(), Vec3(row->towerRange * 1.9f, 0.015f, row->towerRange * 1.9f), 0.15f);
  Tweens::MoveY(zone->transformPtr(), 0.1f, 0.1f);
}

// Puts at most one archer on duty, the first inactive one in list order, and saves the new count
// for the next Awake. With all places manned nothing changes.
void TowerController::ArcherOnDuty() {
  TowerDataSO* d = _mainTowerDataSO;
  for (int i = 0; i < DutySlots(); ++i) {
    ArcherController* a = _towerMember[static_cast<size_t>(i)].get();
    if (!a || a->gameObject()->activeSelf()) continue;
    a->gameObject()->SetActive(true);
    d->currenTowerMember += 1;
    Prefs::SetInt(SaveKeys::TowerMemeber(d->towerID), d->currenTowerMember);
    return;
  }
}

void TowerController::ArcherOffDuty() {
  TowerDataSO* d = _mainTowerDataSO;
  // The last archer stays on duty however far the tower falls. The caller must have checked the
  // data, which is read here without a test.
  if (d->currenTowerMember <= 1) return;
  // The search starts at the front, so with archers 0, 1 and 2 on duty it is 0 that leaves.
  for (int i = 0; i < DutySlots(); ++i) {
    ArcherController* a = _towerMember[static_cast<size_t>(i)].get();
    if (!a || !a->gameObject()->activeSelf()) continue;
    a->gameObject()->SetActive(false);
    d->currenTowerMember -= 1;
    Prefs::SetInt(SaveKeys::TowerMemeber(d->towerID), d->currenTowerMember);
    return;
  }
}

// Covers archers off duty as well, so one who is switched on later already has the current speed.
void TowerController::SetAttackSpeeds() {
  const TowerStates* row = Row();
  if (!row) return;
  for (auto& ref : _towerMember)
    if (ArcherController* a = ref.get()) a->AttackSpeedSet("attackSpeed", row->archerAttackSpeed);
}

void TowerController::MoveBody(float duration) {
  const TowerStates* row = Row();
  if (Transform* body = _bodyPart.get(); body && row) Tweens::LocalMoveY(body, row->towerPosition.y, duration);
}

// Needs the tower data; both callers return early without it.
void TowerController::SaveArrows() {
  Prefs::SetInt(SaveKeys::TowerArrowCount(_mainTowerDataSO->towerID), _mainTowerDataSO->mainTowerCurrentArrowCount);
}

void TowerController::StateEffect() {
  Transform* at = nullptr;
  // The effect is placed at the first archer. With an empty list or an empty first place the
  // position is passed as null.
  if (!_towerMember.empty() && _towerMember[0]) at = _towerMember[0]->transform();
  InteractionEvent::InteractionPlayAction(InteractionData{EffectType::towerState, at, Color::White(), true, true, true});
}

}  // namespace tw::game
