#pragma once
// The player's character: walks with the joystick input, falls, faces where it goes; digs the
// node whose zone it stands in with the right tool, fights the enemy that engages it, and runs
// the respawn sequence. Animation key frames call back into the public callbacks below.
#include <array>
#include <vector>

#include "engine/content/Fields.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/frame/Enums.h"
#include "game/frame/Subscriptions.h"
#include "game/player/IPlayerActions.h"

namespace tw {
class Animator;
class BoxCollider;
class CharacterMover;
class Collider;
class ParticleEffect;
}  // namespace tw

namespace tw::game {

class InputData;
class MainDataSO;
class StoneData;
class WeaponDataSO;
class WeaponUpgradeDataListSO;
class TowerDataSO;
class GeneralUpgradeDataso;
struct WeaponDiggingData;

class PlayerMovement : public Behaviour, public IPlayerActions {
  TW_COMPONENT(PlayerMovement)
 public:
  // One tool the character can hold: a model per level (each element's object), the first
  // element's collider being the tool's hit collider.
  struct WeaponList {
    WeaponType weaponType = WeaponType::not_;
    StoneType diggingObjectType = StoneType::not_;
    std::vector<ObjectRef<Collider>> weaponCollider;
    int weaponLevel = 0;
    void Reflect(Fields& f) {
      f("weaponType", weaponType)("diggingObjectType", diggingObjectType)("weaponCollider", weaponCollider);
      f("weaponLevel", weaponLevel);
    }
  };

  // ----- movement
  ObjectRef<Transform> TrPlayer;
  float Speed = 5;
  float maxSpeed = 6.5f;
  float startSpeed = 5;
  float walkAnimSpeed = 5;
  float maxWalkAnimSpeed = 5;
  float Gravity = -9.81f;
  float GroundDistance = 0.2f;
  uint32_t Ground = 1;  // layer mask
  Vec3 Drag{0, 0, 0};
  Vec3 _velocity{0, 0, 0};
  bool _isGrounded = true;
  ObjectRef<Transform> _groundChecker;
  float HorizontalInput = 0, VerticalInput = 0;
  bool canMove = false;
  bool _enable = false;
  bool _isMoving = false;
  // Below this height the character has fallen off the island and goes back to its start point.
  float fallLimit = -10;
  InputData* inputData = nullptr;
  MainDataSO* _mainDataSO = nullptr;
  StoneData* _stoneDataSO = nullptr;
  WeaponDataSO* _weaponDataSO = nullptr;

  // ----- actions
  bool _diggingRotate = false;
  ObjectRef<Transform> target;
  int _currentStoneID = 0;
  StoneType _currentStoneType = StoneType::not_;
  std::vector<ObjectRef<ParticleEffect>> _diggingParticles;
  ObjectRef<ParticleEffect> _walkSmokeTrail;
  ObjectRef<Transform> _startPos;
  bool _isDead = false;
  std::vector<WeaponList> weaponList;
  ObjectRef<GameObject> _currentOpenWeapon;
  WeaponUpgradeDataListSO* _weaponUpgradeDataListSO = nullptr;
  TowerDataSO* _mainTower = nullptr;
  NPCController* _currentNPCTarget = nullptr;
  INPCActions* _currentINPCActions = nullptr;
  ObjectRef<Transform> _rotatePlayer;
  std::array<ObjectRef<Transform>, 2> myPlayer;
  ObjectRef<Transform> testTarget;
  float targetRotSpeed = 10;
  bool _canRotateTheTarget = false;

  // ----- lifecycle
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void Reflect(Fields& f) override;
  void Validate(ContentIssues& issues) const override;

  // ----- movement operations
  // Start and respawn point; the character goes there at once. Without a call the character
  // keeps its own position at start as that point.
  void SendStartPos(Transform* startPos);
  void AnimationSpeedSet(std::string type, float value);
  void FootStep();
  void PlayerAnimSet();

  // ----- event handlers
  void SetPlayerInput(bool isMoving);
  void CustomeViewAction(bool viewStatue);
  void PlayerMovementAction(bool statue);
  void PlayAction();
  void LevelEndAction(int state);
  void DiggingAction(bool statue, Transform* stonePos, int _hittodestroyCount, int stoneID, StoneType stoneType);
  void WeaponDataSetAction(WeaponType weaponType);
  void WeaponUpgradeDataSetAction(WeaponType weaponType);
  void LevelRestartAction(int towerID, Transform* transform);
  void SetThePlayerStartPosAction(Transform* startPos);

  // ----- animation callbacks
  void DiggingAnimationCount();
  void WeaponStatueAcitonOpen();
  void WeaponStatueAcitonClose();
  void AttackAction();
  void CheckTargetStatue();
  void CheckNPCStatue();
  void ResetToAction();

  // ----- other operations
  void TowerAreaChange(Transform* startPos);
  void PlayerDeadAction();

  // ----- fight
  void PlayerInteractNPC(NPCController* target, INPCActions* InpcActions) override;
  void PlayerExitNPC(NPCController* target, INPCActions* InpcActions) override;
  void NPCHitDamage(NPCController* hitTarget, float hitValue) override;
  void TargetNPCDead(NPCController* hitTarget) override;

  // ----- queries
  // Whether the stored level of the node's tool reaches the third level (amatis, azure, oldtree).
  static bool CheckWeaponLevel(StoneType stoneType);
  // The tool upgrade row in force for a node's resource (axe for wood and oldtree, else pickaxe).
  static const WeaponDiggingData* DiggingDataFor(StoneType stoneType);
  // The animator parameter that plays the dig of this resource ("" when the list has none).
  std::string DigParameterFor(StoneType stoneType) const;
  bool hasFightTarget() const { return _currentINPCActions != nullptr; }
  Animator* animator() const { return anim.get(); }
  CharacterMover* mover() const { return _controller.get(); }

 private:
  void ShowWeapon(bool statue, StoneType type);
  Collider* HitCollider() const;
  void SetHitCollider(bool on);
  void ClearFightTarget();
  bool FightTargetGoneOrDead() const;
  void DropFightTargetIfGone();
  void StartFacingTarget(Transform* t);
  void TurnBackToNormal();
  void StopDigging();
  void SetMover(bool on);
  void PlaceAt(const Vec3& worldPos);
  void Respawn(Vec3 position);
  Sequence RespawnSequence(Vec3 position);
  Sequence LevelEndReturn();
  Sequence ApplyToolLevelsLater();
  Sequence FastTurnLater();
  Sequence PivotBackLater();
  void SetBool(const char* name, bool v);

  ObjectRef<CharacterMover> _controller;
  ObjectRef<BoxCollider> _mainCol;
  ObjectRef<Animator> anim;
  Vec3 StartPoint() const;
  // The start point while nobody has handed one: the position at start.
  Vec3 startPoint_{0, 0, 0};
  ObjectRef<Component> targetLife_;  // the fight target's controller, when it is a component
  bool targetIsComponent_ = false;
  SequenceHandle respawn_, levelEnd_, pivotBack_, fastTurn_;
  Subscriptions subs_;
};

}  // namespace tw::game
