/*
 * Drives one enemy from its spawn to its death. It walks to its tower, turns to chase the player
 * when near enough, and fights while InteractPlayer and ExitPlayer engage and release it. Touching
 * the tower deals damage and kills the enemy through DeadAnimPlay, which shuts down movement and
 * colliders; DeadAction then sinks the body and destroys the object. Level events can remove it
 * earlier. Several of these paths can meet, so one-shot flags make the death, the sinking, the
 * removal and the list notice happen once each.
 */
#include "game/defence/NPCController.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "engine/tween/Tween.h"
#include "game/defence/NPCCollider.h"
#include "game/defence/NPCHealthManager.h"
#include "game/frame/Constants.h"
#include "game/frame/EventManager.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/NPCData.h"
#include "game/frame/SaveKeys.h"

namespace tw::game {

TW_REGISTER_COMPONENT(NPCController);

namespace {
constexpr float kGiveUpDistance = 10;
// The chase radius while the player is inside the safe zone; the wider one below applies
// elsewhere.
constexpr float kSafeChaseRadius = 10;
constexpr float kChaseRadius = 20;
}  // namespace

void NPCController::Reflect(Fields& f) {
  f("_npcID", _npcID)("_npcDataSO", _npcDataSO)("targetTowerID", targetTowerID)("_targetTower", _targetTower);
  f("_player", _player)("_mainDataSO", _mainDataSO)("_weapon", _weapon)("RotateSpeed", RotateSpeed);
  f("_npcStatueType", _npcStatueType)("_towerZone", _towerZone)("_isDead", _isDead)("_playerInteract", _playerInteract);
  f("_distanceToPlayer", _distanceToPlayer)("_canChasePlayerStatue", _canChasePlayerStatue)("_cantTirrger", _cantTirrger);
  f("_body", _body)("stepHearingDistance", stepHearingDistance);
  // Registered by name so that they can be called from content; the strings must match the names
  // used there.
  f.Method("AttackAction", this, &NPCController::AttackAction);
  f.Method("DeadAction", this, &NPCController::DeadAction);
  f.Method("FootStep", this, &NPCController::FootStep);
}

void NPCController::Awake() {
  // The id is made before anything else can ask for it. The archers' list lookup, the arrows and
  // the removal notice all identify the enemy by it.
  _npcID = Random::NewId();
  _mainHealthManager.reset(GetComponent<NPCHealthManager>());
  _npcCollider.reset(GetComponent<NPCCollider>());
  _agent.reset(GetComponent<NavAgent>());
  _animator.reset(GetComponent<Animator>());
  if (GameObject* p = world().FindWithTag(Constants::Tags::Player)) _playerTarget.reset(p->transformPtr());
  // Has to follow the tag search above, or the collider would receive an empty player.
  if (NPCCollider* c = _npcCollider.get()) c->_player = _playerTarget;
  if (GameObject* w = _weapon.get()) w->SetActive(false);
}

void NPCController::OnEnable() {
  subs_.Add<&NPCController::TowerTransitionAction>(EventManager::OnTowerTransitionAction, this);
  subs_.Add<&NPCController::LevelRestartAction>(EventManager::OnLevelRestartAction, this);
}

void NPCController::OnDisable() { subs_.Clear(); }

void NPCController::Start() {
  if (!_player) _player = _playerTarget;
  if (NPCHealthManager* h = _mainHealthManager.get()) {
    // Handed over here and not in Awake, because the spawner fills _npcDataSO after the object has
    // been created.
    h->_npcID = _npcID;
    h->_npcData = _npcDataSO;
  }
  if (NavAgent* a = _agent.get()) {
    if (_npcDataSO) a->speed = _npcDataSO->walkSpeed;
    a->SetDestination(TowerPoint());
  }
  SetBool("Walk", true);
  _canChasePlayerStatue = false;
  StartSequence(ChaseAllowedLater());
}

// Holds the chase back for the first 0.1 s, during which Update stops before its distance test and
// the enemy keeps walking to the tower.
Sequence NPCController::ChaseAllowedLater() {
  co_await Wait(0.1);
  _canChasePlayerStatue = true;
}

Vec3 NPCController::TowerPoint() const {
  // Without a tower the enemy's own position is the destination, so it stays where it is.
  return _targetTower ? _targetTower->position() : transform()->position();
}

void NPCController::SetBool(const char* name, bool on) {
  if (Animator* a = _animator.get()) a->SetBool(name, on);
}

void NPCController::Update() {
  Animator* anim = _animator.get();
  NavAgent* agent = _agent.get();
  Transform* player = _player.get();

  // Give-up: a player who got 10 away from a fight is left alone.
  if (anim && anim->GetBool("AttackPlayer") && !_isDead && player &&
      glm::distance(transform()->position(), player->position()) >= kGiveUpDistance) {
    if (agent) {
      // The path to the player is dropped before the tower is set as the new goal.
      agent->ResetPath();
      agent->SetDestination(TowerPoint());
    }
    _playerInteract = false;
    if (agent) agent->SetStopped(false);
    if (GameObject* w = _weapon.get()) w->SetActive(false);
    SetBool("AttackPlayer", false);
    SetBool("Walk", true);
    _npcStatueType = NPCStatueType::patrol;
  }
  if (_isDead || !player) return;

  _distanceToPlayer = glm::distance(transform()->position(), player->position());
  if (!_canChasePlayerStatue) return;
  // A player 15 away is chased outside the safe zone but ignored inside it. At exactly the radius
  // neither branch below runs, so the previous destination and state stay.
  const float radius = _mainDataSO && _mainDataSO->isPlayerInsideSafeZone ? kSafeChaseRadius : kChaseRadius;
  if (_distanceToPlayer < radius) {
    // Set again in each frame because the player moves.
    if (agent) agent->SetDestination(player->position());
    FaceTowards(player->position(), Time::deltaTime);
    _npcStatueType = NPCStatueType::chase;
  } else if (_distanceToPlayer > radius) {
    if (agent) agent->SetDestination(TowerPoint());
    _npcStatueType = NPCStatueType::patrol;
  }
}

void NPCController::FaceTowards(const Vec3& point, float dt) {
  Vec3 to = point - transform()->position();
  to.y = 0;
  if (glm::length(to) < 1e-4f) return;
  Quat look = LookRotation(glm::normalize(to), kUp);
  // Covers a share of the remaining angle: a RotateSpeed of 5 and a 0.02 s frame give 0.1. The
  // clamp keeps a long frame from overshooting.
  Quat q = glm::slerp(transform()->rotation(), look, std::clamp(RotateSpeed * dt, 0.0f, 1.0f));
  // Only the yaw is taken.
  Vec3 fwd = q * Vec3(0, 0, 1);
  fwd.y = 0;
  if (glm::length(fwd) > 1e-4f) transform()->SetRotation(LookRotation(glm::normalize(fwd), kUp));
}

// ------------------------------------------------------------------ the player

void NPCController::NPCTakeDamage(float takeHitValue) {
  if (NPCHealthManager* h = _mainHealthManager.get()) h->NPCTakeDamageFromPlayerAction(takeHitValue, _playerTarget.get());
}

void NPCController::InteractPlayer(Transform* /*player*/) {
  if (_cantTirrger) {
    SetBool("AttackPlayer", false);
    return;
  }
  // Makes repeated calls harmless: an enemy already fighting does not restart its attack, and a
  // dead one does not begin.
  if (_isDead || _playerInteract) return;
  _playerInteract = true;
  if (GameObject* w = _weapon.get()) w->SetActive(true);
  SetBool("Walk", false);
  SetBool("AttackPlayer", true);
  _npcStatueType = NPCStatueType::attack;
  // The agent is stopped but keeps its destination, so ExitPlayer can let it walk on by lifting
  // the stop.
  if (NavAgent* a = _agent.get()) a->SetStopped(true);
}

void NPCController::ExitPlayer(Transform* /*player*/) {
  // Undoes an engagement that is still open. If Update has already given up the fight,
  // _playerInteract is false and nothing is changed twice.
  if (_isDead || !_playerInteract) return;
  _playerInteract = false;
  if (NavAgent* a = _agent.get()) a->SetStopped(false);
  if (GameObject* w = _weapon.get()) w->SetActive(false);
  SetBool("Walk", true);
  SetBool("AttackPlayer", false);
  _npcStatueType = NPCStatueType::chase;
}

void NPCController::AttackAction() {
  if (_cantTirrger) {
    SetBool("AttackPlayer", false);
    if (NavAgent* a = _agent.get()) a->SetDestination(TowerPoint());
    return;
  }
  // A dead enemy's last frames deal nothing.
  if (_isDead) return;
  // The player's component is found by its interface, not by its class. The loop ends at the first
  // match, so one swing hurts the player once even if several components implement it.
  if (Transform* p = _playerTarget.get())
    for (auto& c : p->gameObject()->components())
      if (auto* actions = dynamic_cast<IPlayerActions*>(c.get())) {
        actions->NPCHitDamage(this, _npcDataSO ? _npcDataSO->damageValue : 0);
        EventManager::SoundPlayAction(SoundType::stoneHit);
        break;
      }
  // Chosen after the hit, so the random number affects the animation that follows.
  if (Animator* a = _animator.get()) a->SetInteger("AnimationID", Random::Global().Range(0, 2));
}

void NPCController::FootStep() {
  if (_isDead || !_playerTarget) return;
  if (glm::distance(transform()->position(), _playerTarget->position()) <= stepHearingDistance)
    EventManager::SoundPlayAction(SoundType::footStepGrass);
}

// ------------------------------------------------------------------ the tower

void NPCController::OnTriggerEnter(Collider& other) {
  // Dead already: a second collider of the tower met in the same step deals nothing more.
  if (_isDead || !other.CompareTag(Constants::Tags::Tower)) return;
  // The enemy leaves the list before it dies, so the tower stops treating it as a target. It
  // spends itself on this one hit.
  LeaveTheList();
  EventManager::TowerTakeTheDamageAction(targetTowerID, _npcDataSO ? _npcDataSO->damageValue : 0);
  SetBool("Attack", true);
  // Sets _isDead, which is what makes the check at the top reject the tower's next collider.
  DeadAnimPlay();
  EventManager::SoundPlayAction(SoundType::npcHitTower);
}

// ------------------------------------------------------------------ death

void NPCController::DeadAnimPlay() {
  if (deathPlayed_) return;
  deathPlayed_ = true;
  _isDead = true;
  if (NavAgent* a = _agent.get()) {
    // The agent is stopped and its path cleared while it is still enabled; switching it off comes
    // last.
    a->SetStopped(true);
    a->ResetPath();
    a->SetEnabled(false);
  }
  // Child colliders go too, so the body can no longer be touched or set off triggers while it lies
  // there.
  for (Collider* c : GetComponentsInChildren<Collider>(true)) c->SetEnabled(false);
  Vec3 e = ToEulerDegrees(transform()->rotation());
  // Turns the body by up to 20 degrees to either side.
  e.y += Random::Global().Range(-20.0f, 20.0f);
  Tweens::Rotate(transform(), e, 0.05f).SetLink(this);
  SetBool("Dead", true);
}

void NPCController::DeadAction() {
  if (sinking_) return;
  sinking_ = true;
  // A stored 0, also the default, means that this tutorial step has not been recorded yet. It
  // fires after 1 s, well before the body is destroyed.
  if (Prefs::GetInt(SaveKeys::Tutorial(TutorialType::woodShow), 0) == 0) StartSequence(TutorialLater());
  Transform* body = _body ? _body.get() : transform();
  ObjectRef<GameObject> self(gameObject());
  // The object goes after 0.7 + 1.5 = 2.2 s. The callback keeps an ObjectRef, since RemoveLater
  // may have destroyed the enemy in the meantime.
  Tweens::LocalMoveY(body, -1, 1.5f).SetDelay(0.7f).SetLink(this).OnComplete([self] {
    if (GameObject* g = self.get()) World::Current()->Destroy(g);
  });
}

Sequence NPCController::TutorialLater() {
  co_await Wait(1.0);
  EventManager::TutorialManagerActionAction(TutorialType::woodShow);
}

// Called on a tower hit and again from OnDestroy; the flag ensures that listeners hear of each
// enemy's removal once.
void NPCController::LeaveTheList() {
  if (removedFromList_) return;
  removedFromList_ = true;
  EventManager::RemoveFromListAction(_npcID);
}

void NPCController::RemoveLater() {
  // A transition and a restart may both arrive within the 0.2 s delay; the first one schedules the
  // removal.
  if (removing_) return;
  removing_ = true;
  world().Destroy(gameObject(), 0.2f);
}

// The id is ignored: a transition of any tower clears this enemy, whereas a restart below clears
// it for its own tower alone.
void NPCController::TowerTransitionAction(int /*towerID*/) { RemoveLater(); }

void NPCController::LevelRestartAction(int towerID, Transform* /*transform*/) {
  if (towerID == targetTowerID) RemoveLater();
}

void NPCController::OnDestroy() {
  // Whatever took it away, its tower must not keep aiming at it.
  LeaveTheList();
}

}  // namespace tw::game
