/*
 * Each frame of a chase it measures the path left to the player and calls Engage or Release. Those
 * two tell the player's IPlayerActions component first and the enemy's controller second, so both
 * sides change together. The controller fills `_player` in its own Awake and owns the mood that
 * Update reads here.
 */
#include "game/defence/NPCCollider.h"

#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/nav/NavAgent.h"
#include "game/defence/NPCController.h"
#include "game/player/IPlayerActions.h"

namespace tw::game {

TW_REGISTER_COMPONENT(NPCCollider);

namespace {
constexpr float kEngageDistance = 1;

IPlayerActions* PlayerActionsOf(Transform* player) {
  if (!player) return nullptr;
  for (auto& c : player->gameObject()->components())
    if (auto* a = dynamic_cast<IPlayerActions*>(c.get())) return a;
  return nullptr;
}
}  // namespace

void NPCCollider::Reflect(Fields& f) {
  f("_player", _player)("_targetInside", _targetInside)("_isDead", _isDead)("_canChaseThePlayer", _canChaseThePlayer);
}

void NPCCollider::Awake() {
  _myController.reset(GetComponent<NPCController>());
  _myINPCActions = _myController.get();
  _agent.reset(GetComponent<NavAgent>());
}

void NPCCollider::Start() { StartSequence(ChaseLater()); }

Sequence NPCCollider::ChaseLater() {
  // Update does nothing for this first 0.1 s.
  co_await Wait(0.1);
  _canChaseThePlayer = true;
}

void NPCCollider::Update() {
  NPCController* ctl = _myController.get();
  if (!_canChaseThePlayer || _isDead || !ctl || ctl->_isDead) return;
  if (ctl->_cantTirrger) {
    Release();
    return;
  }
  if (ctl->_npcStatueType != NPCStatueType::chase) return;
  NavAgent* agent = _agent.get();
  // With no agent the distance counts as 0, so a chasing enemy engages at once.
  const float remaining = agent ? agent->remainingDistance() : 0;
  if (remaining <= kEngageDistance) {
    // Set while engaged, so the growing path below releases once and not on each later frame.
    _target = _player;
    Engage();
  } else if (_target) {
    _target.reset();
    Release();
  }
}

void NPCCollider::Engage() {
  NPCController* ctl = _myController.get();
  if (!ctl || ctl->_cantTirrger) return;
  // This repeats each frame the chase mood holds within reach; only the controller's half ignores
  // repeats, through `_playerInteract`.
  if (IPlayerActions* p = PlayerActionsOf(_player.get())) p->PlayerInteractNPC(ctl, ctl);
  ctl->InteractPlayer(_player.get());
  _targetInside = true;
}

void NPCCollider::Release() {
  NPCController* ctl = _myController.get();
  if (!ctl) return;
  if (IPlayerActions* p = PlayerActionsOf(_player.get())) p->PlayerExitNPC(ctl, ctl);
  ctl->ExitPlayer(_player.get());
  _targetInside = false;
}

void NPCCollider::Dead() { _isDead = true; }

}  // namespace tw::game
