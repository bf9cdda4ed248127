/*
 * Holds a tower's health and decides what an emptied bar means: a fall by one state, or at state 0
 * a level restart. It shares the TowerDataSO with TowerController, which changes the state on the
 * same events this component listens to. Refills after a state change therefore wait a moment, so
 * that the maximum is read from the new row. Health itself is not saved; Start fills it.
 */
#include "game/defence/TowerHealthManager.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/Camera.h"
#include "engine/tween/Tween.h"
#include "engine/ui/UI.h"
#include "game/defence/TowerController.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(TowerHealthManager);

void TowerHealthManager::Reflect(Fields& f) {
  f("_healthBar", _healthBar)("_mainTowerController", _mainTowerController)("_mainTowerDataSO", _mainTowerDataSO);
  f("currnetHealth", currnetHealth)("flag", flag);
}

void TowerHealthManager::Awake() {
  // The controller is taken from the parents, replacing any authored one. Authored tower data
  // survives only when no controller is found.
  _mainTowerController = GetComponentInParent<TowerController>();
  if (_mainTowerController) _mainTowerDataSO = _mainTowerController->_mainTowerDataSO;
}

void TowerHealthManager::OnEnable() {
  subs_.Add<&TowerHealthManager::TowerTakeTheDamageAction>(EventManager::OnTowerTakeTheDamageAction, this);
  subs_.Add<&TowerHealthManager::TowerStateDownAction>(EventManager::OnTowerStateDownAction, this);
  subs_.Add<&TowerHealthManager::TowerUpgradeAction>(EventManager::OnTowerUpgradeAction, this);
  subs_.Add<&TowerHealthManager::ResetTheTowerAction>(EventManager::OnResetTheTowerAction, this);
}

void TowerHealthManager::OnDisable() {
  subs_.Clear();
  // A refill that was waiting died with the sequences; take blows again when re-enabled.
  falling_ = false;
}

void TowerHealthManager::Start() { Refill(); }

bool TowerHealthManager::Mine(int towerID) const { return _mainTowerDataSO && towerID == _mainTowerDataSO->towerID; }

float TowerHealthManager::MaxHealth() const {
  const TowerStates* row = _mainTowerDataSO ? _mainTowerDataSO->CurrentState() : nullptr;
  return row ? row->towerMaxHealth : 0;
}

// Clearing `falling_` here is what lets the tower take blows again after a fall.
void TowerHealthManager::Refill() {
  currnetHealth = MaxHealth();
  if (Image* bar = _healthBar.get()) bar->fillAmount = 1;
  falling_ = false;
}

// The order in which the two components hear a state event is not relied on: by the time the wait
// ends TowerController has changed the state, and MaxHealth gives the new row's value.
Sequence TowerHealthManager::RefillSoon() {
  co_await Wait(0.0001);
  Refill();
}

void TowerHealthManager::TowerTakeTheDamageAction(int towerID, float damageValue) {
  if (!Mine(towerID) || Prefs::GetInt(SaveKeys::TowerIsMax(towerID), 0) == 1) return;
  // One fall per emptied bar: blows that land before the refill change nothing.
  if (falling_) return;
  currnetHealth -= damageValue;
  float max = MaxHealth();
  // 50 left of 200 fills 0.25. Without a row the maximum is 0, and the test avoids dividing by it.
  if (Image* bar = _healthBar.get()) bar->fillAmount = max > 0 ? currnetHealth / max : 0;
  // `flag` allows one shake at a time, so rapid blows do not stack scale tweens. The tween is
  // linked to this component because its callback uses `this`.
  if (flag && _mainTowerController) {
    flag = false;
    Tweens::ShakeScale(_mainTowerController->transform(), 0.3f, 0.5f, 6, 90, true).SetLink(this).OnComplete([this] {
      flag = true;
    });
  }
  if (currnetHealth > 0) return;
  if (_mainTowerDataSO->towerState > 0) {
    // Set before the event, so damage dealt by a handler during the fall is dropped. The event
    // also comes back to this component, whose handler starts the delayed refill.
    falling_ = true;
    EventManager::TowerStateDownAction(towerID);
  } else {
    // The state does not change here, so the refill can be immediate, and it is done before the
    // restart handlers run.
    Refill();
    EventManager::TowerUpgradeSetAction(towerID);
    EventManager::LevelRestartAction(towerID, _mainTowerDataSO->playerResetTransform.get());
  }
}

void TowerHealthManager::TowerStateDownAction(int towerID) {
  if (Mine(towerID)) StartSequence(RefillSoon());
}

// An upgrade heals fully, whatever health was left.
void TowerHealthManager::TowerUpgradeAction(int towerID) {
  if (Mine(towerID)) StartSequence(RefillSoon());
}

void TowerHealthManager::ResetTheTowerAction(int towerID) {
  // No delay is needed: TowerController raises this at state 0 without changing the row.
  if (Mine(towerID)) Refill();
}

void TowerHealthManager::Update() {
  Image* bar = _healthBar.get();
  if (!bar || !bar->gameObject()->activeInHierarchy()) return;
  World* w = World::Current();
  Camera* cam = w ? Camera::Main(*w) : nullptr;
  if (!cam) return;
  Vec3 along = bar->transform()->position() - cam->transform()->position();
  // A bar exactly at the camera gives no direction to normalise, so it keeps its rotation.
  if (glm::length(along) > 1e-6f) bar->transform()->SetRotation(LookRotation(glm::normalize(along), kUp));
}

}  // namespace tw::game
