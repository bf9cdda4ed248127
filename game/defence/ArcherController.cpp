/*
 * Picks a target, turns to it and fires ballistic arrows on behalf of one tower archer. Update
 * runs the target search and the turn in each frame, but the shot itself comes from outside
 * through ShootTheTarget, so the "Attack" animator flag is what links choosing an enemy to
 * shooting it. Archers share the enemy list: a record's isMarked flag reserves its enemy for the
 * archer that took it. The arrow stock lives in the tower's data; when Update sees it empty it
 * raises _waitForTheArrow, and the ArrowWait sequence lowers the flag once there are arrows again.
 */
#include "game/defence/ArcherController.h"

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/content/Content.h"
#include "engine/content/Registry.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/prefs/Prefs.h"
#include "engine/time/Time.h"
#include "game/defence/Arrow.h"
#include "game/defence/NPCController.h"
#include "game/defence/NPCHealthManager.h"
#include "game/defence/TowerController.h"
#include "game/frame/ArcherDataSO.h"
#include "game/frame/EnemyListSO.h"
#include "game/frame/EventManager.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/TowerDataSO.h"

namespace tw::game {

TW_REGISTER_COMPONENT(ArcherController);

namespace {
constexpr const char* kAttack = "Attack";
}

void ArcherController::Reflect(Fields& f) {
  f("_enemyListSO", _enemyListSO)("_archerDataSO", _archerDataSO)("_shootPoint", _shootPoint)("_mainAnim", _mainAnim);
  f("_mainTower", _mainTower)("_currentTarget", _currentTarget)("_waitForTheArrow", _waitForTheArrow)("_range", _range);
  // These strings are the names under which the methods can be called from content, so renaming
  // one here also means changing the animation events that use it.
  f.Method("ShootTheTarget", this, &ArcherController::ShootTheTarget);
  f.Method("CheckTargetStatue", this, &ArcherController::CheckTargetStatue);
}

// The archer has to sit on or below an object with a TowerController. Without one TowerArrows
// reports 0, and the archer waits for arrows instead of shooting.
void ArcherController::Awake() {
  _mainAnim = GetComponent<Animator>();
  _mainTower = GetComponentInParent<TowerController>();
}

void ArcherController::OnEnable() {
  subs_.Add<&ArcherController::TowerZoneTriggeredAction>(EventManager::OnTowerZoneTriggeredAction, this);
  subs_.Add<&ArcherController::RemoveFromListAction>(EventManager::OnRemoveFromListAction, this);
  // Sequences stop with the archer; on duty again, it polls for arrows again.
  StartSequence(ArrowWait());
}

void ArcherController::OnDisable() {
  subs_.Clear();
  // Off duty: the enemy it had taken is free for the others again.
  if (ListNPC* r = TargetRecord()) r->isMarked = false;
  _currentTarget.reset();
  SetAttack(false);
  _waitForTheArrow = false;
}

void ArcherController::Start() {
  if (_archerDataSO) _range = _archerDataSO->range;
}

void ArcherController::TowerZoneTriggeredAction(int) {}
void ArcherController::RemoveFromListAction(int) {}

// A missing tower or missing tower data counts as an empty stock. ShootTheTarget relies on this:
// once the result is above 0, both pointers are known to exist.
int ArcherController::TowerArrows() const {
  TowerController* t = _mainTower.get();
  return t && t->_mainTowerDataSO ? t->_mainTowerDataSO->mainTowerCurrentArrowCount : 0;
}

// Gives 0 when the enemy or its health manager is gone, so callers treat such a target like a dead
// one.
float ArcherController::TargetHealth() const {
  NPCController* npc = _currentTarget.get();
  NPCHealthManager* h = npc ? npc->_mainHealthManager.get() : nullptr;
  return h ? h->_currentHelth : 0;
}

// Looks the record up by the enemy's id at each call instead of keeping a pointer into the list.
// The result can be null, so callers must check it.
ListNPC* ArcherController::TargetRecord() const {
  NPCController* npc = _currentTarget.get();
  return npc && _enemyListSO ? _enemyListSO->ReturnDesiereNPC(npc->_npcID) : nullptr;
}

void ArcherController::SetAttack(bool on) {
  if (Animator* a = _mainAnim.get()) a->SetBool(kAttack, on);
}

void ArcherController::DropTarget() {
  SetAttack(false);
  _currentTarget.reset();
}

void ArcherController::Update() {
  TargetUpdate();
  TurnToTarget(Time::deltaTime);
  // Raised once when the stock runs out; ArrowWait is the one that lowers it during duty.
  if (TowerArrows() <= 0 && !_waitForTheArrow) _waitForTheArrow = true;
}

void ArcherController::TargetUpdate() {
  if (!_enemyListSO || _enemyListSO->enemyClassList.empty()) return;
  Vec3 me = transform()->position();
  ListNPC* best = nullptr;
  // Starting at infinity lets the first unmarked, living enemy win the first comparison. The
  // strict test below keeps the earlier record when two are equally far.
  float bestDistance = std::numeric_limits<float>::infinity();
  for (ListNPC& r : _enemyListSO->enemyClassList) {
    if (r.isMarked) continue;
    NPCController* npc = r.npController.get();
    if (!npc) continue;  // destroyed: no target
    float d = Distance(me, npc->transform()->position());
    if (d < bestDistance) {
      bestDistance = d;
      best = &r;
    }
  }
  if (!best) return;
  // Read from the data on each call, so a changed range takes effect at once; the _range copy made
  // in Start is not used here.
  float range = _archerDataSO ? _archerDataSO->range : 0;
  // A target is held until it is dropped elsewhere, even if another enemy comes closer meanwhile.
  if (_currentTarget) return;
  if (bestDistance <= range) {
    _currentTarget = best->npController;
    SetAttack(true);
    best->isMarked = true;
  } else {
    SetAttack(false);
  }
}

void ArcherController::TurnToTarget(float dt) {
  NPCController* npc = _currentTarget.get();
  if (!npc) return;
  Vec3 along = npc->transform()->position() - transform()->position();
  if (glm::length(along) < 1e-6f) return;
  Quat want = LookRotation(glm::normalize(along), kUp);
  // Turns by a share of the remaining angle: a 0.02 s frame covers 0.2 of it, and a frame of 0.1 s
  // or longer covers it all. The cap at 1 prevents turning past the enemy.
  Quat q = glm::slerp(transform()->rotation(), want, std::min(dt * 10.0f, 1.0f));
  Vec3 fwd = q * kForward;
  // The height is removed so that the archer stays upright when the enemy stands far below. The
  // length checks keep a zero vector out of normalize.
  fwd.y = 0;
  if (glm::length(fwd) < 1e-6f) return;
  transform()->SetRotation(LookRotation(glm::normalize(fwd), kUp));
}

// With a range of 10 the longer flight starts at distance 8. The result is at least 0.2, which
// matters because BallisticVelocity divides by it.
float ArcherController::FlightTime(float distance, float range, Random& rng) {
  return distance >= range - 2 ? rng.Range(0.3f, 0.4f) : rng.Range(0.2f, 0.3f);
}

Vec3 ArcherController::BallisticVelocity(const Vec3& aim, const Vec3& origin, float t, const Vec3& gravity) {
  Vec3 delta(aim.x - origin.x, 0, aim.z - origin.z);
  float h = glm::length(delta);
  Vec3 v(0);
  // Horizontal speed is constant, as gravity acts on y alone. For an aim 6 away and 3 lower with t
  // = 0.3 and gravity 9.81, it is 6 / 0.3 = 20, and the vertical part is -10 + 0.5 * 9.81 * 0.3,
  // about -8.53. A target straight above or below skips the division by h and gets a vertical
  // shot.
  if (h > 0.00001f) v = (delta / h) * (h / t);
  v.y = (aim.y - origin.y) / t + 0.5f * std::abs(gravity.y) * t;
  return v;
}

void ArcherController::ShootTheTarget() {
  if (TowerArrows() <= 0) {
    SetAttack(false);
    return;
  }
  NPCController* npc = _currentTarget.get();
  if (!npc) {
    _currentTarget.reset();
    return;
  }
  // Checked before the sound and the arrow, so an enemy that is already dead costs nothing from
  // the stock.
  if (TargetHealth() <= 0) {
    DropTarget();
    return;
  }
  EventManager::SoundPlayAction(SoundType::archerShoot);

  Transform* shootPoint = _shootPoint ? _shootPoint.get() : transform();
  Vec3 origin = shootPoint->position();
  if (_archerDataSO && _archerDataSO->arrow) {
    GameObject* g = Instantiate(_archerDataSO->arrow, origin, Quat(1, 0, 0, 0));
    if (Arrow* arrow = g->GetComponent<Arrow>()) {
      arrow->damageValue = _archerDataSO->damage;
      arrow->targetID = npc->_npcID;
    }
    // Aims 1 above the enemy's origin instead of at its base.
    Vec3 aim = npc->transform()->position() + Vec3(0, 1, 0);
    float d = Distance(transform()->position(), npc->transform()->position());
    float t = FlightTime(d, _archerDataSO->range, Random::Global());
    PhysicsWorld* pw = world().GetSystem<PhysicsWorld>();
    Vec3 gravity = pw ? pw->gravity : Vec3(0, -9.81f, 0);
    if (RigidBody* body = g->GetComponent<RigidBody>()) body->velocity = BallisticVelocity(aim, origin, t, gravity);
    Vec3 look = npc->transform()->position() - origin;
    if (glm::length(look) > 1e-6f) g->transform().SetRotation(LookRotation(glm::normalize(look), kUp));
  }

  // Used without null checks because the stock test at the top passes only when the tower and its
  // data exist.
  TowerDataSO* d = _mainTower->_mainTowerDataSO;
  d->mainTowerCurrentArrowCount -= 1;
  Prefs::SetInt(SaveKeys::TowerArrowCount(d->towerID), d->mainTowerCurrentArrowCount);
  EventManager::ShootArrowAction(d->towerID);
  // TargetUpdate returns early on an empty list without touching the animator, so the attack has
  // to be switched off here.
  if (!_enemyListSO || _enemyListSO->enemyClassList.empty()) DropTarget();
}

void ArcherController::CheckTargetStatue() {
  if (!_currentTarget) {
    _currentTarget.reset();
    return;
  }
  if (TargetHealth() <= 0) DropTarget();
}

void ArcherController::AttackSpeedSet(const std::string& type, float value) {
  if (Animator* a = _mainAnim.get()) a->SetFloat(type, value);
}

Sequence ArcherController::ArrowWait() {
  for (;;) {
    co_await Wait(0.05);
    if (!_waitForTheArrow) {
      co_await WaitUntil([this] { return _waitForTheArrow; });
      continue;
    }
    // Still empty: the loop starts over and looks again after another 0.05 s.
    if (TowerArrows() <= 0) continue;
    co_await Wait(0.1);
    // A target is sought and faced before the attack flag goes up, so the animation resumes with
    // the archer already turning.
    TargetUpdate();
    TurnToTarget(Time::deltaTime);
    SetAttack(true);
    _waitForTheArrow = false;
  }
}

}  // namespace tw::game
