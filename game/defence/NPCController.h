#pragma once
// An enemy's movement and mood: it walks the navigation mesh to its tower, turns on the player who
// comes near, fights him, strikes the tower and dies there. Spawners fill the four public fields
// (`_npcDataSO`, `targetTowerID`, `_targetTower`, `_player`) right after creating it.
//
// However it goes (killed, struck the tower, swept away by a restart or a transition, its scene
// unloaded), a destroyed enemy leaves its tower's list.
#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/player/IPlayerActions.h"

namespace tw {
class NavAgent;
class Animator;
class Collider;
}  // namespace tw

namespace tw::game {

class NPCData;
class MainDataSO;
class NPCHealthManager;
class NPCCollider;

class NPCController : public Behaviour, public INPCActions {
  TW_COMPONENT(NPCController)
 public:
  int _npcID = 0;
  NPCData* _npcDataSO = nullptr;
  int targetTowerID = 0;
  ObjectRef<Transform> _targetTower;
  ObjectRef<Transform> _player;
  MainDataSO* _mainDataSO = nullptr;
  ObjectRef<GameObject> _weapon;
  float RotateSpeed = 20;
  NPCStatueType _npcStatueType = NPCStatueType::patrol;
  bool _towerZone = false;
  bool _isDead = false;
  bool _playerInteract = false;
  float _distanceToPlayer = 0;
  bool _canChasePlayerStatue = false;
  bool _cantTirrger = false;
  ObjectRef<NPCHealthManager> _mainHealthManager;
  ObjectRef<NPCCollider> _npcCollider;
  ObjectRef<NavAgent> _agent;
  ObjectRef<Animator> _animator;
  ObjectRef<Transform> _playerTarget;
  // The sinking body (the model under the enemy's object); the object itself when none is named.
  ObjectRef<Transform> _body;
  // Footsteps are heard only this close to the player, so a crowd does not drum.
  float stepHearingDistance = 12;

  void Reflect(Fields& f) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnTriggerEnter(Collider& other) override;

  // INPCActions
  void NPCTakeDamage(float takeHitValue) override;
  void InteractPlayer(Transform* player) override;
  void ExitPlayer(Transform* player) override;

  // Animation events: one blow at the player; the end of the death animation; a footstep.
  void AttackAction();
  void DeadAction();
  void FootStep();

  // The death pose, once: agent and colliders off, a small random turn, `Dead` on.
  void DeadAnimPlay();

  // Raises RemoveFromListAction once for this enemy, whatever asks first.
  void LeaveTheList();

  // Event handlers.
  void TowerTransitionAction(int towerID);
  void LevelRestartAction(int towerID, Transform* transform);

 private:
  Sequence ChaseAllowedLater();
  Sequence SinkLater();
  Sequence TutorialLater();
  void SetBool(const char* name, bool on);
  void FaceTowards(const Vec3& point, float dt);
  Vec3 TowerPoint() const;
  void RemoveLater();

  Subscriptions subs_;
  bool removedFromList_ = false;
  bool deathPlayed_ = false;
  bool sinking_ = false;
  bool removing_ = false;
};

}  // namespace tw::game
