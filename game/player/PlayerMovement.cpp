/*
 * Walks the player by the shared input, turns it towards a resource node or an enemy, shows the
 * matching tool and puts the player back at a start point after a fall, restart or level end.
 * Events set the state and Update acts on it each frame, while methods registered in Reflect
 * deliver the digging hits and the blows. Digging hangs on target and _currentStoneType, a fight
 * on _currentINPCActions, and both share the shown tool in _currentOpenWeapon. Start has to run
 * first, since it finds the assets, the tool levels and the turning parts.
 */
#include "game/player/PlayerMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/content/Registry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/components/ParticleEffect.h"
#include "engine/tween/Tween.h"
#include "game/frame/EventManager.h"
#include "game/frame/GeneralUpgradeDataso.h"
#include "game/frame/InputData.h"
#include "game/frame/MainDataSO.h"
#include "game/frame/SOShare.h"
#include "game/frame/SaveKeys.h"
#include "game/frame/StoneData.h"
#include "game/frame/TowerDataSO.h"
#include "game/frame/WeaponDataSO.h"
#include "game/frame/WeaponUpgradeDataListSO.h"
#include "game/player/PlayerHealthManager.h"

namespace tw::game {

TW_REGISTER_COMPONENT(PlayerMovement);

namespace {
// Animator parameter names; they have to match the animator's own spelling, including the
// lower-case d of diggingSpeed.
constexpr const char* kWalk = "Walk";
constexpr const char* kWalkSpeed = "WalkSpeed";
constexpr const char* kRunning = "Running";
constexpr const char* kDiggingSpeed = "diggingSpeed";
constexpr const char* kDigging = "Digging";
constexpr const char* kAttack = "Attack";
constexpr const char* kAttackID = "AttackID";

// These types are refused in DiggingAction until CheckWeaponLevel passes.
bool NeedsStrongTool(StoneType t) {
  return t == StoneType::amatis || t == StoneType::azure || t == StoneType::oldtree;
}
bool UsesAxe(StoneType t) { return t == StoneType::wood || t == StoneType::oldtree; }

// Turns `current` towards `toward` on the ground plane by `t` (0..1) of the way; yaw only.
Quat YawTowards(const Quat& current, const Vec3& from, const Vec3& toward, float t) {
  Vec3 d = toward - from;
  d.y = 0;
  // With the goal straight above, below or at the same spot there is no ground direction to look
  // along, so the rotation stays.
  if (glm::dot(d, d) < 1e-10f) return current;
  Quat q = glm::slerp(current, LookRotation(d), std::clamp(t, 0.0f, 1.0f));
  Vec3 f = q * kForward;
  f.y = 0;
  // The blend can tilt the forward axis, so it is flattened again. If nothing is left after
  // flattening, the full turn is taken at once.
  if (glm::dot(f, f) < 1e-10f) return LookRotation(d);
  return LookRotation(f);
}
}  // namespace

// ------------------------------------------------------------------ lifecycle

void PlayerMovement::Awake() {
  // Taken before a CustomeViewAction can raise Speed; it is the value Speed returns to when the
  // player is no longer seen.
  startSpeed = Speed;
  TrPlayer.reset(transform());
  _controller.reset(GetComponent<CharacterMover>());
  _mainCol.reset(GetComponent<BoxCollider>());
  anim.reset(GetComponent<Animator>());
}

void PlayerMovement::OnEnable() {
  subs_.Add<&PlayerMovement::SetPlayerInput>(EventManager::onInputChange, this);
  subs_.Add<&PlayerMovement::PlayerMovementAction>(EventManager::OnPlayerMovementAction, this);
  subs_.Add<&PlayerMovement::PlayAction>(EventManager::OnPlayActionTriggered, this);
  subs_.Add<&PlayerMovement::LevelEndAction>(EventManager::OnLevelEndAction, this);
  subs_.Add<&PlayerMovement::CustomeViewAction>(CustomeViewActions::OnCustomeViewAction, this);
  subs_.Add<&PlayerMovement::DiggingAction>(EventManager::OnDiggingAction, this);
  subs_.Add<&PlayerMovement::WeaponDataSetAction>(EventManager::OnWeaponDataSetAction, this);
  subs_.Add<&PlayerMovement::WeaponUpgradeDataSetAction>(EventManager::OnWeaponUpgradeDataSetAction, this);
  subs_.Add<&PlayerMovement::LevelRestartAction>(EventManager::OnLevelRestartAction, this);
  subs_.Add<&PlayerMovement::SetThePlayerStartPosAction>(EventManager::OnSetThePlayerStartPosAction, this);
}

void PlayerMovement::OnDisable() { subs_.Clear(); }

void PlayerMovement::Start() {
  if (SOShare* so = SOShare::Find()) {
    inputData = so->mainInputSO;
    _mainDataSO = so->mainDataSO;
    _stoneDataSO = so->mainStoneData;
    _weaponDataSO = so->weaponDataSO;
  }
  _groundChecker.reset(transform());
  _enable = true;
  if (_mainCol) _mainCol->SetEnabled(true);
  // The fallback for StartPoint, kept only when no start transform was set.
  if (!_startPos) startPoint_ = transform()->position();

  // Tools: stored levels, every model put away, hit colliders off.
  for (WeaponList& w : weaponList) {
    int level = Prefs::GetInt(SaveKeys::WeaponLevel(w.weaponType, w.diggingObjectType), 0);
    if (level < 0) {
      tw::log::warn("player: stored tool level {} for {} {} is below 0; using 0", level, Name(w.weaponType),
                  Name(w.diggingObjectType));
      level = 0;
    }
    w.weaponLevel = level;
    for (auto& c : w.weaponCollider)
      if (Collider* col = c.get()) {
        // ShowWeapon grows a model from scale 0 to 1, so each starts inactive and at zero scale.
        col->gameObject()->SetActive(false);
        col->transform()->SetLocalScale(Vec3(0));
      }
    // The hit collider stays off until WeaponStatueAcitonOpen switches it on during a swing.
    if (!w.weaponCollider.empty() && w.weaponCollider[0]) w.weaponCollider[0]->SetEnabled(false);
  }

  // The turning pivot and the two body parts that turn with it.
  Transform* t = transform();
  // The order of the children matters: child 0 is the pivot, children 1 and 2 are the parts. They
  // are looked up once here because StartFacingTarget moves the parts under the pivot, which
  // shifts the child indices.
  if (t->childCount() > 0) _rotatePlayer.reset(t->GetChild(0));
  for (int i = 0; i < 2; ++i)
    if (t->childCount() > i + 1) myPlayer[i].reset(t->GetChild(i + 1));
}

void PlayerMovement::Update() {
  // While this is off the fall check below rests too, not just movement.
  if (!_enable) return;
  const float dt = Time::deltaTime;
  Transform* self = transform();

  // This turns the whole player, easing in: at dt 0.02 each frame covers 6 * 0.02 = 0.12 of the
  // angle still left. When the stick is used, SetForward further down overrides it in the same
  // frame.
  if (_diggingRotate && target)
    self->SetRotation(YawTowards(self->rotation(), self->position(), target->position(), 6 * dt));

  // In a fight only the pivot turns, so the player's own facing stays free for walking.
  if (_canRotateTheTarget && _rotatePlayer && testTarget) {
    Transform* pivot = _rotatePlayer.get();
    pivot->SetRotation(YawTowards(pivot->rotation(), pivot->position(), testTarget->position(), targetRotSpeed * dt));
  }

  if (canMove) {
    Transform* checker = _groundChecker ? _groundChecker.get() : self;
    _isGrounded = Physics::CheckSphere(checker->position(), GroundDistance, Ground, QueryTriggers::Ignore);
    // Without this the fall speed would keep building up while standing and be released at the
    // next ledge.
    if (_isGrounded && _velocity.y < 0) _velocity.y = 0;

    // Stick axes map to world axes: up (0, 1) walks along +X and right (1, 0) along -Z. The vector
    // is not normalised, so a half-pushed stick walks at half Speed.
    const Vec3 move(VerticalInput, 0, -HorizontalInput);
    CharacterMover* m = _controller.get();
    if (m && m->enabled()) m->Move(move * Speed * dt);
    if (glm::dot(move, move) > 0 && TrPlayer) TrPlayer->SetForward(move);

    _velocity.y += Gravity * dt;
    // Dividing instead of subtracting slows each axis without reversing it, as long as Drag is not
    // negative. For example speed 10 with drag 2 and dt 0.5 becomes 10 / (1 + 1) = 5.
    for (int c = 0; c < 3; ++c) _velocity[c] /= (1 + Drag[c] * dt);
    if (m && m->enabled()) m->Move(_velocity * dt);
  }

  // Fallen off the island: back to the start point.
  if (self->position().y < fallLimit) PlayerDeadAction();
}

void PlayerMovement::Reflect(Fields& f) {
  f("TrPlayer", TrPlayer)("Speed", Speed)("maxSpeed", maxSpeed)("startSpeed", startSpeed);
  f("walkAnimSpeed", walkAnimSpeed)("maxWalkAnimSpeed", maxWalkAnimSpeed)("Gravity", Gravity);
  f("GroundDistance", GroundDistance)("Ground", Ground)("Drag", Drag)("_velocity", _velocity);
  f("_isGrounded", _isGrounded)("_groundChecker", _groundChecker)("HorizontalInput", HorizontalInput);
  f("VerticalInput", VerticalInput)("canMove", canMove)("_enable", _enable)("_isMoving", _isMoving);
  f("fallLimit", fallLimit);
  f("_diggingRotate", _diggingRotate)("target", target)("_currentStoneID", _currentStoneID);
  f("_currentStoneType", _currentStoneType)("_diggingParticles", _diggingParticles);
  f("_walkSmokeTrail", _walkSmokeTrail)("_startPos", _startPos)("_isDead", _isDead)("weaponList", weaponList);
  f("_currentOpenWeapon", _currentOpenWeapon)("_weaponUpgradeDataListSO", _weaponUpgradeDataListSO);
  f("_mainTower", _mainTower)("_rotatePlayer", _rotatePlayer)("testTarget", testTarget);
  f("targetRotSpeed", targetRotSpeed)("_canRotateTheTarget", _canRotateTheTarget);

  // Callers reach these methods by the quoted names, so the odd spellings are part of the contract
  // with content.
  f.Method("DiggingAnimationCount", this, &PlayerMovement::DiggingAnimationCount);
  f.Method("WeaponStatueAcitonOpen", this, &PlayerMovement::WeaponStatueAcitonOpen);
  f.Method("WeaponStatueAcitonClose", this, &PlayerMovement::WeaponStatueAcitonClose);
  f.Method("AttackAction", this, &PlayerMovement::AttackAction);
  f.Method("CheckTargetStatue", this, &PlayerMovement::CheckTargetStatue);
  f.Method("CheckNPCStatue", this, &PlayerMovement::CheckNPCStatue);
  f.Method("ResetToAction", this, &PlayerMovement::ResetToAction);
  f.Method("FootStep", this, &PlayerMovement::FootStep);
  f.Method("PlayerAnimSet", this, &PlayerMovement::PlayerAnimSet);
  f.Method("AnimationSpeedSet", this, &PlayerMovement::AnimationSpeedSet);
  f.Method("PlayerDeadAction", this, &PlayerMovement::PlayerDeadAction);
}

void PlayerMovement::Validate(ContentIssues& issues) const {
  for (size_t i = 0; i < weaponList.size(); ++i)
    if (weaponList[i].weaponCollider.empty())
      issues.Error("PlayerMovement.weaponList[" + std::to_string(i) + "].weaponCollider",
                   "a tool needs at least one model (one collider per tool level)");
  // Written as a negated comparison so that a NaN radius is reported as well.
  if (!(GroundDistance > 0)) issues.Error("PlayerMovement.GroundDistance", "expected a radius above 0");
}

// ------------------------------------------------------------------ movement

void PlayerMovement::SendStartPos(Transform* startPos) {
  if (!startPos) return;
  _startPos.reset(startPos);
  transform()->SetRotation(Quat(1, 0, 0, 0));
  PlaceAt(startPos->position());
}

void PlayerMovement::AnimationSpeedSet(std::string type, float value) {
  if (anim) anim->SetFloat(type, value);
}

// Steps sound like the ground under the player: sand on the beaches, grass elsewhere.
void PlayerMovement::FootStep() {
  const bool sand = _mainDataSO && _mainDataSO->_isGrounSand;
  EventManager::SoundPlayAction(sand ? SoundType::footStepSand : SoundType::footStepGrass);
}

void PlayerMovement::PlayerAnimSet() {
  if (inputData) SetBool(kRunning, inputData->isChase);
}

void PlayerMovement::SetPlayerInput(bool isMoving) {
  const Vec2 in = inputData ? inputData->InputVector : Vec2(0);
  HorizontalInput = in.x;
  VerticalInput = in.y;
  // Each input report switches canMove back on. Code that wants to hold the player still therefore
  // also has to disable the mover, as PlayerMovementAction and RespawnSequence do.
  canMove = true;
  _isMoving = isMoving;
  // Looked up only with a target, so the empty name means there is no digging animation to pause
  // or resume.
  const std::string dig = target ? DigParameterFor(_currentStoneType) : std::string();
  if (isMoving) {
    const float x = in.x, y = in.y;
    if (x > 0 || (x < 0 && y > 0) || y < 0) SetBool(kWalk, true);
    // Walking off in mid-swing would otherwise leave the hit collider on, since the swing's
    // closing call may not come.
    if (_currentStoneID != 0) SetHitCollider(false);
    if (target) {
      if (!dig.empty()) SetBool(dig.c_str(), false);
      SetBool(kWalk, true);
    }
  } else {
    SetBool(kWalk, false);
    // Standing still beside a node resumes digging without a new DiggingAction.
    if (target && !dig.empty()) SetBool(dig.c_str(), true);
  }
}

void PlayerMovement::CustomeViewAction(bool viewStatue) {
  Speed = viewStatue ? maxSpeed : startSpeed;
  if (anim) anim->SetFloat(kWalkSpeed, viewStatue ? maxWalkAnimSpeed : walkAnimSpeed);
}

void PlayerMovement::PlayerMovementAction(bool statue) {
  canMove = statue;
  SetMover(statue);
}

void PlayerMovement::PlayAction() {
  _enable = true;
  if (_mainCol) _mainCol->SetEnabled(true);
}

void PlayerMovement::LevelEndAction(int state) {
  // State 1 freezes the player; state 2 moves him back to the start and LevelEndReturn lifts the
  // freeze.
  if (state == 1) _enable = false;
  if (state == 2) {
    StopSequence(levelEnd_);
    levelEnd_ = StartSequence(LevelEndReturn());
  }
}

Sequence PlayerMovement::LevelEndReturn() {
  // The mover stays off during the wait and the move, so no step is applied until the player
  // stands at the start point.
  SetMover(false);
  co_await Wait(0.5);
  PlaceAt(StartPoint());
  transform()->SetRotation(Quat(1, 0, 0, 0));
  SetMover(true);
  _enable = true;
}

// ------------------------------------------------------------------ digging

bool PlayerMovement::CheckWeaponLevel(StoneType stoneType) {
  WeaponType tool = UsesAxe(stoneType) ? WeaponType::axe : WeaponType::pickAxe;
  // A stored level of 1 is not enough; 2 is the lowest that passes.
  return Prefs::GetInt(SaveKeys::WeaponLevel(tool), 0) > 1;
}

// Returns a pointer into the upgrade asset, not a copy, so it is not to be freed. Null means some
// link in the chain is absent; callers then keep the animation speed and count one hit.
const WeaponDiggingData* PlayerMovement::DiggingDataFor(StoneType stoneType) {
  SOShare* so = SOShare::Find();
  if (!so || !so->generalUpgradeDataSO) return nullptr;
  const UpgradeDataClass* u =
      so->generalUpgradeDataSO->DataReturner(UsesAxe(stoneType) ? UpgradeType::axeUpgrade : UpgradeType::pickaxeUpgrade);
  const UpgradeValueData* row = u ? u->Current() : nullptr;
  return row ? &row->weaponDiggingData : nullptr;
}

std::string PlayerMovement::DigParameterFor(StoneType stoneType) const {
  if (!_stoneDataSO) return {};
  // The list is indexed by enum value less one: value 1 reads entry 0, and value 0 gives -1, which
  // returns an empty name. Entries have to follow the order of the enum.
  const int i = Num(stoneType) - 1;
  if (i < 0 || i >= static_cast<int>(_stoneDataSO->StoneDataLists.size())) return {};
  return _stoneDataSO->StoneDataLists[i].stoneDiggingAnimName;
}

void PlayerMovement::DiggingAction(bool statue, Transform* stonePos, int /*_hittodestroyCount*/, int stoneID,
                                   StoneType stoneType) {
  // A node's zone keeps reporting the player; while he is dead or respawning he takes no target.
  if (statue && _isDead) return;
  if (NeedsStrongTool(stoneType) && !CheckWeaponLevel(stoneType)) {
    EventManager::CantDiggingUIAction(stoneType);
    return;
  }
  // Id and type are stored before the calls below, because ShowWeapon and SetHitCollider choose
  // their tool from _currentStoneType.
  _currentStoneID = stoneID;
  _currentStoneType = stoneType;
  target.reset(stonePos);
  if (const WeaponDiggingData* d = DiggingDataFor(stoneType); d && anim) anim->SetFloat(kDiggingSpeed, d->animationSpeed);
  ShowWeapon(statue, stoneType);
  _diggingRotate = statue;
  if (std::string dig = DigParameterFor(stoneType); !dig.empty()) SetBool(dig.c_str(), statue);
  // The target goes last, after the tool and the animation have been switched off for it.
  if (!statue) {
    target.reset();
    SetHitCollider(false);
  }
}

void PlayerMovement::ShowWeapon(bool statue, StoneType type) {
  // Repeated reports from a zone end here, so the grow tween is not restarted; a tool already out
  // also stays until it is put away.
  if (statue && _currentOpenWeapon) return;
  // Apart from npc, the passed type is not used to pick the tool; the current stone type is.
  const StoneType want = type == StoneType::npc ? StoneType::npc : _currentStoneType;
  const WeaponList* entry = nullptr;
  for (const WeaponList& w : weaponList)
    if (w.diggingObjectType == want) {
      entry = &w;
      break;
    }
  GameObject* model = nullptr;
  if (entry && !entry->weaponCollider.empty()) {
    const int last = static_cast<int>(entry->weaponCollider.size()) - 1;
    // The level picks the model, held to the models there are: with three models, level 5 shows
    // index 2.
    const int i = std::clamp(entry->weaponLevel, 0, last);
    if (Collider* c = entry->weaponCollider[i].get()) model = c->gameObject();
  }
  auto hide = [](GameObject* g) {
    Tweens::Kill(g->transformPtr());
    // The tween outlives this call, so it holds an ObjectRef and checks it, in case the model is
    // destroyed within the 0.4 s.
    ObjectRef<GameObject> ref(g);
    Tweens::Scale(g->transformPtr(), 0.0f, 0.4f).OnComplete([ref] {
      if (GameObject* o = ref.get()) o->SetActive(false);
    });
  };
  if (statue) {
    if (!model) return;
    _currentOpenWeapon.reset(model);
    model->SetActive(true);
    // Stops a shrink still running on this model before it grows, so two tweens do not pull at one
    // scale.
    Tweens::Kill(model->transformPtr());
    Tweens::Scale(model->transformPtr(), 1.0f, 0.4f);
    return;
  }
  // A remembered model of another tool is put away too, so no tool is left in the hand.
  GameObject* open = _currentOpenWeapon.get();
  // Forgotten at once rather than when the shrink ends, so the next tool can be shown straight
  // away.
  _currentOpenWeapon.reset();
  if (model) hide(model);
  if (open && open != model && open->activeSelf()) hide(open);
}

Collider* PlayerMovement::HitCollider() const {
  // The order of weaponList matters: entry 1 serves stone, entry 0 every other type.
  const size_t i = _currentStoneType == StoneType::stone ? 1 : 0;
  if (i >= weaponList.size() || weaponList[i].weaponCollider.empty()) return nullptr;
  return weaponList[i].weaponCollider[0].get();
}

void PlayerMovement::SetHitCollider(bool on) {
  if (Collider* c = HitCollider()) c->SetEnabled(on);
}

void PlayerMovement::WeaponStatueAcitonOpen() { SetHitCollider(true); }
void PlayerMovement::WeaponStatueAcitonClose() { SetHitCollider(false); }

void PlayerMovement::DiggingAnimationCount() {
  // A swing already under way can still arrive after the node was released or the player died; it
  // must not count as a hit.
  if (!target || _isDead) return;
  for (auto& p : _diggingParticles)
    if (p) p->Play();
  // The remembered tool may have been deactivated by a shrink that finished, so it is brought back
  // for the hit.
  if (GameObject* w = _currentOpenWeapon.get(); w && !w->activeSelf()) {
    w->SetActive(true);
    Tweens::Kill(w->transformPtr());
    Tweens::Scale(w->transformPtr(), 1.0f, 0.4f);
  }
  const WeaponDiggingData* d = DiggingDataFor(_currentStoneType);
  // One call is one hit on the node with the stored id. Its damage comes from the upgrade row, or
  // is 1 without one.
  EventManager::DestroyStoneAction(_currentStoneID, d ? d->destroyCount : 1, ControllerType::player);
}

void PlayerMovement::ResetToAction() { EventManager::ResetStatueAction(); }

// The type is ignored, since the delayed pass refreshes the level of every tool.
void PlayerMovement::WeaponDataSetAction(WeaponType) { StartSequence(ApplyToolLevelsLater()); }

Sequence PlayerMovement::ApplyToolLevelsLater() {
  co_await Wait(0.2);
  if (!_weaponDataSO) co_return;
  for (WeaponList& w : weaponList)
    for (const WeaponDataList& d : _weaponDataSO->weaponDataList)
      if (d.weaponType == w.weaponType) {
        // The first row of the same weapon type wins, and negative levels are raised to 0 as in
        // Start. Tools without a row keep their level.
        w.weaponLevel = std::max(0, d.level);
        break;
      }
}

void PlayerMovement::WeaponUpgradeDataSetAction(WeaponType weaponType) {
  // Several entries can share one weapon type, for different digging objects. Each goes up by one
  // and is saved under its own key, the one Start reads.
  for (WeaponList& w : weaponList)
    if (w.weaponType == weaponType) {
      ++w.weaponLevel;
      Prefs::SetInt(SaveKeys::WeaponLevel(w.weaponType, w.diggingObjectType), w.weaponLevel);
    }
}

// ------------------------------------------------------------------ fighting

void PlayerMovement::PlayerInteractNPC(NPCController* npc, INPCActions* InpcActions) {
  if (_isDead) {
    SetBool(kAttack, false);
    TurnBackToNormal();
    ShowWeapon(false, StoneType::npc);
    return;
  }
  // One enemy at a time: while a target is held, or the player walks, further offers are dropped.
  if (_isMoving || _currentINPCActions || !InpcActions) return;
  _currentNPCTarget = npc;
  _currentINPCActions = InpcActions;
  // The raw INPCActions pointer cannot tell that its enemy was destroyed, so the same object is
  // also held as a component reference. targetIsComponent_ records that this worked; later an
  // empty reference then means destroyed, not that the enemy was no component.
  targetLife_.reset(dynamic_cast<Component*>(InpcActions));
  targetIsComponent_ = targetLife_.get() != nullptr;
  SetBool(kAttack, true);
  ShowWeapon(true, StoneType::npc);
  StartFacingTarget(targetLife_ ? targetLife_->transform() : nullptr);
}

void PlayerMovement::PlayerExitNPC(NPCController* npc, INPCActions* /*InpcActions*/) {
  ShowWeapon(false, StoneType::npc);
  // Another enemy leaving does not end the current fight.
  if (_currentINPCActions && npc == _currentNPCTarget) {
    ClearFightTarget();
    SetBool(kAttack, false);
    TurnBackToNormal();
  }
}

void PlayerMovement::NPCHitDamage(NPCController* hitTarget, float hitValue) {
  if (auto* health = GetComponent<PlayerHealthManager>()) health->TakeDamage(hitTarget, hitValue);
}

void PlayerMovement::TargetNPCDead(NPCController* hitTarget) {
  // The report counts only once the target is gone or its health manager says it is dead.
  if (!_currentINPCActions || hitTarget != _currentNPCTarget || !FightTargetGoneOrDead()) return;
  ClearFightTarget();
  SetBool(kAttack, false);
  ShowWeapon(false, StoneType::npc);
  TurnBackToNormal();
}

bool PlayerMovement::FightTargetGoneOrDead() const {
  if (!_currentINPCActions) return true;
  // A target that is no component offers nothing to check, so it counts as alive until it leaves.
  if (!targetIsComponent_) return false;
  Component* c = targetLife_.get();
  if (!c) return true;
  if (Component* health = c->gameObject()->GetComponentByTypeName("NPCHealthManager")) {
    // Read through the field table by name, so this code needs no enemy header. An absent or
    // non-boolean field counts as alive.
    Json dead;
    if (ReadField(*health, "_isDead", dead) && dead.is_boolean()) return dead.get<bool>();
  }
  return false;
}

void PlayerMovement::DropFightTargetIfGone() {
  // PlayerExitNPC only compares these pointers and calls nothing through them, which matters
  // because the enemy may already be destroyed.
  if (_currentINPCActions && FightTargetGoneOrDead()) PlayerExitNPC(_currentNPCTarget, _currentINPCActions);
}

void PlayerMovement::ClearFightTarget() {
  _currentNPCTarget = nullptr;
  _currentINPCActions = nullptr;
  targetLife_.reset();
  targetIsComponent_ = false;
}

void PlayerMovement::AttackAction() {
  // Has to come first, as the blow below calls straight through _currentINPCActions.
  DropFightTargetIfGone();
  if (_isDead || !_currentINPCActions) {
    SetBool(kAttack, false);
    TurnBackToNormal();
    ShowWeapon(false, StoneType::npc);
    return;
  }
  if (anim) anim->SetInteger(kAttackID, Random::Global().Range(0, 2));
  // The tower's current state sets the blow, for example 10 * 1.5 = 15; without one the main
  // data's value is used, and without either the blow is 0.
  float damage = 0;
  if (const TowerStates* s = _mainTower ? _mainTower->CurrentState() : nullptr)
    damage = s->npcStats.npcDamageValue * 1.5f;
  else if (_mainDataSO)
    damage = _mainDataSO->playerDamageValue;
  _currentINPCActions->NPCTakeDamage(damage);
}

void PlayerMovement::CheckTargetStatue() {
  if (_currentINPCActions) {
    ShowWeapon(true, StoneType::npc);
  } else {
    SetBool(kAttack, false);
    TurnBackToNormal();
  }
}

void PlayerMovement::CheckNPCStatue() { DropFightTargetIfGone(); }

void PlayerMovement::StartFacingTarget(Transform* t) {
  // The parts are moved under the pivot so that they turn with it; parts already there are
  // skipped.
  if (Transform* pivot = _rotatePlayer.get())
    for (auto& part : myPlayer)
      if (part && part->parent() != pivot) part->SetParent(pivot, true);
  testTarget.reset(t);
  // The turn starts soft and then locks on. At 60 frames per second speed 10 covers about 0.17 of
  // the remaining angle per frame, while 500 gives about 8.3, which YawTowards clamps to 1, so the
  // pivot then faces the target outright.
  targetRotSpeed = 10;
  _canRotateTheTarget = true;
  // A pending return from the last fight would otherwise swing the pivot back to rest during this
  // one.
  StopSequence(pivotBack_);
  StopSequence(fastTurn_);
  fastTurn_ = StartSequence(FastTurnLater());
}

Sequence PlayerMovement::FastTurnLater() {
  co_await Wait(0.2);
  if (_canRotateTheTarget) targetRotSpeed = 500;
}

void PlayerMovement::TurnBackToNormal() {
  // Tracking stops before the return starts, or Update would turn the pivot against the tween.
  // Calling this with no fight on is allowed and just repeats the return.
  _canRotateTheTarget = false;
  targetRotSpeed = 10;
  testTarget.reset();
  StopSequence(fastTurn_);
  StopSequence(pivotBack_);
  pivotBack_ = StartSequence(PivotBackLater());
}

Sequence PlayerMovement::PivotBackLater() {
  co_await Wait(0.1);
  if (Transform* pivot = _rotatePlayer.get()) Tweens::LocalRotate(pivot, Vec3(0), 0.2f);
}

// ------------------------------------------------------------------ respawn

Vec3 PlayerMovement::StartPoint() const { return _startPos ? _startPos->position() : startPoint_; }

void PlayerMovement::SetMover(bool on) {
  if (_controller) _controller->SetEnabled(on);
}

void PlayerMovement::PlaceAt(const Vec3& worldPos) { transform()->SetPosition(worldPos); }

void PlayerMovement::StopDigging() {
  // Goes out as an event with stone id 0, which no longer names the node being dug.
  if (target) EventManager::DiggingAction(false, transform(), 0, 0, _currentStoneType);
}

void PlayerMovement::Respawn(Vec3 position) {
  // A newer restart replaces one still running; both end at a start point.
  StopSequence(respawn_);
  // The stopped sequence may have left _isDead set and the mover off. The new one runs every step
  // from the beginning and restores both at its end.
  respawn_ = StartSequence(RespawnSequence(position));
}

Sequence PlayerMovement::RespawnSequence(Vec3 position) {
  // Set before the first wait, so no zone can hand the player a new target and no enemy can start
  // a fight meanwhile.
  _isDead = true;
  if (_walkSmokeTrail) _walkSmokeTrail->gameObject()->SetActive(false);
  co_await Wait(0.15);
  StopDigging();
  SetBool(kWalk, false);
  SetBool(kDigging, false);
  ShowWeapon(false, StoneType::npc);
  ClearFightTarget();
  SetBool(kAttack, false);
  TurnBackToNormal();
  canMove = false;
  // Keeps the player in place for the 0.5 s even if an input report sets canMove again.
  SetMover(false);
  co_await Wait(0.5);
  _isDead = false;
  if (_walkSmokeTrail) _walkSmokeTrail->gameObject()->SetActive(true);
  transform()->SetRotation(Quat(1, 0, 0, 0));
  PlaceAt(position);
  // Speed gathered before the respawn would otherwise carry on at the new place.
  _velocity = Vec3(0);
  SetMover(true);
  canMove = true;
}

void PlayerMovement::LevelRestartAction(int towerID, Transform* t) {
  // A restart without a place (or the player's own death) goes to the stored start point.
  Respawn(towerID == 999 || !t ? StartPoint() : t->position());
}

void PlayerMovement::SetThePlayerStartPosAction(Transform* startPos) {
  if (!startPos) return;
  _startPos.reset(startPos);
  // Storing the start point also moves the player there at once, through the full respawn.
  Respawn(startPos->position());
}

void PlayerMovement::TowerAreaChange(Transform* startPos) { SetThePlayerStartPosAction(startPos); }

// Unlike Respawn this acts at once, without waits or _isDead. Update calls it on every frame below
// fallLimit, so the start point has to lie above that height or the player is reset again and
// again.
void PlayerMovement::PlayerDeadAction() {
  StopDigging();
  EventManager::VibrationPlayAction();
  SetBool(kWalk, false);
  SetBool(kDigging, false);
  SetMover(false);
  transform()->SetRotation(Quat(1, 0, 0, 0));
  PlaceAt(StartPoint());
  // Clears the speed of the fall, which would otherwise push the player down from the start point.
  _velocity = Vec3(0);
  SetMover(true);
  canMove = true;
}

void PlayerMovement::SetBool(const char* name, bool v) {
  if (anim) anim->SetBool(name, v);
}

}  // namespace tw::game
